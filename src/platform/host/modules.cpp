// The program's modules: shared libraries loaded only when their part of
// the program is used (the window, the PNG encoder), so that a start that
// does not use them maps none of their libraries.

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/host/host.h"

#ifndef KRONTVIX_MODULE_FROM_BIN
#define KRONTVIX_MODULE_FROM_BIN "../lib/krontvix/modules"
#endif

namespace platform {

void* load_program_module(const ModuleName& module, std::string& error) {
#ifdef __EMSCRIPTEN__
    // The page is one module; it loads no others.
    (void)module;
    error = "the page loads no modules";
    return nullptr;
#else
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the program's own directory: " + ec.message();
        return nullptr;
    }
    const std::filesystem::path dir = exe.parent_path();
    std::filesystem::path file = dir / module.file;
    if (!std::filesystem::exists(file, ec)) {
        file = (dir / KRONTVIX_MODULE_FROM_BIN / module.file).lexically_normal();
    }
    if (!std::filesystem::exists(file, ec)) {
        error = std::string("the ") + module.what + " " + file.string() + " is not installed";
        return nullptr;
    }
    // An absolute path: dlopen searches nothing else.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "cannot load " + file.string();
        return nullptr;
    }
    void* address = dlsym(handle, module.entry);
    if (address == nullptr) {
        error = file.string() + " has no entry " + module.entry;
        dlclose(handle);
    }
    return address;
#endif
}

}  // namespace platform

// The program's modules: shared libraries loaded only when their part of
// the program is used (the window, the PNG encoder), so that a start that
// does not use them maps none of their libraries.

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/host/host.h"

#ifndef KRONTVIX_MODULE_FROM_BIN
#define KRONTVIX_MODULE_FROM_BIN "../lib/krontvix/modules"
#endif

namespace platform {

bool host::find_program_part(const char* file_name, std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the program's own directory: " + ec.message();
        return false;
    }
    const std::filesystem::path dir = exe.parent_path();
    std::filesystem::path file = dir / file_name;
    if (!std::filesystem::exists(file, ec)) {
        file = (dir / KRONTVIX_MODULE_FROM_BIN / file_name).lexically_normal();
    }
    path = file.string();
    if (!std::filesystem::exists(file, ec)) {
        error = path + " is not installed";
        return false;
    }
    return true;
}

void* load_program_module(const ModuleName& module, std::string& error) {
#ifdef __EMSCRIPTEN__
    // The page is one module; it loads no others.
    (void)module;
    error = "the page loads no modules";
    return nullptr;
#else
    std::string file;
    if (!host::find_program_part(module.file, file, error)) {
        error = std::string("the ") + module.what + " " + error;
        return nullptr;
    }
    return host::open_module(file, module.entry, error);
#endif
}

}  // namespace platform

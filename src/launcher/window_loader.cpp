#include "launcher/window_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef KRONTVIX_MODULE_FROM_BIN
#define KRONTVIX_MODULE_FROM_BIN "../lib/krontvix/modules"
#endif

namespace launcher {

bool display_named() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("SDL_VIDEODRIVER") != nullptr;
}

const platform::window::WindowModule* load_window_module(std::string& error) {
    using platform::window::WindowModule;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the program's own directory: " + ec.message();
        return nullptr;
    }
    const std::filesystem::path dir = exe.parent_path();
    std::filesystem::path file = dir / platform::window::MODULE_FILE;
    if (!std::filesystem::exists(file, ec)) {
        file = (dir / KRONTVIX_MODULE_FROM_BIN / platform::window::MODULE_FILE).lexically_normal();
    }
    if (!std::filesystem::exists(file, ec)) {
        error = "the window module " + file.string() + " is not installed";
        return nullptr;
    }
    // An absolute path: dlopen searches nothing else.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "cannot load " + file.string();
        return nullptr;
    }
    using Entry = const WindowModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, platform::window::MODULE_ENTRY));
    const WindowModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->interface != platform::window::MODULE_INTERFACE) {
        error = file.string() + " is a window module of another build";
        dlclose(handle);
        return nullptr;
    }
    return module;
}

}  // namespace launcher

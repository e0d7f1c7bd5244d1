#include "launcher/window_loader.h"

#include <cstdlib>

#include "platform/host/host.h"

namespace launcher {

bool display_named() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("SDL_VIDEODRIVER") != nullptr;
}

const platform::window::WindowModule* load_window_module(std::string& error) {
    using platform::window::WindowModule;
    using Entry = const WindowModule* (*)();
    void* address = platform::load_program_module("window module", platform::window::MODULE_FILE, platform::window::MODULE_ENTRY, error);
    if (address == nullptr) {
        return nullptr;
    }
    const WindowModule* module = reinterpret_cast<Entry>(address)();
    if (module == nullptr || module->interface != platform::window::MODULE_INTERFACE) {
        error = std::string(platform::window::MODULE_FILE) + " is a window module of another build";
        return nullptr;
    }
    return module;
}

}  // namespace launcher

/*
 * Looks for a display in the environment and loads the window module's table.
 */
#include "launcher/window_loader.h"

#include <cstdlib>

#include "platform/host/host.h"

namespace launcher {

bool display_named() {
    // Presence alone counts: a variable set to nothing still passes.
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("SDL_VIDEODRIVER") != nullptr;
}

const platform::window::WindowModule* load_window_module(std::string& error) {
    return platform::load_module_table<platform::window::WindowModule>(platform::window::WINDOW_MODULE, error);
}

}  // namespace launcher

// The module's one exported symbol: the window backend's entry points.

#include "platform/window/window_module.h"

#include "platform/window/window.h"

namespace {

const platform::window::WindowModule entry_points{
    platform::window::WINDOW_MODULE.interface,
    platform::window::display_available,
    platform::window::open_backend,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::window::WindowModule* krontvix_window_module();

extern "C" const platform::window::WindowModule* krontvix_window_module() { return &entry_points; }

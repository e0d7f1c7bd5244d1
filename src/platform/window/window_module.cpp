// The module's one exported symbol: the window backend's entry points.

#include "window_module.h"

#include "window.h"

namespace {

const platform::window::WindowModule entry_points{
    platform::window::MODULE_INTERFACE,
    platform::window::display_available,
    platform::window::open_backend,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::window::WindowModule* krontvix_window_module();

extern "C" const platform::window::WindowModule* krontvix_window_module() { return &entry_points; }

// The window backend as a module of its own, loaded only when a window is
// used, so that the terminal program never maps the window library.  The
// module takes the platform's shared state from the executable that loads
// it and hands over one table of entry points.
#pragma once

#include <string>

#include "backend.h"

namespace platform::window {

// Changes whenever the table or the contract in backend.h changes, so that a
// module of another build is refused instead of called.
constexpr int MODULE_INTERFACE = 1;

// The module's file, and the function in it that returns the table.
constexpr const char* MODULE_FILE = "krontvix-window.so";
constexpr const char* MODULE_ENTRY = "krontvix_window_module";

struct WindowModule {
    int interface;
    bool (*display_available)();
    Backend* (*open_backend)(std::string& error);
};

}  // namespace platform::window

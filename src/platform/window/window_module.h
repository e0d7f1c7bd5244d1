// The window backend as a module of its own, loaded only when a window is
// used, so that the terminal program never maps the window library.  The
// module takes the platform's shared state from the executable that loads
// it and hands over one table of entry points.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/module.h"

namespace platform::window {

// Its interface changes with the contract in backend.h too.
constexpr ModuleName WINDOW_MODULE{"window module", "krontvix-window.so", "krontvix_window_module", 1};

struct WindowModule {
    int interface;
    bool (*display_available)();
    Backend* (*open_backend)(std::string& error);
};

}  // namespace platform::window

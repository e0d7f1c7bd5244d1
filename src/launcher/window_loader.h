// Finds and loads the window module.
#pragma once

#include <string>

#include "window/window_module.h"

namespace launcher {

// A display is named in the environment: only then is the module worth
// loading for the default choice.
bool display_named();

// The module's entry points, or null and the reason.  Looked for next to
// the executable (a build) and then in the program's module directory,
// found from the executable's own directory (an installation).
const platform::window::WindowModule* load_window_module(std::string& error);

}  // namespace launcher

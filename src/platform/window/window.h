// The window backend: the text screen drawn as a VGA draws it, in an SDL2
// window, with keyboard and mouse input from the window.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::window {

// A display can be opened: one is named in the environment and SDL's video
// starts on it.  The video stays started for open_backend.
bool display_available();

// Opens the window.  Null and a message on failure.  The backend owns SDL
// until end() (or its destruction, in tests) closes the window and quits SDL.
Backend* open_backend(std::string& error);

}  // namespace platform::window

// The page's physical key names (KeyboardEvent.code, from the UI Events
// code list) as the USB usages that SDL's scan codes are, so that the
// window's set-1 table serves the browser too.
#pragma once

#include <SDL_scancode.h>

#include <string_view>

namespace platform::browser {

// SDL_SCANCODE_UNKNOWN for a name the PC keyboard has no key for.
SDL_Scancode scancode_of_code(std::string_view code);

}  // namespace platform::browser

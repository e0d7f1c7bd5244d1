// The standard 8 x 16 code page 437 font, the glyphs of data/FONT.FNT
// compiled in.  The window shows it until the program uploads a font.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::render {

extern const std::uint8_t STANDARD_FONT[FONT_BYTES];

}  // namespace platform::render

// Code page 437 as Unicode: the glyph the terminal draws for each of the 256
// character codes, and the way back for characters typed on the keyboard.
#pragma once

#include <cstdint>
#include <string>

namespace platform::terminal {

// The Unicode character showing each code page 437 glyph.  Every entry is a
// printable character of one column; codes 0x00-0x1F and 0x7F are the
// pictures (smileys, arrows, house), never control characters.
extern const char32_t CP437_GLYPHS[256];

// Appends the UTF-8 bytes of the glyph of a character code.
void append_glyph(std::string& out, std::uint8_t code);

// The code page 437 character for a typed Unicode character at or above
// U+0080, or 0 when the code page has none.
std::uint8_t cp437_from_unicode(char32_t c);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t c);

}  // namespace platform::terminal

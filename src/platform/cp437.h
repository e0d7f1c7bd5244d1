// Code page 437: one table from each of the 256 character codes to the
// Unicode character that shows its glyph, the way back built from it for
// typed text, and UTF-8 in both directions.  Every backend that turns codes
// into Unicode or typed Unicode into codes goes through here, so that the
// same character gives the same code everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character showing each code.  Every entry is a printable
// character of one column: codes 0x00-0x1F and 0x7F are the pictures
// (smileys, arrows, house), never control characters, and code 0 shows as a
// blank like the space.
extern const std::array<char32_t, 256> CP437_TO_UNICODE;

// Characters that keyboards and input methods type for a glyph of the code
// page which has another character in the table: Greek beta for the sharp
// s, the micro sign's Greek mu, the ohm sign, the n-ary sum, the element-of
// and empty-set signs and the phi symbol.
struct Cp437Alternative {
    char32_t unicode;
    std::uint8_t code;
};
extern const std::array<Cp437Alternative, 7> CP437_ALTERNATIVES;

// The code of a typed character: the printable ASCII characters, the upper
// half of the table and the alternatives; 0 when the code page has none.
// The pictures of codes 1-31 and 127 are never typed (those codes are
// control keys), nor is code 0.
std::uint8_t cp437_from_unicode(char32_t c);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t c);

// Appends the UTF-8 bytes of the glyph of a code.
inline void append_glyph(std::string& out, std::uint8_t code) { append_utf8(out, CP437_TO_UNICODE[code]); }

// One step of UTF-8 decoding at the start of `bytes` (not empty).
struct Utf8Step {
    enum Kind : std::uint8_t {
        CHARACTER,   // `length` bytes make `c`
        MALFORMED,   // the first `length` bytes make no character: skip them
        INCOMPLETE,  // a character that needs `length` bytes, more than there are
    };
    Kind kind;
    std::size_t length;
    char32_t c;
};
// Well-formed sequences only: no overlong forms, nothing above U+10FFFF.
// A sequence broken by a byte that does not continue it is malformed up to
// that byte, which starts afresh.
Utf8Step utf8_step(std::string_view bytes);

}  // namespace platform

/*
 * Builds JSON text by appending pieces to a string the caller passes in, so a report grows in one
 * buffer through a run of calls. Text goes through one escaping routine, and code page 437 bytes
 * are turned into UTF-8 first and then take the same path. Keys are copied in unescaped, so a key
 * must not hold a quote or a backslash.
 */
#include "tools/json.h"

#include <cstdio>

#include "platform/cp437.h"

namespace tools {

namespace {

// The length of the UTF-8 sequence at `at`, 0 when the bytes there are none.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0x80 matches no case and gives 0.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto b = static_cast<unsigned char>(c);
        const std::size_t length = utf8_length(utf8, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F || length == 0) {
            // A byte that is no UTF-8 (a host path may hold any) as the
            // character of its value, so that the text stays JSON.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
            out += escaped;
        } else {
            out.append(utf8, i, length);
            // The loop's own ++i adds the last step, so a three-byte sequence advances i by 3.
            i += length - 1;
        }
    }
    out += '"';
}

void append_json_cp437(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        platform::append_glyph(text, bytes[i]);
    }
    append_json_string(out, text);
}

void append_json_hex(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < count; ++i) {
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    out += '"';
}

void append_json_cell(std::string& out, int x, int y) {
    out += '[';
    out += std::to_string(x);
    out += ", ";
    out += std::to_string(y);
    out += ']';
}

void append_json_key(std::string& out, const char* key, bool first) {
    if (!first) {
        out += ", ";
    }
    out += '"';
    out += key;
    out += "\": ";
}

}  // namespace tools

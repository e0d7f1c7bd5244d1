#include "tools/json.h"

#include <cstdio>

#include "platform/cp437.h"

namespace tools {

void append_json_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
            out += escaped;
        } else {
            out += c;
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

// Pieces of JSON text for the tools' outputs (schema in the manual page).
// Texts are UTF-8 with every control character escaped; bytes from a levels
// file are shown as their code page 437 characters and also as hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// A JSON string of UTF-8 text; a byte that is no UTF-8 becomes the
// character of its value.
void append_json_string(std::string& out, std::string_view utf8);
// A JSON string of bytes read as code page 437 (each byte one character).
void append_json_cp437(std::string& out, const std::uint8_t* bytes, std::size_t count);
// A JSON string of the bytes in lower-case hex, two digits each.
void append_json_hex(std::string& out, const std::uint8_t* bytes, std::size_t count);
// "[x, y]".
void append_json_cell(std::string& out, int x, int y);
// `"key": ` for a member, with ", " before all but the first.
void append_json_key(std::string& out, const char* key, bool first = false);

inline const char* json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace tools

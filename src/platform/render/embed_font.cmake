# Writes a C++ source holding the glyphs of a 4096-byte font file.
#   cmake -DINPUT=FONT.FNT -DOUTPUT=standard_font.cpp -P embed_font.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(NOT digits EQUAL 8192)
  message(FATAL_ERROR "${INPUT}: ${digits} hex digits, a font has 4096 bytes")
endif()
# One glyph of 16 bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "    \\1\n" lines "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from data/FONT.FNT by embed_font.cmake; do not edit.\n"
"#include \"platform/render/standard_font.h\"\n\n"
"namespace platform::render {\n\n"
"const std::uint8_t STANDARD_FONT[FONT_BYTES] = {\n${lines}};\n\n"
"}  // namespace platform::render\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

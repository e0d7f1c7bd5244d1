// The attribute file KRONTVIX.ATR (the looks of tile codes 0 to 35) and the
// screen fonts KRONTVIX.FNT and FONT.FNT.
#pragma once

#include <cstdint>

constexpr std::int32_t ATTRIBUTE_FILE_SIZE = 72;
extern const char* const attribute_file_name;
// Indexed by load_font's argument: the program's own font, the standard one.
extern const char* const font_file_names[2];

void load_tile_looks();
void save_tile_looks();
// Clears the screen and uploads the font file of the index.  Without the
// program's own font it asks whether to end the program: false when the
// user chose to end it (the caller ends it).
bool load_font(std::int16_t index);

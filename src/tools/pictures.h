// Pictures of levels: the 60 x 24 tiles as the window's renderer draws
// them with the tile font and the tile looks, in the text screen's 8 x 16
// cells or in square 16 x 16 cells as the game shows a level (each glyph
// doubled in width), with a band naming the level above them if asked,
// and all 111 levels together on one contact sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "model/level_store.h"

namespace tools {

struct PictureStyle {
    bool square = false;  // 16 x 16 cells
    bool title = false;   // a band with the number and name above the map
    int scale = 1;        // each pixel scale x scale
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, row by row
};

// The band's text attribute: bright white on blue.
constexpr std::uint8_t TITLE_ATTRIBUTE = 0x1F;
// The contact sheet: levels in rows of this many, this many pixels apart
// (before the scale), on black.
constexpr int SHEET_COLUMNS = 10;
constexpr int SHEET_GAP = 8;

// Width and height of a level's picture before the scale.
int picture_width(const PictureStyle& style);
int picture_height(const PictureStyle& style);

// The whole level, border included, in the looks of tile_looks; the band
// in the standard font.
void draw_level(const LevelRecord& level, int number, const std::uint8_t* font, const PictureStyle& style,
                Picture& picture);

// Every level with its band, in level order from the top left; drawn by
// `workers` threads at once.
void draw_sheet(const std::vector<LevelRecord>& levels, const std::uint8_t* font, const PictureStyle& style,
                unsigned workers, Picture& sheet);

}  // namespace tools

// The VGA text screen as pixels: 80 x 25 cells of 8 x 16 glyphs, 640 x 400
// pixels, the 16 colours of the default palette, blinking characters and
// the hardware cursor as the adapter draws them in mode 3, and the text-mode
// mouse pointer of the mouse driver.  Pure functions: no SDL, no state.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace platform::render {

constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
constexpr int IMAGE_WIDTH = SCREEN_COLS * CELL_WIDTH;    // 640
constexpr int IMAGE_HEIGHT = SCREEN_ROWS * CELL_HEIGHT;  // 400
constexpr int IMAGE_PIXELS = IMAGE_WIDTH * IMAGE_HEIGHT;

// Scan lines of the underline cursor in a 16-line cell (CRTC cursor start
// 0Dh, end 0Eh in mode 3); the block cursor covers the whole cell.
constexpr int UNDERLINE_FIRST_LINE = 13;
constexpr int UNDERLINE_LAST_LINE = 14;

// The adapter blinks at fractions of its 70 Hz frame rate: the cursor is on
// for 8 frames and off for 8, blinking characters on for 16 and off for 16.
constexpr int VGA_FRAMES_PER_SECOND = 70;
constexpr int CURSOR_BLINK_FRAMES = 16;
constexpr int CHARACTER_BLINK_FRAMES = 32;

// The default palette, 0xFFRRGGBB.
constexpr std::array<std::uint32_t, 16> VGA_PALETTE = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// Which halves of the blink cycles are showing.
struct BlinkPhase {
    bool cursor_on = true;
    bool characters_on = true;
};
// The phase at a time in milliseconds since the adapter started counting.
BlinkPhase blink_phase_at(std::uint64_t milliseconds);
// Milliseconds from then until the cursor's phase (cursor) or the blinking
// characters' phase next changes.
int ms_to_blink_change(std::uint64_t milliseconds, bool cursor);

// Everything a frame depends on.  Columns and rows are 1-based; a cursor or
// pointer outside the screen is not drawn.  The grid is the 80 x 25 text
// screen unless it says otherwise (a level's 60 x 24 tiles, for instance):
// the image is then cols * 8 by rows * 16 pixels.
struct FrameInput {
    const std::uint8_t* screen = nullptr;  // cols * rows * 2 bytes: character, attribute
    const std::uint8_t* font = nullptr;    // FONT_BYTES: 16 bytes a glyph, MSB left
    int cols = SCREEN_COLS;
    int rows = SCREEN_ROWS;
    int cursor_col = 1;
    int cursor_row = 1;
    CursorShape cursor_shape = CURSOR_HIDDEN;
    BlinkPhase blink;
    bool pointer_visible = false;
    int pointer_col = 1;
    int pointer_row = 1;
    CellRect highlight;  // cells shown inverted, as the pointer is
};

// What the pixels of one cell depend on, font aside: two cells with the same
// key in the same font look the same.  Lets a presenter redraw only the
// cells that changed.
std::uint32_t cell_key(const FrameInput& frame, int col, int row);

// Draws one cell (1-based) into the frame's image of 0xFFRRGGBB pixels
// (640 x 400 for the text screen).
void render_cell(const FrameInput& frame, int col, int row, std::uint32_t* pixels);
// Draws every cell of the grid into the frame's image.
void render_frame(const FrameInput& frame, std::uint32_t* pixels);

// Where the image sits in a window of a given size: scaled by the largest
// whole factor that fits, centred, with black bars around it.  A window
// smaller than the image gets it shrunk to fit (scale 0).
struct Layout {
    int x = 0;
    int y = 0;
    int width = IMAGE_WIDTH;
    int height = IMAGE_HEIGHT;
    int scale = 1;
};
Layout layout_for(int window_width, int window_height);

// The cell (1-based) under a window pixel; outside the image, the nearest.
struct Cell {
    int col = 1;
    int row = 1;
};
Cell cell_at(const Layout& layout, int x, int y);

}  // namespace platform::render

// Blocks of cells: a marked rectangle from an anchor to the map cursor in
// keyboard drawing mode, or to the mouse pointer outside it; a clipboard
// that lasts for the run, turned and mirrored; fills of the block, flood
// fills, lines and rectangle outlines.  Every change is one undo step.
#pragma once

#include <array>
#include <cstdint>

#include "model/map_view.h"

struct Block {
    std::int16_t marked = 0;      // 1 while a block is marked
    std::int16_t anchor_col = 0;  // the corner where it was started, 1-58
    std::int16_t anchor_row = 0;  // 1-22
    std::int16_t by_mouse = 0;    // 1: marked outside keyboard drawing mode, its far corner below
    std::int16_t follows = 0;     // 1 while the far corner of a mouse block follows the pointer
    std::int16_t end_col = 0;     // the far corner of a mouse block
    std::int16_t end_row = 0;
    bool operator==(const Block&) const = default;
};

// The rectangle between the anchor and the far corner (the map cursor, or a
// mouse block's end), level cells.
struct BlockBounds {
    std::int16_t first_col;
    std::int16_t first_row;
    std::int16_t last_col;
    std::int16_t last_row;
};
BlockBounds block_bounds();

struct Clipboard {
    std::int16_t width = 0;  // 0 while nothing was copied
    std::int16_t height = 0;
    std::array<std::uint8_t, MAP_COLS * MAP_ROWS> tiles{};  // row after row, `width` a row
    bool operator==(const Clipboard&) const = default;
};

// The map cell the block keys aim at: the map cursor in keyboard drawing
// mode, the cell under the pointer outside it (false when the pointer is off
// the map).
bool target_cell(std::int16_t& col, std::int16_t& row);
// Level cell (col, row) from the 1-based screen cell it shows at; false
// when the screen cell is not on the map's interior.
bool map_cell_at(std::int16_t screen_col, std::int16_t screen_row, std::int16_t& col, std::int16_t& row);

// Ctrl+B: starts a block at the target cell, or removes the one marked.  A
// block started with the mouse follows the pointer until fix_block.
void toggle_block();
void remove_block();
// A mouse block's far corner goes to the pointer while it follows.  True
// when the block changed.
bool follow_pointer();
// A left click on the map: a following mouse block's far corner stays at
// the cell.  True when the click was taken for it.
bool fix_block(std::int16_t col, std::int16_t row);
// Ctrl+C: the block's tiles to the clipboard; the block is removed.
void copy_block();
// Ctrl+X: as Ctrl+C, then the block's cells become tile 0.
void cut_block();
// Ctrl+V: the clipboard with its top left corner at the target cell, cut
// off at the interior's right and bottom edges.
void paste_clipboard();
// Ctrl+P: as Ctrl+V, but the clipboard's empty cells leave the map's cells
// as they are.
void paste_clipboard_over();
// Ctrl+O: the clipboard a quarter turn clockwise; Ctrl+U: mirrored left to
// right.  Tiles that point a way turn and mirror with it.
void turn_clipboard();
void mirror_clipboard();
// Ctrl+L: a line of the selected item from the block's anchor to the target
// cell (the block's far corner when the pointer is off the map); Ctrl+E:
// the block's edges in the selected item.  The block stays.
void draw_block_line();
void draw_block_outline();

// Calls plot for every cell of the straight line from (x0, y0) to (x1, y1),
// both ends included, in order (Bresenham).
void for_each_line_cell(int x0, int y0, int x1, int y1, void (*plot)(int x, int y, void* context),
                        void* context);
// Ctrl+R: every cell of the block becomes the selected item; the block is
// removed.
void fill_block();
// Ctrl+F: the target cell and every cell joined to it through its
// four neighbours with the same tile code, inside the interior, become the
// selected item.
void flood_fill();

// The marked block is shown inverted on the map while the editor waits for
// its next command, and hidden while anything else (a dialog, a menu) may
// cover the map.
void show_block();
void hide_block();

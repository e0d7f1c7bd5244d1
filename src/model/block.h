// Blocks of cells in keyboard drawing mode: a marked rectangle from an
// anchor to the map cursor, a clipboard that lasts for the run, fills of the
// block and flood fills.  Every change is one undo step.
#pragma once

#include <array>
#include <cstdint>

#include "model/map_view.h"

struct Block {
    std::int16_t marked = 0;      // 1 while a block is marked
    std::int16_t anchor_col = 0;  // the corner where it was started, 1-58
    std::int16_t anchor_row = 0;  // 1-22
    bool operator==(const Block&) const = default;
};

// The rectangle between the anchor and the map cursor, level cells.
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

// Ctrl+B: starts a block at the map cursor, or removes the one marked.
void toggle_block();
void remove_block();
// Ctrl+C: the block's tiles to the clipboard; the block is removed.
void copy_block();
// Ctrl+X: as Ctrl+C, then the block's cells become tile 0.
void cut_block();
// Ctrl+V: the clipboard with its top left corner at the map cursor, cut off
// at the interior's right and bottom edges.
void paste_clipboard();
// Ctrl+R: every cell of the block becomes the selected item; the block is
// removed.
void fill_block();
// Ctrl+F: the map cursor's cell and every cell joined to it through its
// four neighbours with the same tile code, inside the interior, become the
// selected item.
void flood_fill();

// The marked block is shown inverted on the map while the editor waits for
// its next command, and hidden while anything else (a dialog, a menu) may
// cover the map.
void show_block();
void hide_block();

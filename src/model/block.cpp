#include "model/block.h"

#include <algorithm>

#include "model/level_store.h"
#include "model/undo.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"


namespace {

std::uint8_t tile_at(int x, int y) { return current_record().tiles[y * LEVEL_WIDTH + x]; }

std::uint8_t selected_code() { return palette_order[static_cast<std::size_t>(selected_item)]; }

void copy_to_clipboard(const BlockBounds& b) {
    clipboard.width = c16(b.last_col - b.first_col + 1);
    clipboard.height = c16(b.last_row - b.first_row + 1);
    std::size_t i = 0;
    for (int y = b.first_row; y <= b.last_row; ++y) {
        for (int x = b.first_col; x <= b.last_col; ++x) {
            clipboard.tiles[i++] = tile_at(x, y);
        }
    }
}

// Sets every cell of a rectangle to one code, as one undo step.
void set_cells(const BlockBounds& b, std::uint8_t code) {
    begin_undo_step();
    for (int y = b.first_row; y <= b.last_row; ++y) {
        for (int x = b.first_col; x <= b.last_col; ++x) {
            change_cell(c16(x), c16(y), code);
        }
    }
    end_undo_step();
    draw_map();
}

}  // namespace

BlockBounds block_bounds() {
    const ModelState& m = model_state;
    return BlockBounds{std::min(block.anchor_col, m.map_cursor_col), std::min(block.anchor_row, m.map_cursor_row),
                       std::max(block.anchor_col, m.map_cursor_col), std::max(block.anchor_row, m.map_cursor_row)};
}

void toggle_block() {
    if (block.marked == 1) {
        remove_block();
        return;
    }
    block.marked = 1;
    block.anchor_col = model_state.map_cursor_col;
    block.anchor_row = model_state.map_cursor_row;
}

void remove_block() { block.marked = 0; }

void copy_block() {
    if (block.marked == 1) {
        copy_to_clipboard(block_bounds());
        remove_block();
    }
}

void cut_block() {
    if (block.marked == 1) {
        const BlockBounds b = block_bounds();
        copy_to_clipboard(b);
        remove_block();
        set_cells(b, 0);
    }
}

void fill_block() {
    if (block.marked == 1) {
        const BlockBounds b = block_bounds();
        remove_block();
        set_cells(b, selected_code());
    }
}

void paste_clipboard() {
    if (clipboard.width == 0) {
        return;
    }
    const ModelState& m = model_state;
    const int width = std::min<int>(clipboard.width, MAP_COLS + 1 - m.map_cursor_col);
    const int height = std::min<int>(clipboard.height, MAP_ROWS + 1 - m.map_cursor_row);
    begin_undo_step();
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            change_cell(c16(m.map_cursor_col + i), c16(m.map_cursor_row + j),
                        clipboard.tiles[static_cast<std::size_t>(j * clipboard.width + i)]);
        }
    }
    end_undo_step();
    draw_map();
}

void flood_fill() {
    const std::int16_t x = model_state.map_cursor_col;
    const std::int16_t y = model_state.map_cursor_row;
    const std::uint8_t from = tile_at(x, y);
    const std::uint8_t to = selected_code();
    if (from == to) {
        return;
    }
    // Cells already filled whose neighbours are still to be looked at.  A
    // cell is filled as it is reached and so enters the list only once.
    static std::array<std::int16_t, MAP_COLS * MAP_ROWS> pending;
    std::size_t count = 0;
    auto reach = [&](int cx, int cy) {
        if (cx >= 1 && cx <= MAP_COLS && cy >= 1 && cy <= MAP_ROWS && tile_at(cx, cy) == from) {
            change_cell(c16(cx), c16(cy), to);
            pending[count++] = c16(cy * LEVEL_WIDTH + cx);
        }
    };
    begin_undo_step();
    reach(x, y);
    while (count > 0) {
        const int cell = pending[--count];
        const int cx = cell % LEVEL_WIDTH;
        const int cy = cell / LEVEL_WIDTH;
        reach(cx + 1, cy);
        reach(cx - 1, cy);
        reach(cx, cy + 1);
        reach(cx, cy - 1);
    }
    end_undo_step();
    draw_map();
}

void show_block() {
    if (block.marked == 0) {
        hide_block();
        return;
    }
    // Level cell (x, y) stands at screen column x + 1, row y + 1.
    const BlockBounds b = block_bounds();
    platform::set_highlight(platform::CellRect{c16(b.first_col + 1), c16(b.first_row + 1), c16(b.last_col + 1),
                                               c16(b.last_row + 1)});
}

void hide_block() { platform::set_highlight(platform::CellRect{}); }

/*
 * Marks one rectangular block, keeps one clipboard, and turns both into edits of the current
 * level. The shared `block` record holds the anchor and, for a mouse block, the far corner;
 * block_bounds puts the two corners in order, and the copy, cut, fill, outline and highlight
 * operations work from that rectangle. Operations aimed at a single cell get it from target_cell,
 * which depends on key_mode. Edits go through change_cell between begin_undo_step and
 * end_undo_step, then draw_map shows them. Bounds have to be read before remove_block, which
 * clears the record they are computed from.
 */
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

// Takes level coordinates, in which the border is row and column 0 and the interior starts at 1.
// There is no range check, so callers pass only cells they know to be in the level.
std::uint8_t tile_at(int x, int y) { return current_record().tiles[y * LEVEL_WIDTH + x]; }

// selected_item is a position in the palette, not a tile code; palette_order translates it.
std::uint8_t selected_code() { return palette_order[static_cast<std::size_t>(selected_item)]; }

// Packs the tiles without gaps, so the row stride is the block's own width and not LEVEL_WIDTH.
// Both bounds are inclusive, hence the + 1: columns 4 to 6 give a width of 3.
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

// The block's far corner: the map cursor, or a mouse block's end.
void far_corner(std::int16_t& col, std::int16_t& row) {
    col = block.by_mouse == 1 ? block.end_col : model_state.map_cursor_col;
    row = block.by_mouse == 1 ? block.end_row : model_state.map_cursor_row;
}

// The far corner may lie on either side of the anchor, so each axis is sorted by itself: anchor
// (10, 3) and far corner (7, 5) give columns 7-10 and rows 3-5. The result means something only
// while a block is marked.
BlockBounds block_bounds() {
    std::int16_t col = 0;
    std::int16_t row = 0;
    far_corner(col, row);
    return BlockBounds{std::min(block.anchor_col, col), std::min(block.anchor_row, row), std::max(block.anchor_col, col),
                       std::max(block.anchor_row, row)};
}

bool map_cell_at(std::int16_t screen_col, std::int16_t screen_row, std::int16_t& col, std::int16_t& row) {
    // The interior starts at screen cell (2, 2), which is level cell (1, 1); the frame around it
    // is refused. On false, col and row keep what the caller put in them.
    if (screen_col < 2 || screen_col > MAP_COLS + 1 || screen_row < 2 || screen_row > MAP_ROWS + 1) {
        return false;
    }
    col = c16(screen_col - 1);
    row = c16(screen_row - 1);
    return true;
}

bool target_cell(std::int16_t& col, std::int16_t& row) {
    const InputState& in = input_state;
    if (key_mode == KEY_MODE_KEYBOARD) {
        col = model_state.map_cursor_col;
        row = model_state.map_cursor_row;
        return true;
    }
    return map_cell_at(in.mouse_col, in.mouse_row, col, row);
}

void toggle_block() {
    if (block.marked == 1) {
        remove_block();
        return;
    }
    std::int16_t col = 0;
    std::int16_t row = 0;
    if (!target_cell(col, row)) {
        return;
    }
    // Both ends start on the same cell, so a new mouse block covers one cell until the pointer
    // moves. A keyboard block gets by_mouse and follows 0; its stored end is not read, because
    // far_corner takes the live map cursor.
    block = Block{1, col, row, c16(key_mode == KEY_MODE_KEYBOARD ? 0 : 1), c16(key_mode == KEY_MODE_KEYBOARD ? 0 : 1), col, row};
}

void remove_block() { block = Block{}; }

bool follow_pointer() {
    std::int16_t col = 0;
    std::int16_t row = 0;
    // map_cell_at has to come before the comparison, since it fills col and row. A pointer off the
    // map leaves the block at its last cell, and one still on the same cell reports no change.
    if (block.marked == 0 || block.follows == 0 ||
        !map_cell_at(input_state.mouse_col, input_state.mouse_row, col, row) ||
        (col == block.end_col && row == block.end_row)) {
        return false;
    }
    block.end_col = col;
    block.end_row = row;
    return true;
}

bool fix_block(std::int16_t col, std::int16_t row) {
    // Keyboard blocks and mouse blocks already fixed have follows 0, so the click is left to the
    // caller.
    if (block.marked == 0 || block.follows == 0) {
        return false;
    }
    block.end_col = col;
    block.end_row = row;
    block.follows = 0;
    return true;
}

void copy_block() {
    if (block.marked == 1) {
        copy_to_clipboard(block_bounds());
        remove_block();
    }
}

void cut_block() {
    if (block.marked == 1) {
        // The bounds are kept in a local because remove_block resets the anchor, while set_cells
        // still needs the rectangle afterwards.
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

namespace {

// The clipboard at the target cell; with `over`, its empty cells are left out.
void paste_at_target(bool over) {
    std::int16_t col = 0;
    std::int16_t row = 0;
    if (clipboard.width == 0 || !target_cell(col, row)) {
        return;
    }
    // Cuts the clipboard off at the last interior column and row. With col at MAP_COLS - 1, two
    // columns are left, so a clipboard 5 wide pastes 2.
    const int width = std::min<int>(clipboard.width, MAP_COLS + 1 - col);
    const int height = std::min<int>(clipboard.height, MAP_ROWS + 1 - row);
    begin_undo_step();
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // The stride stays the clipboard's full width even when fewer columns are pasted; the
            // cut-off width would shear the rows.
            const std::uint8_t code = clipboard.tiles[static_cast<std::size_t>(j * clipboard.width + i)];
            if (!over || code != TILE_EMPTY) {
                change_cell(c16(col + i), c16(row + j), code);
            }
        }
    }
    end_undo_step();
    draw_map();
}

void plot_selected(int x, int y, void* /*context*/) { change_cell(c16(x), c16(y), selected_code()); }

}  // namespace

void paste_clipboard() { paste_at_target(false); }
void paste_clipboard_over() { paste_at_target(true); }

// Works through a second buffer, as writing in place would overwrite tiles still to be read. For a
// clipboard 2 wide and 3 high, new cell (0, 0) comes from old (0, 2) and new (2, 0) from old (0,
// 0), so the top left corner moves to the top right. The number of tiles is unchanged, so the
// result fits whatever its shape.
void turn_clipboard() {
    static std::array<std::uint8_t, MAP_COLS * MAP_ROWS> turned;
    const int width = clipboard.width;
    const int height = clipboard.height;
    // The new row y is the old column y read from the bottom up.
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < height; ++x) {
            turned[static_cast<std::size_t>(y * height + x)] =
                turned_tile(clipboard.tiles[static_cast<std::size_t>((height - 1 - x) * width + y)]);
        }
    }
    std::copy_n(turned.begin(), width * height, clipboard.tiles.begin());
    clipboard.width = c16(height);
    clipboard.height = c16(width);
}

void mirror_clipboard() {
    for (int y = 0; y < clipboard.height; ++y) {
        std::uint8_t* row = clipboard.tiles.data() + y * clipboard.width;
        // Reversing moves the tiles; the loop after it then swaps each one for its mirrored
        // counterpart.
        std::reverse(row, row + clipboard.width);
        for (int x = 0; x < clipboard.width; ++x) {
            row[x] = mirrored_tile(row[x]);
        }
    }
}

void for_each_line_cell(int x0, int y0, int x1, int y1, void (*plot)(int x, int y, void* context),
                        void* context) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y0 - y1 : y1 - y0;  // negative
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(x0, y0, context);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        // Taken once, so that both tests judge the same error; a diagonal step passes both. From
        // (0, 0) to (3, 1) the error starts at 3 - 1 = 2 and the cells are (0, 0), (1, 0), (2, 1),
        // (3, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void draw_block_line() {
    if (block.marked == 0) {
        return;
    }
    // To the cursor, or to the pointer while it is on the map.
    std::int16_t col = 0;
    std::int16_t row = 0;
    if (!target_cell(col, row)) {
        far_corner(col, row);
    }
    begin_undo_step();
    for_each_line_cell(block.anchor_col, block.anchor_row, col, row, plot_selected, nullptr);
    end_undo_step();
    draw_map();
}

void draw_block_outline() {
    if (block.marked == 0) {
        return;
    }
    const BlockBounds b = block_bounds();
    begin_undo_step();
    // Top, bottom, left and right edge. The corners belong to two lines each, and a block one cell
    // high or wide has edges that coincide; the code plotted is the same each time.
    for_each_line_cell(b.first_col, b.first_row, b.last_col, b.first_row, plot_selected, nullptr);
    for_each_line_cell(b.first_col, b.last_row, b.last_col, b.last_row, plot_selected, nullptr);
    for_each_line_cell(b.first_col, b.first_row, b.first_col, b.last_row, plot_selected, nullptr);
    for_each_line_cell(b.last_col, b.first_row, b.last_col, b.last_row, plot_selected, nullptr);
    end_undo_step();
    draw_map();
}

void flood_fill() {
    std::int16_t x = 0;
    std::int16_t y = 0;
    if (!target_cell(x, y)) {
        return;
    }
    const std::uint8_t from = tile_at(x, y);
    const std::uint8_t to = selected_code();
    // Without this test a filled cell would still match `from` and be reached again and again, so
    // the loop would not end.
    if (from == to) {
        return;
    }
    // Cells already filled whose neighbours are still to be looked at.  A
    // cell is filled as it is reached and so enters the list only once.
    static std::array<std::int16_t, MAP_COLS * MAP_ROWS> pending;
    std::size_t count = 0;
    auto reach = [&](int cx, int cy) {
        // The range test comes before tile_at and keeps the fill off the border. Since change_cell
        // makes the cell stop matching, it is listed once at most, and one entry per interior cell
        // is enough room.
        if (cx >= 1 && cx <= MAP_COLS && cy >= 1 && cy <= MAP_ROWS && tile_at(cx, cy) == from) {
            change_cell(c16(cx), c16(cy), to);
            pending[count++] = c16(cy * LEVEL_WIDTH + cx);
        }
    };
    begin_undo_step();
    reach(x, y);
    while (count > 0) {
        // The list is used as a stack, last in first out. Cell numbers count along level rows, so
        // the remainder and quotient by LEVEL_WIDTH give back column and row.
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

#include "model/map_view.h"

#include <cstdio>

#include "model/block.h"
#include "model/level_store.h"
#include "model/undo.h"
#include "screen/screen.h"
#include "model/model_state.h"

// clang-format off
const TileLookTable builtin_tile_looks = {{
    {0x20, 0x0F}, {0x09, 0x0E}, {0xF9, 0x2A}, {0x02, 0x0C}, {0x26, 0x0D},
    {0xB1, 0x07}, {0xDB, 0x7F}, {0x08, 0x6F}, {0x23, 0x16}, {0x10, 0x04},
    {0x1F, 0x04}, {0x11, 0x04}, {0x1E, 0x04}, {0x10, 0x04}, {0x1F, 0x04},
    {0x11, 0x04}, {0x1E, 0x04}, {0x7F, 0x0E}, {0x23, 0x1E}, {0x13, 0x5A},
    {0x23, 0x1C}, {0x12, 0x04}, {0x1D, 0x04}, {0x2B, 0x04}, {0x0F, 0x0B},
    {0xF7, 0x2F}, {0xB0, 0x07}, {0xB0, 0x17}, {0xF1, 0x2D}, {0x07, 0x72},
    {0x07, 0x71}, {0x07, 0x74}, {0xFE, 0x7E}, {0xF1, 0x2E}, {0xF1, 0x2C},
    {0xF0, 0x2D}, {0xF0, 0x2C}, {0xF0, 0x2E}, {0xB2, 0x07}, {0xB2, 0x17},
}};

const std::array<std::uint8_t, PALETTE_SIZE> palette_order = {
    0, 3, 2, 25, 4, 1, 17, 24, 11, 9, 12, 10, 22, 21, 23, 7, 8, 20,
    18, 19, 5, 6, 32, 37, 29, 30, 31, 36, 28, 33, 34, 35, 26, 27, 38, 39,
};

const std::array<PanelHotSpot, PANEL_SPOT_COUNT> panel_hot_spots = {{
    {69, 69, 2}, {71, 71, 2}, {73, 74, 2}, {76, 76, 2},
    {78, 78, 2}, {63, 73, 3}, {75, 78, 3}, {77, 78, 4},
}};
// clang-format on


std::int16_t palette_col(std::int16_t i) { return static_cast<std::int16_t>(64 + 4 * (i % 4)); }
std::int16_t palette_row(std::int16_t i) { return static_cast<std::int16_t>(6 + 2 * (i / 4)); }

const TileLook& tile_look(std::uint8_t code) {
    return code < TILE_LOOK_COUNT ? tile_looks[code] : UNKNOWN_TILE_LOOK;
}

void set_current_level(std::int16_t index) {
    level_store.current_level = index;
    draw_map();
}

void draw_map() {
    const LevelRecord& level = current_record();
    std::uint8_t row_cells[MAP_COLS * 2];
    for (int y = 1; y <= MAP_ROWS; ++y) {
        for (int x = 1; x <= MAP_COLS; ++x) {
            const TileLook& look = tile_look(level.tiles[y * LEVEL_WIDTH + x]);
            row_cells[(x - 1) * 2] = look.ch;
            row_cells[(x - 1) * 2 + 1] = look.attr;
        }
        put_cells(2, static_cast<std::int16_t>(y + 1), row_cells, MAP_COLS);
    }
}

void draw_palette() {
    for (std::int16_t i = 0; i < PALETTE_SIZE; ++i) {
        const TileLook& look = tile_look(palette_order[static_cast<std::size_t>(i)]);
        put_cell_pair(palette_col(i), palette_row(i), &look.ch);
    }
}

void select_palette_item(std::int16_t i) {
    if (selected_item != -1) {
        draw_box(static_cast<std::int16_t>(palette_col(selected_item) - 2),
                 static_cast<std::int16_t>(palette_row(selected_item) - 1), 3, 1, 0, 0, "", FRAME_BLANK);
    }
    selected_item = i;
    if (i != -1) {
        draw_box(static_cast<std::int16_t>(palette_col(i) - 2), static_cast<std::int16_t>(palette_row(i) - 1), 3,
                 1, 0, 12, "", FRAME_SINGLE);
    }
}

void draw_level_panel() {
    const LevelRecord& level = current_record();
    char title[LEVEL_NAME_LENGTH + 1];
    for (int i = 0; i < LEVEL_NAME_LENGTH; ++i) {
        title[i] = static_cast<char>(0xC4);
    }
    title[LEVEL_NAME_LENGTH] = 0;
    draw_box(1, 1, MAP_COLS, MAP_ROWS, 0, 14, title, FRAME_DOUBLE);

    char line[40];
    std::snprintf(line, sizeof line, "%.23s", level.name);
    print_at_xy(19, 1, line);

    std::snprintf(line, sizeof line, "Level %c %c%3d %c %c", 0x11, 0x1B, level_store.current_level + 1, 0x1A, 0x10);
    print_at_xy(63, 2, line);
    print_at_xy(63, 3, "Gravity-");
    print_at_xy(71, 3, level.gravity != 0 ? "ON " : "OFF");
    print_at_xy(75, 3, "Name");
    std::snprintf(line, sizeof line, "Infotrons %3u %c%c", static_cast<unsigned>(level.infotrons_needed), 0x11, 0x10);
    print_at_xy(63, 4, line);
}

void highlight_hot_spot(std::int16_t k) {
    const PanelHotSpot& spot = panel_hot_spots[static_cast<std::size_t>(k)];
    for (int col = spot.first_col - 1; col <= spot.last_col + 1; ++col) {
        const auto c = static_cast<std::int16_t>(col);
        put_attr(c, spot.row, static_cast<std::uint8_t>(get_attr(c, spot.row) ^ 0x20));
    }
}

void toggle_key_mode() {
    key_mode = key_mode == KEY_MODE_KEYBOARD ? KEY_MODE_MOUSE : KEY_MODE_KEYBOARD;
    if (key_mode == KEY_MODE_MOUSE) {
        remove_block();  // a block exists only in keyboard drawing mode
    }
}

void fill_map(std::int16_t index) {
    const std::int16_t item = index == -1 ? selected_item : index;
    const std::uint8_t code = palette_order[static_cast<std::size_t>(item)];
    begin_undo_step();
    for (std::int16_t y = 1; y <= MAP_ROWS; ++y) {
        for (std::int16_t x = 1; x <= MAP_COLS; ++x) {
            change_cell(x, y, code);
        }
    }
    end_undo_step();
    draw_map();
}

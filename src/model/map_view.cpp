/*
 * Draws the map, the palette and the level panel as text cells, and holds the tables they are
 * drawn from. A tile code goes through tile_look to a character and attribute; a palette index
 * first goes through palette_order to a code. The drawing functions read the level from
 * current_record, so set_current_level switches the index before it redraws. fill_map changes
 * cells through the undo calls and draws afterwards.
 */
#include "model/map_view.h"

#include <cstdio>
#include <cstring>

#include "model/block.h"
#include "model/level_store.h"
#include "model/undo.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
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

// Ports 9-12 and 13-16 point right, down, left, up; 21 is up-down and 22
// left-right; 26/27 are the left and right halves of the wide chip, 38/39
// the top and bottom halves of the tall one.
const std::array<std::uint8_t, TILE_LOOK_COUNT> tile_turned = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 9, 14, 15, 16, 13, 17, 18, 19,
    20, 22, 21, 23, 24, 25, 38, 39, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 27, 26,
};
// Left and right swap (9 with 11, 13 with 15, 26 with 27), so mirroring twice gives the first tile
// back.
const std::array<std::uint8_t, TILE_LOOK_COUNT> tile_mirrored = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 10, 9, 12, 15, 14, 13, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 25, 27, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
};

// Indexed by tile code. The status line prints these, so a longer name takes room from its 58
// columns.
const std::array<const char*, TILE_LOOK_COUNT> tile_names = {
    "empty", "boulder", "base", "player", "infotron", "RAM chip", "hardware wall", "exit",
    "orange disk", "port right", "port down", "port left", "port up", "special port right",
    "special port down", "special port left", "special port up", "scissors", "yellow disk", "terminal",
    "red disk", "port up-down", "port left-right", "port, 4 ways", "spark", "bug", "chip, left half",
    "chip, right half", "resistor", "green lamp", "blue lamp", "red lamp", "warning stripes", "resistor",
    "resistor", "capacitor", "capacitor", "capacitor", "chip, top half", "chip, lower half",
};

// A palette index is not a tile code: index 3 is code 25. Codes 13 to 16 have no entry, which
// leaves 36 of the 40.
const std::array<std::uint8_t, PALETTE_SIZE> palette_order = {
    0, 3, 2, 25, 4, 1, 17, 24, 11, 9, 12, 10, 22, 21, 23, 7, 8, 20,
    18, 19, 5, 6, 32, 37, 29, 30, 31, 36, 28, 33, 34, 35, 26, 27, 38, 39,
};

// These columns follow from the texts draw_level_panel prints from column 63: "Level " fills
// 63-68, so the outer left triangle falls on 69. Change the two together.
const std::array<PanelHotSpot, PANEL_SPOT_COUNT> panel_hot_spots = {{
    {69, 69, 2}, {71, 71, 2}, {73, 74, 2}, {76, 76, 2},
    {78, 78, 2}, {63, 73, 3}, {75, 78, 3}, {77, 78, 4},
}};
// clang-format on


std::uint8_t turned_tile(std::uint8_t code) { return code < TILE_LOOK_COUNT ? tile_turned[code] : code; }
// The range test keeps codes of 40 and above, which a record can hold, from reading past the
// table.
std::uint8_t mirrored_tile(std::uint8_t code) { return code < TILE_LOOK_COUNT ? tile_mirrored[code] : code; }

// Four items to a row, 4 columns and 2 rows apart: item 5 stands at column 68, row 8, and item 35
// at column 76, row 22.
std::int16_t palette_col(std::int16_t i) { return static_cast<std::int16_t>(64 + 4 * (i % 4)); }
std::int16_t palette_row(std::int16_t i) { return static_cast<std::int16_t>(6 + 2 * (i / 4)); }

const TileLook& tile_look(std::uint8_t code) {
    return code < TILE_LOOK_COUNT ? tile_looks[code] : UNKNOWN_TILE_LOOK;
}

// The index counts from 0 to 110. Only the map is redrawn here; the panel with the level's name
// and number needs draw_level_panel.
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
        // Level cell (x, y) appears at screen column x + 1, row y + 1, since the frame takes
        // column 1 and row 1.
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
    // The old marker goes first: boxes of neighbouring items share an edge, so blanking it later
    // would cut into the new one. With -1 as the new item, no marker is left.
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
    // The precision of 23 is needed because a name of full length has no NUL to stop at.
    std::snprintf(line, sizeof line, "%.23s", level.name);
    print_at_xy(19, 1, line);

    std::snprintf(line, sizeof line, "Level %c %c%3d %c %c", 0x11, 0x1B, level_store.current_level + 1, 0x1A, 0x10);
    print_at_xy(63, 2, line);
    print_at_xy(63, 3, "Gravity-");
    print_at_xy(71, 3, level.gravity != 0 ? "ON " : "OFF");
    print_at_xy(75, 3, "Name");
    std::snprintf(line, sizeof line, "Infotrons %3u %c%c", static_cast<unsigned>(level.infotrons_needed), 0x11, 0x10);
    print_at_xy(63, 4, line);
    // Comes last because the line lies on the frame's bottom edge, which draw_box has just drawn.
    draw_status_line();
}

namespace {

// The bottom edge of the map's frame: row 24, columns 2-59, yellow on black.
constexpr std::int16_t STATUS_ROW = MAP_ROWS + 2;
constexpr std::uint8_t STATUS_ATTR = 0x0E;
constexpr std::uint8_t FRAME_EDGE = 0xCD;

}  // namespace

void toggle_status_line() {
    std::int16_t& status_line = model_state.status_line;
    status_line = static_cast<std::int16_t>(1 - status_line);
    // Only switching off draws here, to put the plain edge back over the text.
    if (status_line == 0) {
        draw_level_panel();  // the frame's edge again
    }
}

void draw_status_line() {
    if (model_state.status_line == 0) {
        return;
    }
    const LevelRecord& level = current_record();
    const InputState& in = input_state;
    std::int16_t x = -1;
    std::int16_t y = -1;
    if (key_mode == KEY_MODE_KEYBOARD) {
        x = model_state.map_cursor_col;
        y = model_state.map_cursor_row;
    } else if (!map_cell_at(in.mouse_col, in.mouse_row, x, y)) {
        // From here on, an x of -1 means there is no cell to describe, and only the infotron count
        // is shown.
        x = -1;
    }
    int infotrons = 0;
    for (int cy = 1; cy <= MAP_ROWS; ++cy) {
        for (int cx = 1; cx <= MAP_COLS; ++cx) {
            // Counted afresh at each drawing, over the interior only, so an infotron in the border
            // ring is left out.
            infotrons += level.tiles[cy * LEVEL_WIDTH + cx] == TILE_INFOTRON ? 1 : 0;
        }
    }
    char text[MAP_COLS + 1];
    int used = 0;
    if (x >= 0) {
        const std::uint8_t code = level.tiles[y * LEVEL_WIDTH + x];
        char unknown[12];
        std::snprintf(unknown, sizeof unknown, "code %u", static_cast<unsigned>(code));
        // snprintf returns the length the text wanted, so used must stay below the buffer's 59
        // bytes for the subtraction below. The longest case, "special port right" at a two-digit x
        // and y, makes 32; the infotron part adds at most 23, 55 in all.
        used = std::snprintf(text, sizeof text, " x %d, y %d: %s ", x, y,
                             code < TILE_LOOK_COUNT ? tile_names[code] : unknown);
    }
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " infotrons %d of %u ", infotrons,
                  static_cast<unsigned>(level.infotrons_needed));
    const int length = static_cast<int>(std::strlen(text));
    std::uint8_t cells[MAP_COLS * 2];
    for (int i = 0; i < MAP_COLS; ++i) {
        // Cells past the text get the frame's character, so a shorter text leaves nothing of a
        // longer one behind.
        cells[i * 2] = i < length ? static_cast<std::uint8_t>(text[i]) : FRAME_EDGE;
        cells[i * 2 + 1] = STATUS_ATTR;
    }
    put_cells(2, STATUS_ROW, cells, MAP_COLS);
}

void highlight_hot_spot(std::int16_t k) {
    const PanelHotSpot& spot = panel_hot_spots[static_cast<std::size_t>(k)];
    // Takes in one column on each side of the spot, so the level number's 73-74 lights 72-75. The
    // XOR makes a second call for the same spot restore the attributes.
    for (int col = spot.first_col - 1; col <= spot.last_col + 1; ++col) {
        const auto c = static_cast<std::int16_t>(col);
        put_attr(c, spot.row, static_cast<std::uint8_t>(get_attr(c, spot.row) ^ 0x20));
    }
}

void toggle_key_mode() {
    key_mode = key_mode == KEY_MODE_KEYBOARD ? KEY_MODE_MOUSE : KEY_MODE_KEYBOARD;
    remove_block();  // a block belongs to the mode it was marked in
}

void fill_map(std::int16_t index) {
    // Either index or selected_item must be a real palette index, 0 to 35, as the table lookup
    // below has no range test.
    const std::int16_t item = index == -1 ? selected_item : index;
    const std::uint8_t code = palette_order[static_cast<std::size_t>(item)];
    // Each change_cell opens and ends a step of its own; inside this outer one they nest, so the
    // 1276 cells become a single step. Cells that already hold the code add nothing to it.
    begin_undo_step();
    for (std::int16_t y = 1; y <= MAP_ROWS; ++y) {
        for (std::int16_t x = 1; x <= MAP_COLS; ++x) {
            change_cell(x, y, code);
        }
    }
    end_undo_step();
    draw_map();
}

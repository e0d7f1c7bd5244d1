// The editing screen: the map of the current level, the item palette with
// its selection marker, and the level panel with its clickable spots.
#pragma once

#include <array>
#include <cstdint>

constexpr int TILE_LOOK_COUNT = 40;
// The map shows a level's interior, inside its border of one tile: map
// columns and rows 1-58 and 1-22, level x and y alike, on screen columns
// 2-59 and rows 2-23.
constexpr int MAP_COLS = 58;
constexpr int MAP_ROWS = 22;
constexpr int PALETTE_SIZE = 36;

// The character and attribute a tile code is drawn with.
struct TileLook {
    std::uint8_t ch;
    std::uint8_t attr;
    bool operator==(const TileLook&) const = default;
};
static_assert(sizeof(TileLook) == 2);

using TileLookTable = std::array<TileLook, TILE_LOOK_COUNT>;

extern const TileLookTable builtin_tile_looks;
// Beside the looks, for the tiles that point a way (ports, the two halves of
// the wide and tall chips): the code of the tile turned a quarter turn
// clockwise, and mirrored left to right.  Other codes map to themselves.
extern const std::array<std::uint8_t, TILE_LOOK_COUNT> tile_turned;
extern const std::array<std::uint8_t, TILE_LOOK_COUNT> tile_mirrored;
std::uint8_t turned_tile(std::uint8_t code);
std::uint8_t mirrored_tile(std::uint8_t code);
// A short name of each tile code, as the help's palette page names it.
extern const std::array<const char*, TILE_LOOK_COUNT> tile_names;

// The tile codes of the palette, in display order.
extern const std::array<std::uint8_t, PALETTE_SIZE> palette_order;

// Drawn for tile codes that have no look (40 and above): a white-on-red
// inverted question mark, so that such cells stand out.
constexpr TileLook UNKNOWN_TILE_LOOK = {0xA8, 0x4F};

struct PanelHotSpot {
    std::int16_t first_col;
    std::int16_t last_col;
    std::int16_t row;
};
// The spots of the level panel, in the order of panel_hot_spots.
enum PanelSpot : std::int16_t {
    SPOT_FIRST_LEVEL,     // row 2, the outer left triangle: level 1
    SPOT_PREVIOUS_LEVEL,  // the left arrow
    SPOT_LEVEL_NUMBER,    // the number: asks for a level
    SPOT_NEXT_LEVEL,      // the right arrow
    SPOT_LAST_LEVEL,      // the outer right triangle: level 111
    SPOT_GRAVITY,         // row 3, "Gravity-": turns gravity on and off
    SPOT_LEVEL_NAME,      // row 3, "Name": asks for the level's name
    SPOT_INFOTRONS,       // row 4, the triangles: asks for the infotrons needed
};
constexpr int PANEL_SPOT_COUNT = 8;
extern const std::array<PanelHotSpot, PANEL_SPOT_COUNT> panel_hot_spots;

std::int16_t palette_col(std::int16_t i);
std::int16_t palette_row(std::int16_t i);

// The look of a tile code; codes without one get UNKNOWN_TILE_LOOK.
const TileLook& tile_look(std::uint8_t code);

void set_current_level(std::int16_t index);
void draw_map();
void draw_palette();
void select_palette_item(std::int16_t i);
void draw_level_panel();
void highlight_hot_spot(std::int16_t k);

// Keyboard drawing mode (model_state.key_mode): KEY_MODE_KEYBOARD while the
// map cursor draws.
constexpr std::int16_t KEY_MODE_MOUSE = 0;
constexpr std::int16_t KEY_MODE_KEYBOARD = 1;
void toggle_key_mode();

// Ctrl+G: the where-am-I line inside the map frame's bottom border
// (model_state.status_line 1 while it shows).
void toggle_status_line();
// Draws the line when it shows: the cell (x, y) under the pointer, or the
// map cursor in keyboard drawing mode, its tile, and the infotrons on the
// map against those needed.
void draw_status_line();
// Fills the 58 x 22 interior of the current level with a palette item (-1:
// the selected one) as one undo step and redraws the map.
void fill_map(std::int16_t index);

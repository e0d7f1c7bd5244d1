// The editing screen: the map of the current level, the item palette with
// its selection marker, and the level panel with its clickable spots.
#pragma once

#include <array>
#include <cstdint>

constexpr int TILE_LOOK_COUNT = 40;
// The map shows the interior of a level: cells x 1-58, y 1-22.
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

extern TileLookTable tile_looks;
extern const TileLookTable builtin_tile_looks;
// The tile codes of the palette, in display order.
extern const std::array<std::uint8_t, PALETTE_SIZE> palette_order;
// Palette index that painting uses; -1 before the first selection.
extern std::int16_t selected_item;

// Drawn for tile codes that have no look (40 and above): a white-on-red
// inverted question mark, so that such cells stand out.
constexpr TileLook UNKNOWN_TILE_LOOK = {0xA8, 0x4F};

struct PanelHotSpot {
    std::int16_t first_col;
    std::int16_t last_col;
    std::int16_t row;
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

// Keyboard drawing mode: 1 while the map cursor draws.
extern std::int16_t key_mode;
void toggle_key_mode();
// Fills the 58 x 22 interior of the current level with a palette item (-1:
// the selected one) as one undo step and redraws the map.
void fill_map(std::int16_t index);

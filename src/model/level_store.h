// The 111 levels of the open levels file, the level being edited, the file's
// name and which levels the next load reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int LEVEL_COUNT = 111;
constexpr int LEVEL_WIDTH = 60;
constexpr int LEVEL_HEIGHT = 24;
constexpr int LEVEL_NAME_LENGTH = 23;
constexpr int FILE_NAME_SIZE = 13;

// Tile codes the editor itself relies on.
constexpr std::uint8_t TILE_EMPTY = 0;
constexpr std::uint8_t TILE_PLAYER = 3;
constexpr std::uint8_t TILE_INFOTRON = 4;
constexpr std::uint8_t TILE_EXIT = 7;

// One level, the same in memory and in the file.
struct LevelRecord {
    std::uint8_t tiles[LEVEL_WIDTH * LEVEL_HEIGHT];  // row-major, byte y * 60 + x
    std::uint8_t reserved_1440[4];
    std::uint8_t gravity;  // 0 off, anything else on
    std::uint8_t reserved_1445;
    char name[LEVEL_NAME_LENGTH];  // NUL-ended when shorter than 23
    std::uint8_t reserved_1469;
    std::uint8_t infotrons_needed;
    std::uint8_t reserved_1471[65];
};

static_assert(sizeof(LevelRecord) == 1536);
static_assert(offsetof(LevelRecord, tiles) == 0);
static_assert(offsetof(LevelRecord, gravity) == 1444);
static_assert(offsetof(LevelRecord, name) == 1446);
static_assert(offsetof(LevelRecord, infotrons_needed) == 1470);

constexpr std::size_t LEVEL_RECORD_SIZE = sizeof(LevelRecord);
constexpr std::int32_t LEVELS_FILE_SIZE = LEVEL_COUNT * 1536;  // 170496

// Characters of the name: up to its NUL, all 23 when it has none.
int level_name_length(const LevelRecord& level);

struct LevelStore {
    std::array<LevelRecord*, LEVEL_COUNT> levels{};
    std::int16_t current_level = 0;
    char current_file_name[FILE_NAME_SIZE] = "LEVELS.DAT";
    std::array<std::int16_t, LEVEL_COUNT> load_flags{};
    bool operator==(const LevelStore&) const = default;
};

// The level shown and edited.
LevelRecord& current_record();
// True when the next load reads every level (no load flag is 0).
bool loading_all_levels();

// gravity := 1 - gravity on 8 bits, noted as an undo step.  Draws nothing.
void toggle_gravity();

// The tile a save puts on the outer ring of every level: hardware wall.
constexpr std::uint8_t BORDER_TILE = 6;
// The outer ring around the 58 x 22 interior: row 0, row 23, column 0 and column 59.
constexpr bool is_border_cell(int x, int y) {
    return x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1;
}
// True for a byte of the record that is a cell of the outer ring.
bool is_border_cell(std::size_t offset);
// Sets the outer ring of a level to BORDER_TILE.
void apply_border_ring(LevelRecord& level);

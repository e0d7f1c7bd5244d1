// The checks of one level: what keeps it from being played as it stands, and
// what a save would change in it.  One level in, a short list of problems
// out; the editor's check box and the command line show the same list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/level_store.h"
#include "model/model_state.h"

enum ProblemKind : std::uint8_t {
    PROBLEM_NO_PLAYER,     // no player in the interior
    PROBLEM_PLAYERS,       // count players; the cell is the second one's
    PROBLEM_NO_EXIT,       // no exit in the interior
    PROBLEM_INFOTRONS,     // count needed, more than the value infotron tiles inside
    PROBLEM_UNKNOWN_TILE,  // the cell holds the value, a code of 40 or above
    PROBLEM_MORE_UNKNOWN,  // count more such cells than are listed
    PROBLEM_BORDER,        // count border cells not hardware wall; the cell is the first of them
    PROBLEM_NAME,          // count bytes outside 32-126; the first is the value, at character position
    PROBLEM_KIND_COUNT
};

// Short names of the kinds for scripts ("no_player", "unknown_tile", ...).
extern const std::array<const char*, PROBLEM_KIND_COUNT> problem_kind_names;

struct LevelProblem {
    std::uint8_t kind = PROBLEM_NO_PLAYER;
    std::int16_t x = -1;  // the cell in level coordinates (interior 1-58, 1-22); -1 when none
    std::int16_t y = -1;
    std::uint16_t count = 0;
    std::uint16_t value = 0;
    std::uint8_t position = 0;  // 1-based character of the name
};

// Cells with unknown codes listed one by one before "and N more".
constexpr int UNKNOWN_TILES_LISTED = 10;
// Players, exit, infotrons, the listed unknown cells and the rest, border, name.
constexpr int MAX_LEVEL_PROBLEMS = 1 + 1 + 1 + UNKNOWN_TILES_LISTED + 1 + 1 + 1;

struct LevelCheck {
    std::array<LevelProblem, MAX_LEVEL_PROBLEMS> problems{};
    int problem_count = 0;   // entries of problems in use
    int total = 0;           // problems found, the unlisted unknown cells counted one by one
    int infotrons_on_map = 0;
    bool empty = false;      // nothing in it: no problems
};

// An unused level: nothing inside the border, no name, no gravity, no
// infotrons needed, and a border that is blank or hardware wall (as a save
// leaves an untouched level).
bool is_empty_level(const LevelRecord& level);

// How many interior cells hold the code.
int count_interior_tiles(const LevelRecord& level, std::uint8_t code);

// Checks the level, in a fixed order: players, exit, infotrons, unknown
// codes, border, name.
void check_level(const LevelRecord& level, LevelCheck& result);

// The problem as one line of text without its cell ("no exit", "unknown
// tile code 41"); returns the length, cut to fit size - 1 bytes.
std::size_t describe_problem(const LevelProblem& problem, char* out, std::size_t size);

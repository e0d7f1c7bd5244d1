/*
 * Examines one level record and collects what is wrong with it, without changing the record.
 * check_level clears the result, returns early for an empty level, and otherwise adds problems in
 * a fixed order: players, exit, infotrons, unknown tiles, border, name. Each problem carries raw
 * numbers whose meaning depends on its kind, and describe_problem turns them into text. A new kind
 * therefore needs both a place that fills the fields and a case that reads them the same way.
 */
#include "model/level_checks.h"

#include <cstdio>

#include "model/map_view.h"
#include "screen/screen.h"

const std::array<const char*, PROBLEM_KIND_COUNT> problem_kind_names = {
    "no_player", "more_players", "no_exit", "too_few_infotrons", "unknown_tile", "more_unknown_tiles", "border", "name",
};

namespace {

std::uint8_t tile_at(const LevelRecord& level, int x, int y) { return level.tiles[y * LEVEL_WIDTH + x]; }

std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }

// The list stops growing at MAX_LEVEL_PROBLEMS, but total still rises, so it can exceed
// problem_count. The weight lets one entry stand for several findings.
void add(LevelCheck& result, const LevelProblem& problem, int weight = 1) {
    if (result.problem_count < MAX_LEVEL_PROBLEMS) {
        result.problems[static_cast<std::size_t>(result.problem_count++)] = problem;
    }
    result.total += weight;
}

}  // namespace

// Leaves out the outermost rows and columns, so a matching tile in the border does not count.
int count_interior_tiles(const LevelRecord& level, std::uint8_t code) {
    int n = 0;
    for (int y = 1; y < LEVEL_HEIGHT - 1; ++y) {
        for (int x = 1; x < LEVEL_WIDTH - 1; ++x) {
            n += tile_at(level, x, y) == code ? 1 : 0;
        }
    }
    return n;
}

bool is_empty_level(const LevelRecord& level) {
    for (int y = 0; y < LEVEL_HEIGHT; ++y) {
        for (int x = 0; x < LEVEL_WIDTH; ++x) {
            const std::uint8_t t = tile_at(level, x, y);
            // A border cell may hold either the empty tile or BORDER_TILE; an interior cell must
            // be empty. Any other tile, gravity, a name or a needed infotron count makes the level
            // non-empty.
            if (t != TILE_EMPTY && !(is_border_cell(x, y) && t == BORDER_TILE)) {
                return false;
            }
        }
    }
    return level.gravity == 0 && level.name[0] == 0 && level.infotrons_needed == 0;
}

void check_level(const LevelRecord& level, LevelCheck& result) {
    result = LevelCheck{};
    // Set before the early return, so that the count is filled in for empty levels too.
    result.infotrons_on_map = count_interior_tiles(level, TILE_INFOTRON);
    if (is_empty_level(level)) {
        result.empty = true;
        return;
    }

    // One pass over the interior: players, the exit, unknown codes.
    int players = 0;
    LevelProblem second_player{PROBLEM_PLAYERS};
    bool exit_found = false;
    LevelProblem unknown[UNKNOWN_TILES_LISTED];
    int unknown_count = 0;
    for (int y = 1; y < LEVEL_HEIGHT - 1; ++y) {
        for (int x = 1; x < LEVEL_WIDTH - 1; ++x) {
            const std::uint8_t t = tile_at(level, x, y);
            // The increment runs only for player tiles. The scan goes row by row, so the cell kept
            // is the second player from the top; with three players it is still that cell, and the
            // count becomes 3.
            if (t == TILE_PLAYER && ++players == 2) {
                second_player.x = c16(x);
                second_player.y = c16(y);
            }
            exit_found = exit_found || t == TILE_EXIT;
            if (t >= TILE_LOOK_COUNT) {
                // Unknown cells are held back here and added after the checks for players, exit
                // and infotrons, which thus get their places in the limited list first.
                if (unknown_count < UNKNOWN_TILES_LISTED) {
                    unknown[unknown_count] = LevelProblem{PROBLEM_UNKNOWN_TILE, c16(x), c16(y), 0, t};
                }
                ++unknown_count;
            }
        }
    }

    if (players == 0) {
        add(result, LevelProblem{PROBLEM_NO_PLAYER});
    } else if (players > 1) {
        second_player.count = u16(players);
        add(result, second_player);
    }
    if (!exit_found) {
        add(result, LevelProblem{PROBLEM_NO_EXIT});
    }
    if (level.infotrons_needed != 0 && level.infotrons_needed > result.infotrons_on_map) {
        // The two -1 stand where other problems have a cell. count is the number needed and value
        // the number on the map, as describe_problem reads them.
        add(result, LevelProblem{PROBLEM_INFOTRONS, -1, -1, level.infotrons_needed, u16(result.infotrons_on_map)});
    }
    for (int i = 0; i < unknown_count && i < UNKNOWN_TILES_LISTED; ++i) {
        add(result, unknown[i]);
    }
    if (unknown_count > UNKNOWN_TILES_LISTED) {
        const int more = unknown_count - UNKNOWN_TILES_LISTED;
        // One entry for all the cells not listed, weighted by their number: 5 cells beyond
        // UNKNOWN_TILES_LISTED add 5 to total.
        add(result, LevelProblem{PROBLEM_MORE_UNKNOWN, -1, -1, u16(more)}, more);
    }

    LevelProblem border{PROBLEM_BORDER};
    for (int y = 0; y < LEVEL_HEIGHT; ++y) {
        for (int x = 0; x < LEVEL_WIDTH; ++x) {
            if (is_border_cell(x, y) && tile_at(level, x, y) != BORDER_TILE) {
                // The first wrong cell in row order gives the position, later ones only raise the
                // count. All of them together make one problem of weight 1.
                if (border.count++ == 0) {
                    border.x = c16(x);
                    border.y = c16(y);
                }
            }
        }
    }
    if (border.count > 0) {
        add(result, border);
    }

    LevelProblem name{PROBLEM_NAME};
    const int length = level_name_length(level);
    for (int i = 0; i < length; ++i) {
        // The cast gives the byte as 0-255 even where char is signed, so the value reported is the
        // one stored.
        const auto b = static_cast<std::uint8_t>(level.name[i]);
        if (b < 32 || b >= 127) {
            if (name.count++ == 0) {
                name.value = b;
                name.position = static_cast<std::uint8_t>(i + 1);
            }
        }
    }
    if (name.count > 0) {
        add(result, name);
    }
}

std::size_t describe_problem(const LevelProblem& p, char* out, std::size_t size) {
    const unsigned count = p.count;
    const unsigned value = p.value;
    int n = 0;
    switch (p.kind) {
    case PROBLEM_NO_PLAYER: n = std::snprintf(out, size, "no player"); break;
    case PROBLEM_PLAYERS: n = std::snprintf(out, size, "a second player (%u players in all)", count); break;
    case PROBLEM_NO_EXIT: n = std::snprintf(out, size, "no exit"); break;
    case PROBLEM_INFOTRONS:
        n = std::snprintf(out, size, "%u infotron%s needed, the map holds %u", count, count == 1 ? "" : "s", value);
        break;
    case PROBLEM_UNKNOWN_TILE: n = std::snprintf(out, size, "unknown tile code %u", value); break;
    case PROBLEM_MORE_UNKNOWN:
        n = count == 1 ? std::snprintf(out, size, "and 1 more cell with an unknown tile code")
                       : std::snprintf(out, size, "and %u more cells with unknown tile codes", count);
        break;
    case PROBLEM_BORDER:
        n = count == 1 ? std::snprintf(out, size, "border cell not hardware wall, a save sets it")
                       : std::snprintf(out, size, "%u border cells not hardware wall, a save sets them", count);
        break;
    case PROBLEM_NAME:
        // Only the first bad character is spelled out, by its position counted from 1; the others
        // are count - 1, so three bad bytes read "and 2 more".
        n = count == 1 ? std::snprintf(out, size, "name character %u is byte %u, outside 32-126",
                                       static_cast<unsigned>(p.position), value)
                       : std::snprintf(out, size, "name character %u is byte %u, outside 32-126, and %u more",
                                       static_cast<unsigned>(p.position), value, count - 1);
        break;
    default: n = std::snprintf(out, size, "problem"); break;
    }
    if (n < 0 || size == 0) {
        return 0;
    }
    // snprintf returns the length the whole text would need, not what was written. "no player" has
    // 9 characters; with a size of 8 only 7 fit before the terminator, and 7 is returned.
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

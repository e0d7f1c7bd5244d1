// The listing and the checks: a line or a JSON object for each level, and
// the problems that the editor's check finds.

#include <cstdio>
#include <string>
#include <vector>

#include "model/level_checks.h"
#include "model/map_view.h"
#include "tools/json.h"
#include "tools/outputs.h"
#include "tools/texts.h"

namespace tools {
namespace {

std::string problem_text(const LevelProblem& p) {
    char text[96];
    describe_problem(p, text, sizeof text);
    return text;
}

// "level 12: " or "level 12, x 10, y 7: ".
std::string problem_place(int number, const LevelProblem& p) {
    std::string out = "level " + std::to_string(number);
    // A negative x marks a problem that belongs to no single cell, so the place is then the level
    // alone.
    if (p.x >= 0) {
        out += ", x " + std::to_string(p.x) + ", y " + std::to_string(p.y);
    }
    return out + ": ";
}

// The cells of the interior holding the code, as [x, y] arrays.
void append_json_cells_of(std::string& out, const LevelRecord& level, std::uint8_t code) {
    out += '[';
    bool first = true;
    // The outermost rows and columns are left out: in a level of 60 x 24, x runs from 1 to 58 and
    // y from 1 to 22. A player or exit code in the border is therefore not listed, though the tile
    // counts include it.
    for (int y = 1; y < LEVEL_HEIGHT - 1; ++y) {
        for (int x = 1; x < LEVEL_WIDTH - 1; ++x) {
            if (level.tiles[y * LEVEL_WIDTH + x] == code) {
                out += first ? "" : ", ";
                append_json_cell(out, x, y);
                first = false;
            }
        }
    }
    out += ']';
}

// Unknown cells that the check counts but does not list one by one.
int unlisted_unknown_tiles(const LevelCheck& check) {
    for (int i = 0; i < check.problem_count; ++i) {
        if (check.problems[static_cast<std::size_t>(i)].kind == PROBLEM_MORE_UNKNOWN) {
            return check.problems[static_cast<std::size_t>(i)].count;
        }
    }
    return 0;
}

// One problem as an object: its kind, its cell if it has one, the numbers that belong to the kind,
// and the same message as the text output shows.
void append_json_problem(std::string& out, const LevelProblem& p) {
    out += '{';
    append_json_key(out, "kind", true);
    append_json_string(out, problem_kind_names[p.kind]);
    if (p.x >= 0) {
        append_json_key(out, "cell");
        append_json_cell(out, p.x, p.y);
    }
    // Puts a separator before its key, which is right because "kind" has been written by then.
    const auto number = [&](const char* key, int value) {
        append_json_key(out, key);
        out += std::to_string(value);
    };
    // The meaning of count and value depends on the kind. For infotrons, count is the number
    // needed and value the number on the map; for a name, value is the byte found. Kinds without a
    // case get no extra members.
    switch (p.kind) {
    case PROBLEM_PLAYERS: number("count", p.count); break;
    case PROBLEM_INFOTRONS:
        number("needed", p.count);
        number("on_map", p.value);
        break;
    case PROBLEM_UNKNOWN_TILE: number("tile", p.value); break;
    case PROBLEM_BORDER: number("count", p.count); break;
    case PROBLEM_NAME:
        number("position", p.position);
        number("byte", p.value);
        number("count", p.count);
        break;
    default: break;
    }
    append_json_key(out, "message");
    append_json_string(out, problem_text(p));
    out += '}';
}

// One level's object; with its problems for --check.
void append_json_level(std::string& out, int number, const LevelRecord& level, const LevelCheck& check,
                       bool problems) {
    out += '{';
    append_json_key(out, "level", true);
    out += std::to_string(number);
    append_json_key(out, "name");
    // The name is given up to its measured length as characters, while the hex below covers the
    // whole field, so bytes past that length can still be seen.
    append_json_cp437(out, name_bytes(level), static_cast<std::size_t>(level_name_length(level)));
    append_json_key(out, "name_bytes");
    append_json_hex(out, name_bytes(level), LEVEL_NAME_LENGTH);
    append_json_key(out, "gravity");
    // Any byte but 0 counts as gravity on; the raw byte follows, so that 1 and 2 can be told
    // apart.
    out += json_bool(level.gravity != 0);
    append_json_key(out, "gravity_byte");
    out += std::to_string(level.gravity);
    append_json_key(out, "infotrons_needed");
    out += std::to_string(level.infotrons_needed);
    append_json_key(out, "infotrons_on_map");
    out += std::to_string(check.infotrons_on_map);
    append_json_key(out, "empty");
    out += json_bool(check.empty);
    int counts[256] = {};
    // Counts the whole map, border included. A tile code is one byte, so it cannot run past the
    // 256 entries.
    for (const std::uint8_t t : level.tiles) {
        ++counts[t];
    }
    append_json_key(out, "tiles");
    out += '[';
    bool first = true;
    // Codes come out in rising order, and those that do not occur are left out.
    for (int code = 0; code < 256; ++code) {
        if (counts[code] > 0) {
            out += first ? "{\"tile\": " : ", {\"tile\": ";
            out += std::to_string(code) + ", \"count\": " + std::to_string(counts[code]) + "}";
            first = false;
        }
    }
    out += ']';
    append_json_key(out, "players");
    append_json_cells_of(out, level, TILE_PLAYER);
    append_json_key(out, "exits");
    append_json_cells_of(out, level, TILE_EXIT);
    const int unlisted = unlisted_unknown_tiles(check);
    append_json_key(out, "problem_count");
    // The extra entry for unlisted cells is not a problem of its own, so it is taken off. With 21
    // entries, one of them standing for 30 unlisted cells, this gives 20 and the next member gives
    // 30. The number then agrees with the length of the "problems" array below.
    out += std::to_string(check.problem_count - (unlisted > 0 ? 1 : 0));
    append_json_key(out, "unlisted_unknown_tiles");
    out += std::to_string(unlisted);
    if (problems) {
        append_json_key(out, "problems");
        out += '[';
        bool first_problem = true;
        for (int i = 0; i < check.problem_count; ++i) {
            const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
            if (p.kind == PROBLEM_MORE_UNKNOWN) {
                continue;
            }
            // The comma depends on what has been written and not on i, because skipped entries
            // write nothing.
            out += first_problem ? "" : ", ";
            append_json_problem(out, p);
            first_problem = false;
        }
        out += ']';
    }
    out += '}';
}

}  // namespace

std::string list_output(const Levels& levels, bool json) {
    std::string out = json ? "{\"tool\": \"list\", \"levels\": [\n"
                           : "LEVEL  NAME                     GRAVITY  NEEDED  ON MAP  PROBLEMS\n";
    LevelCheck check;
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const LevelRecord& level = levels[static_cast<std::size_t>(i)];
        // The one LevelCheck is used again for each level, so this call must come before anything
        // reads it.
        check_level(level, check);
        if (json) {
            out += "  ";
            append_json_level(out, i + 1, level, check, false);
            // JSON allows no comma after the last element.
            out += i + 1 < LEVEL_COUNT ? ",\n" : "\n";
            continue;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%5d  ", i + 1);
        out += number;
        out += name_glyphs(level);
        // The padding is taken from the name's own length, one column a byte, so that the columns
        // after it line up.
        out.append(static_cast<std::size_t>(LEVEL_NAME_LENGTH - level_name_length(level)), ' ');
        char rest[64];
        // The widths repeat those of the header line: 7 for GRAVITY, 6 each for NEEDED and ON MAP,
        // 8 for PROBLEMS. Change them together.
        std::snprintf(rest, sizeof rest, "  %-7s  %6d  %6d  %8d\n", level.gravity != 0 ? "on" : "off",
                      level.infotrons_needed, check.infotrons_on_map, check.total);
        out += rest;
    }
    if (json) {
        out += "]}\n";
    }
    return out;
}

std::string check_output(const Levels& levels, const std::vector<int>& chosen, bool json, int& problems) {
    std::string out = json ? "{\"tool\": \"check\", \"levels\": [\n" : "";
    LevelCheck check;
    // The caller's value is overwritten, so the total covers this call alone.
    problems = 0;
    int levels_with_problems = 0;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const int number = chosen[k];
        // The numbers must lie in 1-111 already, as they index the array unchecked. A level chosen
        // twice is checked and counted twice.
        const LevelRecord& level = levels[static_cast<std::size_t>(number - 1)];
        check_level(level, check);
        problems += check.total;
        levels_with_problems += check.total > 0 ? 1 : 0;
        if (json) {
            out += "  ";
            append_json_level(out, number, level, check, true);
            out += k + 1 < chosen.size() ? ",\n" : "\n";
            continue;
        }
        for (int i = 0; i < check.problem_count; ++i) {
            const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
            // The entry for unlisted cells gets a line here like the others; the JSON leaves it
            // out of its array and gives its count as a member.
            out += problem_place(number, p) + problem_text(p) + "\n";
        }
    }
    const int checked = static_cast<int>(chosen.size());
    if (json) {
        // The totals follow the array because they are known once the last level has been checked.
        out += "], \"levels_checked\": " + std::to_string(checked) + ", \"problem_total\": " + std::to_string(problems) +
               ", \"levels_with_problems\": " + std::to_string(levels_with_problems) + "}\n";
    } else if (problems == 0) {
        out += "no problems in " + plural(checked, "level", "levels") + " checked\n";
    } else {
        // Three problems spread over two of five chosen levels read as "3 problems in 2 levels of
        // 5 checked".
        out += plural(problems, "problem", "problems") + " in " + plural(levels_with_problems, "level", "levels") +
               " of " + std::to_string(checked) + " checked\n";
    }
    return out;
}

}  // namespace tools

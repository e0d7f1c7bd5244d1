// The comparison: what differs between the levels of two files, field by
// field and cell by cell, as lines or as JSON.

#include <cstddef>
#include <cstring>
#include <string>

#include "model/map_view.h"
#include "platform/cp437.h"
#include "tools/json.h"
#include "tools/outputs.h"
#include "tools/texts.h"

namespace tools {
namespace {

// Views the record as raw bytes, indexed by the same offsets that is_carried_byte tests.
const std::uint8_t* bytes_of(const LevelRecord& level) { return reinterpret_cast<const std::uint8_t*>(&level); }

// The name's glyphs in double quotes, a quote or backslash in it escaped.
std::string quoted_name(const LevelRecord& level) {
    std::string out = "\"";
    // Only the name's own length is printed, so names differing in the bytes after it look the
    // same here.
    const int n = level_name_length(level);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = name_bytes(level)[i];
        if (b == '"' || b == '\\') {
            out += '\\';
        }
        platform::append_glyph(out, b);
    }
    return out + "\"";
}

// "11 port left"; a code with no tile (40 and above) "45 (unknown)".
std::string named_tile(std::uint8_t code) {
    return std::to_string(code) + " " + (code < TILE_LOOK_COUNT ? tile_names[code] : "(unknown)");
}

// Any nonzero byte counts as on, so two different bytes can give the same word.
const char* on_off(std::uint8_t gravity) { return gravity != 0 ? "on" : "off"; }

// A byte of the record that the editor carries as it is: neither a cell,
// the gravity, the infotrons needed nor the name.
bool is_carried_byte(std::size_t i) {
    // The first test skips the cells, which relies on tiles standing at the start of the record.
    // What passes is compared byte by byte, so a change in data the editor does not interpret is
    // still reported.
    return i >= sizeof(LevelRecord::tiles) && i != offsetof(LevelRecord, gravity) &&
           i != offsetof(LevelRecord, infotrons_needed) &&
           !(i >= offsetof(LevelRecord, name) && i < offsetof(LevelRecord, name) + LEVEL_NAME_LENGTH);
}

// The differences of one level, one a line; empty when the levels are equal.
std::string level_lines(int number, const LevelRecord& a, const LevelRecord& b, int max_cells) {
    const std::string at = "level " + std::to_string(number);
    std::string out;
    // Compares the full field, including bytes past the printed name.
    if (std::memcmp(a.name, b.name, LEVEL_NAME_LENGTH) != 0) {
        out += at + ": name " + quoted_name(a) + " -> " + quoted_name(b);
        // Both names print alike here, and without the note the line would seem to report no
        // change.
        if (quoted_name(a) == quoted_name(b)) {
            out += " (bytes after its end differ)";
        }
        out += "\n";
    }
    if (a.gravity != b.gravity) {
        out += at + ": gravity " + on_off(a.gravity) + " -> " + on_off(b.gravity);
        // Bytes 1 and 2 are both on; the line then reads "gravity on -> on (byte 1 -> 2)".
        if ((a.gravity != 0) == (b.gravity != 0)) {
            out += " (byte " + std::to_string(a.gravity) + " -> " + std::to_string(b.gravity) + ")";
        }
        out += "\n";
    }
    if (a.infotrons_needed != b.infotrons_needed) {
        out += at + ": infotrons needed " + std::to_string(a.infotrons_needed) + " -> " +
               std::to_string(b.infotrons_needed) + "\n";
    }
    int changed = 0;
    std::string cells;
    for (int i = 0; i < CELL_COUNT; ++i) {
        // The count goes up for each differing cell, but a line is added only up to the limit:
        // with 5 changes and a limit of 2, changed ends at 5 and cells holds two lines.
        if (a.tiles[i] != b.tiles[i] && ++changed <= max_cells) {
            // Cells are stored row by row and coordinates count from 0: index LEVEL_WIDTH + 3 is x
            // 3, y 1.
            cells += at + ", x " + std::to_string(i % LEVEL_WIDTH) + ", y " + std::to_string(i / LEVEL_WIDTH) +
                     ": tile " + named_tile(a.tiles[i]) + " -> " + named_tile(b.tiles[i]) + "\n";
        }
    }
    // The lines were gathered apart because the heading above them needs the final count.
    if (changed > 0) {
        out += at + ": " + plural(changed, "cell changed", "cells changed") +
               (changed > max_cells ? ", the first " + std::to_string(max_cells) + ":\n" : ":\n") + cells;
    }
    for (std::size_t i = 0; i < LEVEL_RECORD_SIZE; ++i) {
        // The other fields are reported above; without the filter they would appear a second time
        // as bytes.
        if (is_carried_byte(i) && bytes_of(a)[i] != bytes_of(b)[i]) {
            out += at + ", byte " + std::to_string(i) + ": " + std::to_string(bytes_of(a)[i]) + " -> " +
                   std::to_string(bytes_of(b)[i]) + "\n";
        }
    }
    return out;
}

void append_from_to(std::string& out, const char* key, int from, int to) {
    append_json_key(out, key);
    out += "{\"from\": " + std::to_string(from) + ", \"to\": " + std::to_string(to) + "}";
}

// The differences of one level as a JSON object; empty when the levels are equal.
std::string level_json(int number, const LevelRecord& a, const LevelRecord& b, int max_cells) {
    // This early return is needed because the keys from "cells" on are written even when their
    // lists are empty, and diff_output takes any nonempty text as a difference.
    if (std::memcmp(&a, &b, sizeof a) == 0) {
        return {};
    }
    std::string out = "{";
    append_json_key(out, "level", true);
    out += std::to_string(number);
    if (std::memcmp(a.name, b.name, LEVEL_NAME_LENGTH) != 0) {
        append_json_key(out, "name");
        out += "{\"from\": ";
        append_json_cp437(out, name_bytes(a), static_cast<std::size_t>(level_name_length(a)));
        out += ", \"to\": ";
        append_json_cp437(out, name_bytes(b), static_cast<std::size_t>(level_name_length(b)));
        out += ", \"from_bytes\": ";
        // The full fields in hex show differences that the name texts, cut at their length,
        // cannot.
        append_json_hex(out, name_bytes(a), LEVEL_NAME_LENGTH);
        out += ", \"to_bytes\": ";
        append_json_hex(out, name_bytes(b), LEVEL_NAME_LENGTH);
        out += "}";
    }
    if (a.gravity != b.gravity) {
        // The raw bytes are given, not on and off, so a change from 1 to 2 needs no extra note.
        append_from_to(out, "gravity_byte", a.gravity, b.gravity);
    }
    if (a.infotrons_needed != b.infotrons_needed) {
        append_from_to(out, "infotrons_needed", a.infotrons_needed, b.infotrons_needed);
    }
    int changed = 0;
    // Marks the tile codes met in the listed cells, so that the names below cover just those, each
    // once.
    bool named[TILE_LOOK_COUNT] = {};
    append_json_key(out, "cells");
    out += '[';
    for (int i = 0; i < CELL_COUNT; ++i) {
        if (a.tiles[i] != b.tiles[i] && ++changed <= max_cells) {
            // The limit lets the first changes through, so a count of 1 is the first entry and
            // takes no comma. An entry is [x, y, old code, new code].
            out += changed == 1 ? "[" : ", [";
            out += std::to_string(i % LEVEL_WIDTH) + ", " + std::to_string(i / LEVEL_WIDTH) + ", " +
                   std::to_string(a.tiles[i]) + ", " + std::to_string(b.tiles[i]) + "]";
            for (const std::uint8_t code : {a.tiles[i], b.tiles[i]}) {
                // Codes without a tile have no name and would index past the array; they appear in
                // the cells but not in tile_names.
                if (code < TILE_LOOK_COUNT) {
                    named[code] = true;
                }
            }
        }
    }
    out += ']';
    // The names of the tile codes in the cells listed, by code.
    append_json_key(out, "tile_names");
    out += '{';
    bool first_name = true;
    for (int code = 0; code < TILE_LOOK_COUNT; ++code) {
        if (named[code]) {
            out += first_name ? "\"" : ", \"";
            out += std::to_string(code) + "\": ";
            append_json_string(out, tile_names[static_cast<std::size_t>(code)]);
            first_name = false;
        }
    }
    out += '}';
    append_json_key(out, "cells_changed");
    out += std::to_string(changed);
    append_json_key(out, "cells_unlisted");
    // With 5 changes and a limit of 3 this gives 2, so a reader can tell that the list was cut.
    out += std::to_string(changed > max_cells ? changed - max_cells : 0);
    append_json_key(out, "carried_bytes");
    out += '[';
    bool first = true;
    for (std::size_t i = 0; i < LEVEL_RECORD_SIZE; ++i) {
        if (is_carried_byte(i) && bytes_of(a)[i] != bytes_of(b)[i]) {
            out += first ? "[" : ", [";
            out += std::to_string(i) + ", " + std::to_string(bytes_of(a)[i]) + ", " + std::to_string(bytes_of(b)[i]) + "]";
            first = false;
        }
    }
    out += "]}";
    return out;
}

}  // namespace

// Walks both files level by level in step, so a level moved to another place shows up as changes
// at both numbers if their contents differ. The limit on cells applies to each level separately.
// The number of differing levels is handed back in differing, which is reset first.
std::string diff_output(const Levels& first, const Levels& second, int max_cells, bool json, int& differing) {
    std::string out = json ? "{\"tool\": \"diff\", \"levels\": [\n" : "";
    differing = 0;
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const LevelRecord& a = first[static_cast<std::size_t>(i)];
        const LevelRecord& b = second[static_cast<std::size_t>(i)];
        // Levels are numbered from 1, the array from 0. An empty result means the level is equal
        // and adds nothing.
        const std::string d = json ? level_json(i + 1, a, b, max_cells) : level_lines(i + 1, a, b, max_cells);
        if (!d.empty()) {
            // The comma goes before each object but the first, with differing still holding the
            // count of those already written. Text results bring their own line ends.
            out += json ? (differing == 0 ? "  " : ",\n  ") + d : d;
            ++differing;
        }
    }
    if (json) {
        // The line break closes the last object's line; with no differences the opening line has
        // already supplied it.
        out += std::string(differing == 0 ? "" : "\n") + "], \"levels_differing\": " + std::to_string(differing) + "}\n";
    } else {
        out += differing == 0 ? std::string("the files hold the same levels\n")
                              : plural(differing, "level differs", "levels differ") + "\n";
    }
    return out;
}

}  // namespace tools

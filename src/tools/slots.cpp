// --copy-level, --move-level and --swap-levels: levels as slots of a file,
// written back as a save writes it (a temporary, flushed, renamed over the
// file; its mode, owner and other names kept).

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>

#include "model/level_slots.h"
#include "platform/host/host.h"
#include "tools/runs.h"
#include "tools/tool_files.h"

namespace tools {
namespace {

std::string shown(const std::string& path) { return platform::shown_path(path); }

// "levels 3-7" or "level 3".
std::string level_range(int first, int last) {
    return first == last ? "level " + std::to_string(first) : "levels " + std::to_string(first) + "-" + std::to_string(last);
}

// The file to be written must be a regular file: not standard input, nor
// a FIFO that reading it first would wait on.
bool writable_name(const std::string& path) {
    if (is_standard_input(path)) {
        fail_file("-", "a levels file to write must be a file");
        return false;
    }
    struct stat st {};
    // stat does not open the file, so it cannot wait on a FIFO. A name that stat cannot find
    // passes, as does a directory; both go on to the read that follows in the callers.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        fail_file(path, std::string("not a regular file: ") + platform::file_kind_text(st.st_mode) + ", left as it is");
        return false;
    }
    return true;
}

bool save_levels(const std::string& path, const Levels& levels) {
    std::string reason;
    // The file is the array of records byte for byte, so the layout of LevelRecord is the file's
    // format.
    if (!platform::save_whole_file(path, levels.data(), levels.size() * sizeof(LevelRecord), reason)) {
        fail_file(path, "cannot write: " + reason);
        return false;
    }
    return true;
}

// The arguments are the source file, its level, the target file and the slot there. The target
// alone is written, so the source may be standard input.
int copy_level(const Arguments& args) {
    const std::string& from_path = args.positional[0];
    const std::string& into_path = args.positional[2];
    int from = 0;
    int into = 0;
    if (!parse_level(args.positional[1], from) || !parse_level(args.positional[3], into) || !writable_name(into_path)) {
        return 2;
    }
    Levels source;
    Levels target;
    // The two files are read into separate arrays, so copying within one file works as well: both
    // then hold the same levels.
    if (!read_levels(from_path, source) || !read_levels(into_path, target)) {
        return 2;
    }
    LevelRecord& slot = target[static_cast<std::size_t>(into - 1)];
    const LevelRecord& level = source[static_cast<std::size_t>(from - 1)];
    const std::string what = "level " + std::to_string(from) + " of " + (is_standard_input(from_path) ? "standard input" : shown(from_path));
    // Compares the whole record, name and settings included, and not just the map. An identical
    // level ends in success with the file untouched.
    if (std::memcmp(&slot, &level, sizeof slot) == 0) {
        return write_output(what + " is level " + std::to_string(into) + " of " + shown(into_path) +
                            " already; nothing written\n") ? 0 : 2;
    }
    slot = level;
    if (!save_levels(into_path, target)) {
        return 2;
    }
    // Printed after the save, so the message never announces a copy that failed. If printing fails
    // the exit code is 2, although the file has been written.
    return write_output(what + " copied to level " + std::to_string(into) + " of " + shown(into_path) + "\n") ? 0 : 2;
}

int move_or_swap(const Arguments& args, bool swap) {
    const std::string& path = args.positional[0];
    int n = 0;
    int m = 0;
    if (!parse_level(args.positional[1], n) || !parse_level(args.positional[2], m) || !writable_name(path)) {
        return 2;
    }
    Levels levels;
    if (!read_levels(path, levels)) {
        return 2;
    }
    const std::string in = " in " + shown(path);
    const std::string ns = std::to_string(n);
    const std::string ms = std::to_string(m);
    // Tested after the read, so a file that cannot be read is an error even when there is nothing
    // to move.
    if (n == m) {
        return write_output("level " + ns + " stays where it is" + in + "; nothing written\n") ? 0 : 2;
    }
    std::array<LevelRecord*, LEVEL_COUNT> slots{};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The change is made through these pointers and has to reach the records themselves, since
        // save_levels writes the levels array and not the order of the pointers.
        slots[i] = &levels[i];
    }
    // Slots count from 0 here, levels from 1: moving level 3 to 7 is passed as 2 and 6. Both fit
    // 16 bits easily.
    apply_slot_change({swap ? SLOT_SWAP : SLOT_MOVE, static_cast<std::int16_t>(n - 1), static_cast<std::int16_t>(m - 1)},
                      slots.data(), nullptr);
    std::string done;
    if (swap) {
        done = "levels " + ns + " and " + ms + " swapped" + in + "\n";
    } else if (n < m) {
        // Moving 3 to 7 closes the hole at 3, so levels 4-7 go up by one. Moving 7 to 3 opens a
        // place at 3, so levels 3-6 go down by one. Between neighbours the range is a single
        // level.
        done = "level " + ns + " moved to " + ms + in + "; " + level_range(n + 1, m) + " moved up by one\n";
    } else {
        done = "level " + ns + " moved to " + ms + in + "; " + level_range(m, n - 1) + " moved down by one\n";
    }
    if (!save_levels(path, levels)) {
        return 2;
    }
    return write_output(done) ? 0 : 2;
}

}  // namespace

int run_slot_tool(const Arguments& args) {
    switch (args.tool) {
    case Tool::COPY_LEVEL: return copy_level(args);
    case Tool::MOVE_LEVEL: return move_or_swap(args, false);
    case Tool::SWAP_LEVELS: return move_or_swap(args, true);
    // Reached when the arguments name a tool that does not work on slots.
    default: return fail("no slot tool named");
    }
}

}  // namespace tools

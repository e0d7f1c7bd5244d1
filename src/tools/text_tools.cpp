// --list, --check and --diff: levels files in, their outputs on standard
// output.

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "tools/outputs.h"
#include "tools/runs.h"
#include "tools/tool_files.h"

namespace tools {

int run_list(const Arguments& args) {
    Levels levels;
    if (!read_levels(args.positional[0], levels)) {
        return 2;
    }
    // The code is 0 even when the listing shows problems in the levels. Only a file that cannot be
    // read or output that cannot be written gives 2.
    return write_output(list_output(levels, args.has(OPT_JSON))) ? 0 : 2;
}

int run_check(const Arguments& args) {
    // The levels named, each once, in the order first named.
    std::vector<int> chosen;
    // Indexed by the level number itself, hence the extra slot. The arguments 5 3 5 leave 5, 3 in
    // chosen.
    bool named[LEVEL_COUNT + 1] = {};
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        int n = 0;
        if (!parse_level(args.positional[i], n)) {
            return 2;
        }
        if (!named[n]) {
            named[n] = true;
            chosen.push_back(n);
        }
    }
    Levels levels;
    if (!read_levels(args.positional[0], levels)) {
        return 2;
    }
    if (chosen.empty()) {
        for (int n = 1; n <= LEVEL_COUNT; ++n) {
            chosen.push_back(n);
        }
    }
    int problems = 0;
    // A failed write returns 2 before the problems are looked at, so it wins over the 1 for
    // problems found.
    if (!write_output(check_output(levels, chosen, args.has(OPT_JSON), problems))) {
        return 2;
    }
    return problems == 0 ? 0 : 1;
}

int run_diff(const Arguments& args) {
    int max_cells = CELL_COUNT;
    if (args.has(OPT_MAX) && !parse_number(args.max, 0, CELL_COUNT, max_cells)) {
        return fail("--max " + platform::shown_path(args.max) + ": not a count of cells (0-" +
                    std::to_string(CELL_COUNT) + ")");
    }
    // Standard input can be read to its end only once, so a second read would find nothing left.
    // The names - and /dev/stdin count as the same here.
    if (is_standard_input(args.positional[0]) && is_standard_input(args.positional[1])) {
        return fail("standard input named twice");
    }
    Levels first;
    Levels second;
    // The second file is not opened when the first fails, so only one message is shown.
    if (!read_levels(args.positional[0], first) || !read_levels(args.positional[1], second)) {
        return 2;
    }
    int differing = 0;
    if (!write_output(diff_output(first, second, max_cells, args.has(OPT_JSON), differing))) {
        return 2;
    }
    return differing == 0 ? 0 : 1;
}

}  // namespace tools

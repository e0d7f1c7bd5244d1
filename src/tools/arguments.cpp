/*
 * Turns the command line into an Arguments record and checks it against constant tables of tools
 * and options. Parsing first sorts each word into tool, option or positional word, and only then
 * tests the options and word count against the named tool's row, so the tool may stand anywhere on
 * the line. Option values are stored as text and not examined here; parse_number and parse_level
 * convert such texts. Errors are printed at once and reported to the caller as false.
 */
#include "tools/arguments.h"

#include <array>
#include <cstdio>

#include "model/level_store.h"
#include "platform/host/host.h"

namespace tools {
namespace {

// What each tool takes: its options and how many other words.
struct ToolRow {
    Tool tool;
    const char* name;
    std::uint16_t options;
    // Both bounds are inclusive.
    std::uint16_t least, most;  // words besides the options
    const char* takes;         // for the message when they do not fit
};

constexpr std::uint16_t PICTURE_OPTIONS = OPT_OUTPUT | OPT_SCALE | OPT_CELL | OPT_TITLE | OPT_SHEET | OPT_LOOKS;

// Tool::NONE has no row, which is how parse_arguments notices that no tool was named. The 0xFFFF
// of --check stands for no practical limit on level numbers.
constexpr std::array tool_rows{
    ToolRow{Tool::LIST, "--list", OPT_JSON, 1, 1, "one FILE and --json"},
    ToolRow{Tool::CHECK, "--check", OPT_JSON, 1, 0xFFFF, "a FILE, level numbers and --json"},
    ToolRow{Tool::RENDER, "--render", PICTURE_OPTIONS, 2, 2, "a LEVEL or all and a FILE"},
    ToolRow{Tool::DIFF, "--diff", OPT_JSON | OPT_MAX, 2, 2, "two FILEs, --max N and --json"},
    ToolRow{Tool::COPY_LEVEL, "--copy-level", 0, 4, 4, "FROM N INTO M"},
    ToolRow{Tool::MOVE_LEVEL, "--move-level", 0, 3, 3, "FILE N M"},
    ToolRow{Tool::SWAP_LEVELS, "--swap-levels", 0, 3, 3, "FILE N M"},
};

// Options with a value, and where the value goes.
struct ValueOption {
    const char* name;
    OptionBit bit;
    // A pointer to member, so one loop can store the value of whichever option matched.
    std::string Arguments::*value;
};
constexpr std::array value_options{
    ValueOption{"--output", OPT_OUTPUT, &Arguments::output}, ValueOption{"--scale", OPT_SCALE, &Arguments::scale},
    ValueOption{"--cell", OPT_CELL, &Arguments::cell},       ValueOption{"--sheet", OPT_SHEET, &Arguments::sheet},
    ValueOption{"--looks", OPT_LOOKS, &Arguments::looks},    ValueOption{"--max", OPT_MAX, &Arguments::max},
};

struct FlagOption {
    const char* name;
    OptionBit bit;
};
constexpr std::array flag_options{FlagOption{"--json", OPT_JSON}, FlagOption{"--title", OPT_TITLE}};

const ToolRow* row_of(Tool tool) {
    for (const ToolRow& r : tool_rows) {
        if (r.tool == tool) {
            return &r;
        }
    }
    return nullptr;
}

// Expects a single bit, since it is compared for equality with each option's bit.
const char* name_of(std::uint16_t bit) {
    for (const ValueOption& o : value_options) {
        if (o.bit == bit) return o.name;
    }
    for (const FlagOption& o : flag_options) {
        if (o.bit == bit) return o.name;
    }
    return "?";
}

}  // namespace

Tool tool_of(std::string_view arg) {
    for (const ToolRow& r : tool_rows) {
        if (arg == r.name) {
            return r.tool;
        }
    }
    return Tool::NONE;
}

bool is_tool_option(std::string_view arg) {
    if (tool_of(arg) != Tool::NONE) {
        return true;
    }
    for (const ValueOption& o : value_options) {
        const std::string_view name = o.name;
        // The character after the name must be '=': "--scale=2" matches, "--scales" does not. Flag
        // options below match only without a value.
        if (arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')) {
            return true;
        }
    }
    for (const FlagOption& o : flag_options) {
        if (arg == o.name) return true;
    }
    return false;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "krontvix: %s\n", message.c_str());
    return 2;
}

int fail_file(const std::string& path, const std::string& reason) {
    return fail((path == "-" ? std::string("standard input") : platform::shown_path(path)) + ": " + reason);
}

void warn_file(const std::string& path, const std::string& reason) { fail_file(path, reason); }

bool parse_arguments(int argc, char** argv, Arguments& args) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A lone "-" is a positional word, as is an empty one; fail_file shows "-" as standard
        // input. After "--" even words with a leading dash land here.
        if (options_ended || a.size() < 2 || a[0] != '-') {
            args.positional.emplace_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        if (const Tool t = tool_of(a); t != Tool::NONE) {
            // Naming the same tool twice is refused too.
            if (args.tool != Tool::NONE) {
                fail(args.tool_name + " and " + std::string(a) + " cannot be used together");
                return false;
            }
            args.tool = t;
            args.tool_name = a;
            continue;
        }
        bool known = false;
        for (const FlagOption& o : flag_options) {
            if (a == o.name) {
                args.given |= o.bit;
                known = true;
            }
        }
        for (const ValueOption& o : value_options) {
            const std::string_view name = o.name;
            if (a == name) {
                if (i + 1 >= argc) {
                    fail(std::string(name) + " needs a value");
                    return false;
                }
                // The next word is taken as the value whatever it looks like, and the index moves
                // past it: "--max --json" stores "--json" in max. A repeated option keeps its last
                // value.
                args.*o.value = argv[++i];
            } else if (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '=') {
                // The value may be empty, as in "--scale="; the bit in given still tells that from
                // an option left out.
                args.*o.value = a.substr(name.size() + 1);
            } else {
                continue;
            }
            args.given |= o.bit;
            known = true;
        }
        if (!known) {
            fail("unknown option " + platform::shown_path(a) + " (see krontvix --help)");
            return false;
        }
    }
    const ToolRow* row = row_of(args.tool);
    if (row == nullptr) {
        fail("no tool named (see krontvix --help)");
        return false;
    }
    // Visits each option bit from 1 up to OPT_MAX, which therefore has to remain the highest; an
    // option added above it would escape this check.
    for (std::uint16_t bit = 1; bit != 0 && bit <= OPT_MAX; bit = static_cast<std::uint16_t>(bit << 1)) {
        if (args.has(bit) && (row->options & bit) == 0) {
            fail(std::string(row->name) + " does not take " + name_of(bit) + " (see krontvix --help)");
            return false;
        }
    }
    if (args.positional.size() < row->least || args.positional.size() > row->most) {
        fail(std::string(row->name) + " takes " + row->takes + " (see krontvix --help)");
        return false;
    }
    return true;
}

bool parse_number(const std::string& text, int low, int high, int& value) {
    // Four digits at most keep v within 9999, so the sum cannot overflow. Leading zeros count:
    // "0012" gives 12, "00012" is refused.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    int v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) {
        return false;
    }
    // Written only on success; after a failure the caller's variable is unchanged.
    value = v;
    return true;
}

bool parse_level(const std::string& text, int& number) {
    if (!parse_number(text, 1, LEVEL_COUNT, number)) {
        fail("level " + platform::shown_path(text) + ": not a level number (1-111)");
        return false;
    }
    return true;
}

}  // namespace tools

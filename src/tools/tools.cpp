/*
 * Decides from the command line whether a levels tool is wanted, and runs it. The first pass only
 * looks for a tool's name and leaves the arguments unchecked; the full parse happens when the tool
 * is run, and fails with exit code 2. The parsed arguments then go to one run function, whose
 * result becomes the exit code.
 */
#include "tools/tools.h"

#include <string_view>

#include "platform/host/host.h"
#include "tools/arguments.h"
#include "tools/runs.h"

namespace tools {

// The level numbers in this text (1-111, 001.png to 111.png) are written out and do not follow
// LEVEL_COUNT.
const char* const level_tools_usage =
    "Levels files from a shell, without the screen (exit 0; 1 when problems or\n"
    "differences are found; 2 for bad usage or a file that cannot be read or\n"
    "written).  A FILE of - reads standard input; an OUT of - writes standard\n"
    "output.  JSON: see krontvix(1) for its schema.\n"
    "  krontvix --list FILE [--json]\n"
    "      one line for each level: name, gravity, infotrons needed and on the\n"
    "      map, problems\n"
    "  krontvix --check FILE [LEVEL...] [--json]\n"
    "      the problems of every level, or of the levels named (1-111)\n"
    "  krontvix --render LEVEL|all FILE --output OUT [--cell 8x16|16x16] [--title]\n"
    "                    [--scale N] [--looks FILE]\n"
    "      a level as a PNG picture; --cell 16x16 in square cells as the game\n"
    "      shows it; --title with its number and name above; --scale N (1-8);\n"
    "      all: every level into the directory OUT, as 001.png to 111.png\n"
    "  krontvix --render all FILE --sheet OUT [--cell 8x16|16x16] [--scale N]\n"
    "      every level on one contact sheet, with their numbers and names\n"
    "  krontvix --diff FILE1 FILE2 [--max N] [--json]\n"
    "      what differs between the levels of two files (--max: cells listed\n"
    "      for each level)\n"
    "  krontvix --copy-level FROM N INTO M\n"
    "      level N of the file FROM becomes level M of the file INTO\n"
    "  krontvix --move-level FILE N M\n"
    "      level N moves to slot M, the levels between shift by one\n"
    "  krontvix --swap-levels FILE N M\n"
    "      levels N and M change places\n";

bool is_level_tool_option(const char* arg) { return is_tool_option(arg); }

bool wants_level_tool(int argc, char** argv) {
    bool tool = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Whatever follows -- is not an option, so a tool's name there does not count.
        if (a == "--") {
            break;
        }
        // Help and the version win over any tool, as they do over the editor.
        if (a == "--help" || a == "-h" || a == "--version" || a == "-V" || a == "--recover") {
            return false;
        }
        // The scan goes on after a tool is found, because a later argument can still overrule it:
        // --list FILE --help returns false.
        tool = tool || tool_of(a) != Tool::NONE;
    }
    return tool;
}

int run_level_tool(int argc, char** argv) {
    Arguments args;
    if (!parse_arguments(argc, argv, args)) {
        return 2;
    }
    if (args.tool == Tool::RENDER) {
        // Called before run_render starts any work, and given the untouched argv rather than the
        // parsed arguments.
        platform::host::run_in_full_program(argv);  // the PNG encoder is a shared library
    }
    switch (args.tool) {
    case Tool::LIST: return run_list(args);
    case Tool::CHECK: return run_check(args);
    case Tool::RENDER: return run_render(args);
    case Tool::DIFF: return run_diff(args);
    // The three slot tools share one function; args.tool still tells it which was asked for.
    case Tool::COPY_LEVEL:
    case Tool::MOVE_LEVEL:
    case Tool::SWAP_LEVELS: return run_slot_tool(args);
    case Tool::NONE: break;
    }
    // Reached when the arguments parse but leave the tool at NONE.
    return fail("no tool named");
}

}  // namespace tools

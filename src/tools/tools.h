// Tools for levels files without the screen: a listing, the checks, pictures
// of levels as PNG files, a comparison of two files, and levels copied,
// moved and swapped between slots.  Results go to standard output, errors
// to standard error; the exit code is 0, 1 when problems or differences
// were found, 2 for bad usage or a file that cannot be read or written.
#pragma once

namespace tools {

// The tools' part of the program's --help.
extern const char* const level_tools_usage;

// True when the arguments name one of the tools (--list, --check, --render,
// --diff, --copy-level, --move-level, --swap-levels) and ask for neither
// the help, the version nor a recovery copy.
bool wants_level_tool(int argc, char** argv);

// An option of the tools (--list, --json, --output, ...).
bool is_level_tool_option(const char* arg);

// Runs the tool the arguments name; returns the exit code.
int run_level_tool(int argc, char** argv);

}  // namespace tools

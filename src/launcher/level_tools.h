// Tools for levels files without the screen: a listing, the checks, pictures
// of levels as PNG files and a comparison of two files.  Results go to
// standard output, errors to standard error; the exit code is 0, 1 when
// problems or differences were found, 2 for bad usage or an unreadable file.
#pragma once

namespace launcher {

// The tools' part of the program's --help.
extern const char* const level_tools_usage;

// True when the arguments name one of the tools (--list, --check, --render,
// --diff) and ask for neither the help, the version nor a recovery copy
// (whose listing is --recover --list).
bool wants_level_tool(int argc, char** argv);

// An option of the tools (--list, --json, --output, ...).
bool is_level_tool_option(const char* arg);

// Runs the tool the arguments name; returns the exit code.
int run_level_tool(int argc, char** argv);

}  // namespace launcher

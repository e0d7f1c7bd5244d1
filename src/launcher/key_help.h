// The keys and mouse buttons of the editing screen as --help lists them.
#pragma once

#include <string>

namespace launcher {

// "Keys:" with the mouse buttons and every row of the command key table,
// then the rows of keyboard drawing mode; rows that do the same thing share
// a line.
std::string key_help();

}  // namespace launcher

// The text outputs of the listing, the checks and the comparison, from
// levels in memory: lines for people, or JSON as the manual page's schema
// says.  No byte of a level reaches them as a control byte.
#pragma once

#include <string>
#include <vector>

#include "tools/texts.h"

namespace tools {

// Cells of a level, the most a comparison lists for one.
constexpr int CELL_COUNT = LEVEL_WIDTH * LEVEL_HEIGHT;

// Every level: a header and a line each, or JSON.
std::string list_output(const Levels& levels, bool json);
// The problems of the chosen levels (numbers 1-111) and a summary;
// `problems` gets how many were found.
std::string check_output(const Levels& levels, const std::vector<int>& chosen, bool json, int& problems);
// What differs between the levels of two files, at most max_cells cells a
// level; `differing` gets how many levels differ.
std::string diff_output(const Levels& first, const Levels& second, int max_cells, bool json, int& differing);

}  // namespace tools

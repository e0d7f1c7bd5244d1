// The tools, one function each, on checked arguments; each returns the
// process's exit code.
#pragma once

#include "tools/arguments.h"

namespace tools {

int run_list(const Arguments& args);
int run_check(const Arguments& args);
int run_render(const Arguments& args);
int run_diff(const Arguments& args);
int run_slot_tool(const Arguments& args);

}  // namespace tools

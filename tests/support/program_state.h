// The logic's globals put back as a new process has them, for whatever runs
// the program more than once in one process (tests, fuzz targets, benchmarks).
#pragma once

namespace test {

// Everything but the level buffers and their load flags, which each caller
// keeps or releases in its own way.
void reset_logic_globals();

}  // namespace test

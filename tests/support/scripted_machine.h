// The editor's logic on the headless backend, as the tests, the fuzz targets
// and the benchmarks run it: a fresh backend installed as the platform, no
// file faults planned, no data directory (only the current directory's
// files count), an empty state directory of its own for recovery copies,
// the logic's globals as a new process has them and the fixed records
// filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/scratch_dir.h"

// The keys by the keyboard's names: SCAN_* make codes, CH_* characters.
using enum platform::Scan;
using enum platform::Ch;

namespace test {

using platform::headless::HeadlessBackend;

class ScriptedMachine {
public:
    enum class Levels {
        NONE,       // as a new process: no level buffers (released if there were)
        ALLOCATED,  // all 111 buffers there, kept from before or allocated, load flags 1
    };
    // The state directory is made under `scratch_base` (TMPDIR or /tmp when
    // empty).
    explicit ScriptedMachine(Levels levels = Levels::NONE, const std::string& scratch_base = "");
    // Closes every file, plans no faults, takes the backend and the state
    // directory away; with Levels::NONE releases the level buffers.
    ~ScriptedMachine();
    ScriptedMachine(const ScriptedMachine&) = delete;
    ScriptedMachine& operator=(const ScriptedMachine&) = delete;

private:
    Levels levels_;
    ScratchDir state_;

public:
    HeadlessBackend backend;
    // The user's state directory of this machine's runs, empty at the start.
    const std::string state_dir;

    enum class Outcome { RETURNED, ENDED, SCRIPT_SPENT };
    struct Run {
        Outcome outcome = Outcome::RETURNED;
        int exit_code = 0;  // when ENDED
    };
    // Runs a logic routine until it returns, ends the program or waits for
    // input after the script is spent.
    Run run(const std::function<void()>& routine);
    // Runs the program from its entry, as a new process would (no level
    // buffers, globals at their start): its exit code, or -1 when the
    // script is spent.
    int run_program(const std::vector<std::string>& args = {});

    // Allocates the 111 level buffers, zeroed, all load flags 1.
    void make_levels();

    // The working copy's clock: it stands still (no working copy is ever
    // due) until a test moves it on.
    static void advance_clock(std::int64_t ms);

    std::uint8_t ch(int col, int row) const;
    std::uint8_t attr(int col, int row) const;
    std::string text(int row, int first = 1, int last = 80) const;
    // True when a frame from frame `from` on showed the text on one row.
    bool shown(const std::string& text, std::size_t from = 0) const;
};

// Puts the logic's globals back as a new process has them, with no level
// buffers.
void reset_program_state();

}  // namespace test

// The working copy's write: the time it takes to keep all 111 levels in the
// state directory, flushed to the disk as a crash-safe write does, and the
// bytes it writes.  Its effect on an idle editor is measured by the terminal
// benchmark (README, "Benchmarks").

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/platform.h"
#include "platform/wake.h"
#include "support/scratch_dir.h"

namespace {

constexpr std::size_t LEVELS_BYTES = 111 * 1536;
std::vector<std::uint8_t> levels(LEVELS_BYTES, 6);
std::int64_t clock_ms = 0;

bool source(const void*& data, std::size_t& size, const char*& name) {
    data = levels.data();
    size = levels.size();
    name = "LEVELS.DAT";
    return true;
}

void WorkingCopyWrite(benchmark::State& state) {
    const test::ScratchDir dir(test::ScratchDir::ENTER, "", "b");
    platform::set_state_directory((dir.path() + "/state").c_str());
    platform::set_working_copy_clock([] { return clock_ms; });
    platform::set_working_copy_source(source);
    platform::reset_working_copy();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        levels[static_cast<std::size_t>(clock_ms) % LEVELS_BYTES] ^= 1;
        platform::note_levels_changed();
        clock_ms += 6000;  // paused, and the last write long ago
        platform::keep_working_copy_when_due();
        bytes += LEVELS_BYTES;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["bytes_a_write"] = static_cast<double>(LEVELS_BYTES);
    if (platform::working_copy_path().empty()) {
        state.SkipWithError("no working copy was written");
    }
    platform::set_working_copy_source(nullptr);
    platform::set_working_copy_clock(nullptr);
    platform::reset_working_copy();
    platform::set_state_directory("");
}
BENCHMARK(WorkingCopyWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

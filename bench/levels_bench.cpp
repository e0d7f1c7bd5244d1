// Load and save of a levels file, and the editor's start to its first frame,
// on the headless machine with real files in a scratch directory.

#include <benchmark/benchmark.h>

#include <cstring>

#include "model/level_store.h"
#include "model/map_view.h"
#include "files/levels_file.h"
#include "platform/platform.h"

#include "support/samples.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"
#include "support/scripted_machine.h"
#include "model/model_state.h"

namespace {

using BenchMachine = test::ScriptedMachine;

void BM_LoadLevels(benchmark::State& state) {
    test::ScratchDir dir;
    BenchMachine machine;
    machine.make_levels();
    dir.write("LEVELS.DAT", test::sample_levels_file());
    for (auto _ : state) {
        load_levels("LEVELS.DAT");
        benchmark::DoNotOptimize(level_store.levels[110]->infotrons_needed);
    }
}
BENCHMARK(BM_LoadLevels)->Unit(benchmark::kMicrosecond);

void BM_SaveLevelsNewFile(benchmark::State& state) {
    test::ScratchDir dir;
    BenchMachine machine;
    machine.make_levels();
    for (auto _ : state) {
        save_levels("NEW.DAT");
        state.PauseTiming();
        std::remove(dir.file("NEW.DAT").c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveLevelsNewFile)->Unit(benchmark::kMicrosecond);

void BM_SaveLevelsOverwrite(benchmark::State& state) {
    test::ScratchDir dir;
    BenchMachine machine;
    machine.make_levels();
    dir.write("LEVELS.DAT", test::sample_levels_file());
    for (auto _ : state) {
        machine.backend.key(platform::pc_key(SCAN_Y));  // answers the overwrite question
        save_levels("LEVELS.DAT");
    }
}
BENCHMARK(BM_SaveLevelsOverwrite)->Unit(benchmark::kMicrosecond);

void BM_DrawMap(benchmark::State& state) {
    BenchMachine machine;
    machine.make_levels();
    for (auto _ : state) {
        draw_map();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawMap)->Unit(benchmark::kMicrosecond);

// From the program's entry to its first full editing frame (the run ends at
// the first wait for a key).
void BM_StartToFirstFrame(benchmark::State& state) {
    test::ScratchDir dir;
    dir.write(platform::PROGRAM_FONT_FILE, std::vector<std::uint8_t>(4096, 0));
    dir.write("LEVELS.DAT", test::sample_levels_file());
    for (auto _ : state) {
        BenchMachine machine;
        machine.backend.key(platform::keys::ESCAPE);
        benchmark::DoNotOptimize(machine.run_program());
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

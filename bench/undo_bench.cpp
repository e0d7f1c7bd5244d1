// Undo and redo of a whole-map fill, and what 10,000 single-cell strokes
// cost the history, on the headless machine.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>

#include "model/level_store.h"
#include "model/map_view.h"
#include "commands/commands.h"
#include "model/undo.h"
#include "support/samples.h"
#include "support/scripted_machine.h"
#include "model/model_state.h"

namespace {

using BenchMachine = test::ScriptedMachine;

void BM_UndoWholeMapFill(benchmark::State& state) {
    BenchMachine machine;
    machine.make_levels();
    fill_map(1);
    for (auto _ : state) {
        undo_step();
        state.PauseTiming();
        redo_step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoWholeMapFill)->Unit(benchmark::kMicrosecond);

void BM_RedoWholeMapFill(benchmark::State& state) {
    BenchMachine machine;
    machine.make_levels();
    fill_map(1);
    for (auto _ : state) {
        state.PauseTiming();
        undo_step();
        state.ResumeTiming();
        redo_step();
    }
}
BENCHMARK(BM_RedoWholeMapFill)->Unit(benchmark::kMicrosecond);

// The history's own count and the heap that malloc hands out for it.
void BM_TenThousandSingleCellStrokes(benchmark::State& state) {
    BenchMachine machine;
    machine.make_levels();
    constexpr int STROKES = 10000;
    std::size_t heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_undo_history();
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        for (int i = 0; i < STROKES; ++i) {
            begin_undo_step();
            change_cell(static_cast<std::int16_t>(1 + i % 58), static_cast<std::int16_t>(1 + (i / 58) % 22),
                        static_cast<std::uint8_t>(1 + i % 39));
            end_undo_step();
        }
        heap = mallinfo2().uordblks - before;
    }
    state.counters["history_bytes"] = static_cast<double>(undo_history_bytes());
    state.counters["heap_bytes"] = static_cast<double>(heap);
    state.counters["heap_bytes_per_stroke"] = static_cast<double>(heap) / STROKES;
}
BENCHMARK(BM_TenThousandSingleCellStrokes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

namespace {

// Alt+L's move of level 1 to slot 111: every level shifts by one, and the
// step keeps what changed in each, as bytes or as whole records.  Arg 0:
// seven levels drawn and the rest empty, as in the sample file; arg 1: all
// 111 drawn and each unlike its neighbours, the worst case.
void BM_MoveLevelOneToSlot111(benchmark::State& state) {
    BenchMachine machine;
    machine.make_levels();
    const test::Bytes sample = test::sample_levels_file();
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        if (state.range(0) == 1 || i < 7) {
            auto* bytes = reinterpret_cast<std::uint8_t*>(level_store.levels[static_cast<std::size_t>(i)]);
            std::copy_n(sample.begin() + i * static_cast<int>(LEVEL_RECORD_SIZE), LEVEL_RECORD_SIZE, bytes);
        }
    }
    std::size_t step_bytes = 0;
    for (auto _ : state) {
        clear_undo_history();
        move_level_slot(0, LEVEL_COUNT - 1);
        step_bytes = undo_history_bytes();
        state.PauseTiming();
        undo_step();  // the levels as they were, for the next pass
        state.ResumeTiming();
    }
    state.counters["undo_bytes"] = static_cast<double>(step_bytes);
}
BENCHMARK(BM_MoveLevelOneToSlot111)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Undo and redo of a whole-map fill, and what single-cell strokes cost the
// history and the heap, on the headless machine.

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

// Strokes of one cell, each a change (the cell gets a tile it does not
// hold), from an empty history: what the history counts and what the heap
// really gives up for it (mallinfo2's bytes in use), after the last stroke
// and at their peak, and per step kept.  From about 700,000 strokes on the
// history is at its bound and drops its oldest steps: the peak must stay
// within 1.05 times the bound.
void BM_DistinctSingleCellStrokes(benchmark::State& state) {
    BenchMachine machine;
    const auto strokes = static_cast<int>(state.range(0));
    std::size_t heap = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_undo_history();
        machine.make_levels();
        const std::size_t before = mallinfo2().uordblks;
        peak = 0;
        state.ResumeTiming();
        for (int i = 0; i < strokes; ++i) {
            const int cell = i % (58 * 22);
            const auto x = static_cast<std::int16_t>(1 + cell % 58);
            const auto y = static_cast<std::int16_t>(1 + cell / 58);
            const std::uint8_t old_tile =
                level_store.levels[static_cast<std::size_t>(level_store.current_level)]->tiles[y * LEVEL_WIDTH + x];
            begin_undo_step();
            change_cell(x, y, static_cast<std::uint8_t>(old_tile % 39 + 1));
            end_undo_step();
            peak = std::max(peak, mallinfo2().uordblks - before);
        }
        heap = mallinfo2().uordblks - before;
    }
    const std::size_t steps = undo_history_steps();
    state.counters["steps_kept"] = static_cast<double>(steps);
    state.counters["history_bytes"] = static_cast<double>(undo_history_bytes());
    state.counters["heap_bytes"] = static_cast<double>(heap);
    state.counters["heap_bytes_per_step"] = steps == 0 ? 0.0 : static_cast<double>(heap) / static_cast<double>(steps);
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["peak_over_bound"] = static_cast<double>(peak) / static_cast<double>(UNDO_HISTORY_LIMIT);
}
BENCHMARK(BM_DistinctSingleCellStrokes)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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

// The block tools: a flood fill of the whole interior of a level, from the
// key to the map drawn again.

#include <benchmark/benchmark.h>

#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "screen/input.h"
#include "support/scripted_machine.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

using BlockBenchMachine = test::ScriptedMachine;

void BM_FloodFillWholeInterior(benchmark::State& state) {
    BlockBenchMachine machine;
    machine.make_levels();
    tile_looks = builtin_tile_looks;
    input_state.edit_cursor_col = 30;
    input_state.edit_cursor_row = 11;
    // Every pass turns all 1276 cells from one item into the other.
    std::int16_t item = 0;
    for (auto _ : state) {
        item = static_cast<std::int16_t>(item == 0 ? 4 : 0);
        selected_item = item;
        flood_fill();
        benchmark::ClobberMemory();
    }
    if (current_record().tiles[LEVEL_WIDTH + 1] != palette_order[static_cast<std::size_t>(item)]) {
        state.SkipWithError("the fill did not reach the corner");
    }
}
BENCHMARK(BM_FloodFillWholeInterior)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A stroke of 10,000 cells through the line filler, as a drag paints it: a
// zigzag across the map between reports 40 cells apart.
void BM_StrokeOfTenThousandCells(benchmark::State& state) {
    BlockBenchMachine machine;
    machine.make_levels();
    int cells = 0;
    for (auto _ : state) {
        cells = 0;
        int x = 1;
        int y = 1;
        begin_undo_step();  // one stroke, one step
        while (cells < 10000) {
            const int to_x = x == 1 ? 41 : 1;
            const int to_y = y % MAP_ROWS + 1;
            for_each_line_cell(
                x, y, to_x, to_y,
                [](int cx, int cy, void* count) {
                    change_cell(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy), 4);
                    ++*static_cast<int*>(count);
                },
                &cells);
            x = to_x;
            y = to_y;
        }
        end_undo_step();
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_StrokeOfTenThousandCells)->Unit(benchmark::kMicrosecond);

}  // namespace

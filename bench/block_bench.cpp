// The block tools: a flood fill of the whole interior of a level, from the
// key to the map drawn again.

#include <benchmark/benchmark.h>

#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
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

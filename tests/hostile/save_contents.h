// The two levels files the save victim writes in turn.  Their borders are
// already tile 6, so a save writes them unchanged; every level of the two
// differs, so any mix of them is neither.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/level_store.h"
#include "model/model_state.h"

namespace save_contents {

inline std::vector<std::uint8_t> version(long which) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        auto* level = reinterpret_cast<LevelRecord*>(bytes.data() + i * 1536);
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                const bool border = x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1;
                level->tiles[y * LEVEL_WIDTH + x] =
                    static_cast<std::uint8_t>(border ? 6 : (which == 0 ? 1 : 2) + (x * y + i) % 3);
            }
        }
        std::snprintf(level->name, sizeof level->name, "%s %d", which == 0 ? "OLD" : "NEW", i);
        level->infotrons_needed = static_cast<std::uint8_t>(which == 0 ? i : 200 - i);
    }
    return bytes;
}

}  // namespace save_contents

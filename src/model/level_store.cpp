#include "model/level_store.h"

#include "model/undo.h"

LevelStore level_store;

LevelRecord& current_record() { return *level_store.levels[static_cast<std::size_t>(level_store.current_level)]; }

bool loading_all_levels() {
    for (const std::int16_t flag : level_store.load_flags) {
        if (flag == 0) {
            return false;
        }
    }
    return true;
}

void toggle_gravity() {
    change_level_byte(offsetof(LevelRecord, gravity), static_cast<std::uint8_t>(1 - current_record().gravity));
}

bool is_border_cell(std::size_t offset) {
    if (offset >= sizeof(LevelRecord::tiles)) {
        return false;
    }
    const std::size_t x = offset % LEVEL_WIDTH;
    const std::size_t y = offset / LEVEL_WIDTH;
    return x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1;
}

void apply_border_ring(LevelRecord& level) {
    for (std::size_t offset = 0; offset < sizeof level.tiles; ++offset) {
        if (is_border_cell(offset)) {
            level.tiles[offset] = BORDER_TILE;
        }
    }
}

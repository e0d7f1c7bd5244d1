/*
 * Finds the level being edited and answers small questions about records and load flags; edits
 * made here either go through the undo history or set the outer ring directly.
 */
#include "model/level_store.h"

#include "model/undo.h"
#include "model/model_state.h"


LevelRecord& current_record() { return *level_store.levels[static_cast<std::size_t>(level_store.current_level)]; }

int level_name_length(const LevelRecord& level) {
    int n = 0;
    while (n < LEVEL_NAME_LENGTH && level.name[n] != 0) {
        ++n;
    }
    return n;
}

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
    // Record bytes from 1440 on are not cells: without this test, byte 1440 would come out as
    // column 0 of row 24 and count as border.
    if (offset >= sizeof(LevelRecord::tiles)) {
        return false;
    }
    return is_border_cell(static_cast<int>(offset % LEVEL_WIDTH), static_cast<int>(offset / LEVEL_WIDTH));
}

void apply_border_ring(LevelRecord& level) {
    for (std::size_t offset = 0; offset < sizeof level.tiles; ++offset) {
        if (is_border_cell(offset)) {
            level.tiles[offset] = BORDER_TILE;
        }
    }
}

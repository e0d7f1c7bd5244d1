#include "model/level_store.h"

LevelStore level_store;

void reset_level_store() {
    LevelStore fresh;
    fresh.levels = level_store.levels;
    fresh.load_flags = level_store.load_flags;
    level_store = fresh;
}

LevelRecord& current_record() { return *level_store.levels[static_cast<std::size_t>(level_store.current_level)]; }

void toggle_gravity() {
    LevelRecord& level = current_record();
    level.gravity = static_cast<std::uint8_t>(1 - level.gravity);
}

#include "model/level_store.h"

LevelStore level_store;

LevelRecord& current_record() { return *level_store.levels[static_cast<std::size_t>(level_store.current_level)]; }

int level_name_length(const LevelRecord& level) {
    int n = 0;
    while (n < LEVEL_NAME_LENGTH && level.name[n] != 0) {
        ++n;
    }
    return n;
}

void toggle_gravity() {
    LevelRecord& level = current_record();
    level.gravity = static_cast<std::uint8_t>(1 - level.gravity);
}

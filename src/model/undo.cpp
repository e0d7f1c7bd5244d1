#include "model/undo.h"

#include "model/level_store.h"

// The history itself is still to come: changes are made, not yet noted.
void begin_undo_step() {}
void end_undo_step() {}

void change_cell(std::int16_t x, std::int16_t y, std::uint8_t code) {
    current_record().tiles[y * LEVEL_WIDTH + x] = code;
}

bool undo_step() { return false; }
bool redo_step() { return false; }

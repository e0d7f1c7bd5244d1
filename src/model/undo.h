// The undo history of the levels in memory.  Every change a user makes is
// one step: the changes between begin_undo_step and end_undo_step are
// undone and redone together.
#pragma once

#include <cstdint>

// Opens a step.  Steps nest: only the outermost pair makes a step, so a
// command may be built from smaller ones.  A step that changed nothing is
// no step.
void begin_undo_step();
void end_undo_step();

// Stores a tile code in a cell (x 0-59, y 0-23) of the current level and
// notes the change in the open step.
void change_cell(std::int16_t x, std::int16_t y, std::uint8_t code);

// Ctrl+Z and Ctrl+Y: false when there is nothing to undo or redo.
bool undo_step();
bool redo_step();

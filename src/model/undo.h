// The undo history of the levels in memory.  Every change a user makes is
// one step: the changes between begin_undo_step and end_undo_step are
// undone and redone together.  The history also knows whether the levels
// differ from what was last opened or saved.
#pragma once

#include <cstddef>
#include <cstdint>

struct LevelRecord;

// Opens a step.  Steps nest: only the outermost pair makes a step, so a
// command may be built from smaller ones.  A step that changed nothing is
// no step.
void begin_undo_step();
void end_undo_step();

// Stores a tile code in a cell (x 0-59, y 0-23) of the current level and
// notes the change in the open step (outside a step: a step of its own).
void change_cell(std::int16_t x, std::int16_t y, std::uint8_t code);
// Stores one byte of the current level's record (offset 0-1535: a cell,
// gravity, a character of the name, infotrons needed) and notes the change.
// Outside a step, the change is a step of its own.
void change_level_byte(std::size_t offset, std::uint8_t value);
// A load is about to replace the whole record of a level: an undo of the
// open step brings back what it holds now.  Outside a step (the start-up's
// load) nothing is noted.
void note_level_record(std::int16_t level);
// Replaces the whole record of a level (0-110) and notes the change in the
// open step (outside a step: a step of its own), as the bytes that differ
// when they are few, as the whole record otherwise.
void change_level_record(std::int16_t level, const LevelRecord& record);
// The current file name is about to change with the levels (an open): an
// undo of the step brings the name back with them.
void note_file_name();

// The looks of the tiles are about to change (the item colour and glyph
// editors): an undo of the open step brings them back.
void note_tile_looks();

// Each step made gets a serial number, higher than any before it.  The
// serial of the step the levels show now, 0 when none.
std::uint32_t newest_undo_serial();
// Opens the step with this serial again, so that the changes that follow
// join it, when it is still the newest step shown and holds no open or
// looks.  False (nothing opened) otherwise.
bool reopen_undo_step(std::uint32_t serial);

// Ctrl+Z and Ctrl+Y: show the step's level when it is another, change the
// levels back or forth, draw the map and the level panel.  False when there
// is nothing to undo or redo.
bool undo_step();
bool redo_step();

// True when the levels differ from what was last opened or saved (an undo,
// or a change made by hand, back to that content counts as no difference).
bool levels_changed();
// The levels in memory are what the file holds: after the start-up's load,
// a save, or an open of all levels.
void mark_levels_saved();
// The save's border ring reaches the levels the history keeps, so that no
// undo or redo brings another border back.
void apply_border_ring_to_history();
// Forgets every step and releases the history; the saved levels are empty,
// as at the start of a run.
void clear_undo_history();
// Bytes the steps of the history take, at most UNDO_HISTORY_LIMIT.
constexpr std::size_t UNDO_HISTORY_LIMIT = 32u * 1024u * 1024u;
std::size_t undo_history_bytes();

// The model layer's state in one record: the levels in memory, the looks of
// the tiles, the palette item in use, keyboard drawing mode with its map
// cursor, the marked block and the clipboard.  The undo history keeps its
// own tables (model/undo.cpp): they hold heap blocks and a slot for every
// byte of the levels, and clear_undo_history empties them where they were
// used rather than by one assignment of some megabytes.
#pragma once

#include <cstdint>

#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"

struct ModelState {
    LevelStore level_store;
    TileLookTable tile_looks = builtin_tile_looks;
    // Palette index that painting uses; -1 before the first selection.
    std::int16_t selected_item = -1;
    std::int16_t key_mode = KEY_MODE_MOUSE;
    // The map cursor of keyboard drawing mode: column 1-58, row 1-22.
    std::int16_t map_cursor_col = 0;
    std::int16_t map_cursor_row = 0;
    Block block;
    Clipboard clipboard;
    // Ctrl+G's where-am-I line: 1 while it shows.
    std::int16_t status_line = 0;
    bool operator==(const ModelState&) const = default;
};

extern ModelState model_state;
// model_state as at start but for the level buffers and their load flags,
// which the caller keeps or releases.
void reset_model_state();

// The record's fields by the names the code uses.
inline LevelStore& level_store = model_state.level_store;
inline TileLookTable& tile_looks = model_state.tile_looks;
inline std::int16_t& selected_item = model_state.selected_item;
inline std::int16_t& key_mode = model_state.key_mode;
inline Block& block = model_state.block;
inline Clipboard& clipboard = model_state.clipboard;

/*
 * Sets the editor's shared globals back to fixed start values, so that a second run in one process
 * does not begin with the selection, menus, clipboard or undo history of the first.
 */
#include "support/program_state.h"

#include <cstring>

#include "program/editor.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "menus/menu.h"
#include "screen/input.h"

namespace test {

void reset_logic_globals() {
    input_state = InputState{};
    level_store.current_level = 0;
    std::strcpy(level_store.current_file_name, "LEVELS.DAT");
    tile_looks = builtin_tile_looks;
    selected_item = -1;
    key_mode = 0;
    block = Block{};
    clipboard = Clipboard{};
    menu_depth = 0;
    chosen_handler = nullptr;
    parent_menu = nullptr;
    parent_auto_select = 0;
    clear_undo_history();
}

}  // namespace test

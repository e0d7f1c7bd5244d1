// The command keys F1, F2 and F3 with their modifiers, Ctrl+D, and the
// panel spots that open the property dialogs.

#include "commands/commands.h"
#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "files/file_dialogs.h"
#include "files/help.h"
#include "files/tile_looks.h"
#include "screen/input.h"

void command_change_directory() { change_directory_dialog(); }

void command_function_key() {
    const InputState& in = input_state;
    switch (in.scan_code) {
    case SCAN_F1:
        if (in.shift_down) {
            show_information();
        } else {
            show_help();
        }
        break;
    case SCAN_F2:
        if (in.alt_down) {
            save_tile_looks();
        } else {
            file_dialog(0);
        }
        break;
    case SCAN_F3:
        if (in.alt_down) {
            load_tile_looks();
            draw_map();
            draw_palette();
        } else {
            level_store.load_flags.fill(in.ctrl_down ? 0 : 1);
            level_store.load_flags[static_cast<std::size_t>(level_store.current_level)] = 1;
            file_dialog(1);
            level_store.load_flags.fill(1);
        }
        break;
    default:
        break;
    }
}

void panel_command(std::int16_t spot) {
    switch (spot) {
    case 2: set_current_level(ask_level_number()); break;
    case 6: edit_level_name(); break;
    case 7: edit_infotrons(); break;
    default: break;
    }
}

// The menu bar on row 25, the Edit menu, the colour bar, and the commands
// behind their items.

#include "commands/commands.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "platform/platform.h"
#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "files/help.h"
#include "menus/menu.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

// Level_slots.cpp keeps namespace-scope references into this object, so it has to stay one object
// with static lifetime.
CommandState command_state;

// Assigns over the existing object instead of replacing it, so references to its members stay
// bound, but what they refer to goes back to its defaults.
void reset_command_state() { command_state = {}; }

std::int16_t cmd_help() {
    show_help();
    return 0;
}
std::int16_t cmd_save() {
    file_dialog(FILE_DIALOG_SAVE);
    return 0;
}
std::int16_t cmd_open() {
    file_dialog(FILE_DIALOG_OPEN);
    return 0;
}
// Hands the Edit menu's own result back to the menu that ran this item, where the plain commands
// return 0.
std::int16_t cmd_edit_menu() { return menu_run(edit_menu, 0); }
std::int16_t cmd_key_mode() {
    toggle_key_mode();
    return 0;
}

// The exit handler, when one is set, runs before the process ends with status 0. end_program must
// not come back: this function has a result type and no return statement after the call.
std::int16_t cmd_exit() {
    if (exit_handler != nullptr) {
        exit_handler();
    }
    platform::end_program(0);
}
// ask_level_number has already stored its answer, and after a cancel it returns the level that was
// current, so no cancel test is needed here.
std::int16_t cmd_go_to_level() {
    set_current_level(ask_level_number());
    draw_level_panel();
    return 0;
}
// Closing the dialog puts back the screen saved before the edit, old name included, so the panel
// has to be drawn afterwards. The infotrons command needs the same order.
std::int16_t cmd_level_name() {
    edit_level_name();
    draw_level_panel();
    return 0;
}
std::int16_t cmd_infotrons() {
    edit_infotrons();
    draw_level_panel();
    return 0;
}
std::int16_t cmd_gravity() {
    toggle_gravity();
    draw_level_panel();
    return 0;
}
// Clearing is a fill with palette item 0; the fill command below passes -1 for the selected item.
std::int16_t cmd_clear_map() {
    fill_map(0);
    return 0;
}
std::int16_t cmd_fill_map() {
    fill_map(-1);
    return 0;
}

// clang-format off
const MenuItem menu_bar_items[] = {
    {0, "~F1~ Help", cmd_help},
    {0, "~F2~ Save", cmd_save},
    {0, "~F3~ Open", cmd_open},
    {ITEM_SUBMENU, "~F4~ Edit", cmd_edit_menu},
    {0, "~F5~ Key", cmd_key_mode},
    {0, "~ESC~ Exit", cmd_exit},
    {ITEM_INACTIVE, nullptr, nullptr},
    {ITEM_INACTIVE, "Vorbanix editor.     ", nullptr},
};

const MenuItem edit_menu_items[] = {
    {0, "New ~l~evel", cmd_go_to_level},
    {0, "New ~n~ame", cmd_level_name},
    {0, "New ~i~nfotrons", cmd_infotrons},
    {0, "Switch ~g~ravity", cmd_gravity},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~C~lear the map", cmd_clear_map},
    {0, "~F~ill the map", cmd_fill_map},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "Item c~o~lor", edit_item_colour},
    {0, "Item c~h~aracter", pick_item_glyph},
};

// The arrow bytes are the code page 437 glyphs: up and down step the foreground, left and right
// the background.
const MenuItem colour_bar_items[] = {
    {ITEM_INACTIVE, "Use arrows:", nullptr},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x18~", colour_foreground_up},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x19~", colour_foreground_down},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x1B~", colour_background_down},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x1A~", colour_background_up},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~Enter~ Done", colour_done},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~ESC~ Cansel", colour_cancel},
};
// clang-format on

void menus_init() {
    // The glyph box has no fields or buttons, so dialog_draw paints only its frame and title.
    dialog_init(glyph_dialog, 24, 7, 32, 8, 0, nullptr, 0, nullptr, "ASCii code",
                FRAME_DOUBLE | BOX_SHADOW | BOX_FILL | BOX_CLOSE);
    // Both bars start at column 1 of row 25 and share these flags, so drawing one paints over the
    // other.
    constexpr std::uint16_t BAR = MENU_RESIDENT | MENU_RUN_AFTER_CLOSE | MENU_FLAT | MENU_HORIZONTAL;
    menu_init(&colour_bar, 1, 25, colour_bar_items, BAR | FRAME_SINGLE, SCAN_ENTER);
    menu_init(&edit_menu, 32, 6, edit_menu_items, MENU_ESCAPE_DONE | BOX_MARGIN | BOX_SHADOW | FRAME_DOUBLE,
              SCAN_ENTER);
    menu_init(&menu_bar, 1, 25, menu_bar_items, BAR | BOX_MARGIN | FRAME_SINGLE, SCAN_ENTER);
}

void draw_menu_bar() { menu_draw(menu_bar); }

// Runs the item under the pointer and returns true, or returns false when no active item is there.
// Only the column is compared, so the caller must already know that the pointer is on the bar's
// row.
bool menu_bar_press() {
    InputState& in = input_state;
    for (std::int16_t i = 0; i < menu_bar.item_count; ++i) {
        const MenuItem& item = menu_bar_items[i];
        if ((item.flags & ITEM_INACTIVE) == 0 && item_col(menu_bar, i) <= in.mouse_col &&
            in.mouse_col <= item_end(menu_bar, i)) {
            // The clicked item becomes the current one before menu_run starts, since that call is
            // given only the menu and a flag.
            menu_bar.current_item = i;
            in.prev_mouse_buttons = 0;
            mouse_hide();
            menu_run(menu_bar, 0);
            return true;
        }
    }
    return false;
}

// F4 and F10 both run the bar, with a different second argument; F10 keeps whichever item was
// current, and other scan codes do nothing.
void menu_bar_key(std::uint8_t scan) {
    if (scan == SCAN_F4) {
        // Index 3 is the F4 entry of menu_bar_items counted from 0, so an item inserted before it
        // means changing this number.
        menu_bar.current_item = 3;
        menu_run(menu_bar, 1);
    } else if (scan == SCAN_F10) {
        menu_run(menu_bar, 0);
    }
}

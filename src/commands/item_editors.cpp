// The editors of the selected palette item's colour (with the colour bar)
// and of its character (a grid of all 256).

#include <cstring>

#include "commands/commands.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "dialogs/dialog.h"
#include "menus/menu.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"


namespace {

// Returns a reference into the shared look table, so what the editors write through it is what
// later draws of the map and palette use.
TileLook& selected_look() {
    return tile_looks[palette_order[static_cast<std::size_t>(selected_item)]];
}

}  // namespace

// Only the low four bits step, and they wrap without a carry into the background: 0x7F becomes
// 0x70. edited_attr must already point at an attribute, which run_item_colour_editor() sees to.
std::int16_t colour_foreground_up() {
    *edited_attr = static_cast<std::uint8_t>((*edited_attr & 0xF0) | ((*edited_attr + 1) & 0x0F));
    return 0;
}

// Wraps the other way: 0x70 becomes 0x7F.
std::int16_t colour_foreground_down() {
    *edited_attr = static_cast<std::uint8_t>((*edited_attr & 0xF0) | ((*edited_attr - 1) & 0x0F));
    return 0;
}

// The cast to 8 bits drops the carry, so the background wraps and the foreground stays: 0xF4
// becomes 0x04.
std::int16_t colour_background_up() {
    *edited_attr = static_cast<std::uint8_t>(*edited_attr + 0x10);
    return 0;
}

std::int16_t colour_background_down() {
    *edited_attr = static_cast<std::uint8_t>(*edited_attr - 0x10);
    return 0;
}

// Ends the editor through colour_key, which its loop tests after the colour bar returns.
std::int16_t colour_done() {
    colour_key = CH_ENTER;
    return 0;
}

std::int16_t colour_cancel() {
    colour_key = CH_ESCAPE;
    return 0;
}

namespace {

std::int16_t run_item_colour_editor();
std::int16_t run_item_glyph_picker();

}  // namespace

// A change of an item's look is one undo step (the attribute file is still
// written only by Alt+F2).
std::int16_t edit_item_colour() {
    // The looks are noted before the editor runs because it writes to the table at each key, not
    // just on Enter.
    begin_undo_step();
    note_tile_looks();
    const std::int16_t result = run_item_colour_editor();
    end_undo_step();
    return result;
}

std::int16_t pick_item_glyph() {
    begin_undo_step();
    note_tile_looks();
    const std::int16_t result = run_item_glyph_picker();
    end_undo_step();
    return result;
}

namespace {

std::int16_t run_item_colour_editor() {
    InputState& in = input_state;
    save_screen(&modal_save);
    // The last run left Enter or Escape here, which would end the loop before its first event.
    colour_key = 0;
    edited_attr = &selected_look().attr;
    const std::uint8_t saved_attr = *edited_attr;
    menu_draw(colour_bar);
    while (colour_key != CH_ENTER && colour_key != CH_ESCAPE) {
        // Set before the bar runs, so a key stored by colour_done() or colour_cancel() is still
        // there at the loop's test.
        colour_key = wait_event(0);
        if (in.mouse_buttons == MOUSE_LEFT && in.mouse_row == 25) {
            menu_run(colour_bar, 0);
        }
        switch (in.scan_code) {
        case SCAN_RIGHT: colour_background_up(); break;
        case SCAN_LEFT: colour_background_down(); break;
        case SCAN_UP: colour_foreground_up(); break;
        case SCAN_DOWN: colour_foreground_down(); break;
        default: break;
        }
        draw_palette();
        draw_map();
    }
    colour_bar.open_count = 0;
    // Escape puts back both the attribute and the saved screen, which shows the old colour. After
    // Enter only the bar's row is copied back, as the whole saved screen would bring the old
    // colours back to the map and palette. The offset is 24 rows of 160 bytes, and 150 bytes are
    // 75 cells of character and attribute.
    if (colour_key == CH_ESCAPE) {
        *edited_attr = saved_attr;
        restore_screen(&modal_save, 1);
    } else {
        // Columns 1 to 75 of row 25 as they were: the menu bar again.
        std::memcpy(platform::video_memory() + 24 * 160, modal_save.cells.data() + 24 * 160, 150);
    }
    return 0;
}

std::int16_t run_item_glyph_picker() {
    InputState& in = input_state;
    const Dialog& d = glyph_dialog;
    // The picker borrows the shared edit cursor to mark the choice, so its place is kept here and
    // put back on the way out.
    const std::int16_t kept_col = in.edit_cursor_col;
    const std::int16_t kept_row = in.edit_cursor_row;
    const auto first_col = static_cast<std::int16_t>(d.col + 1);
    const auto first_row = static_cast<std::int16_t>(d.row + 1);
    // The interior runs from d.col + 1 to d.col + d.width. The choice matches the grid drawn below
    // only while the dialog is 32 wide and 8 high.
    const auto last_col = static_cast<std::int16_t>(d.col + d.width);
    const auto last_row = static_cast<std::int16_t>(d.row + d.height);
    in.edit_cursor_col = first_col;
    in.edit_cursor_row = first_row;
    save_screen(&modal_save);
    dialog_draw(glyph_dialog);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 32; ++j) {
            put_cell(static_cast<std::int16_t>(in.edit_cursor_col + j), static_cast<std::int16_t>(in.edit_cursor_row + i),
                     static_cast<std::uint8_t>(i * 32 + j), 0x70);
        }
    }
    for (;;) {
        std::uint8_t key = wait_event(WAIT_NORMAL_CURSOR);
        if (in.mouse_buttons != 0) {
            key = dialog_mouse(glyph_dialog);
            // A click inside the grid picks that cell at once, in place of the key dialog_mouse()
            // returned.
            if (d.col < in.mouse_col && in.mouse_col <= last_col && d.row < in.mouse_row && in.mouse_row <= last_row) {
                in.edit_cursor_col = in.mouse_col;
                in.edit_cursor_row = in.mouse_row;
                key = CH_ENTER;
            }
        }
        switch (in.scan_code) {
        case SCAN_LEFT: if (in.edit_cursor_col != first_col) --in.edit_cursor_col; break;
        case SCAN_RIGHT: if (in.edit_cursor_col != last_col) ++in.edit_cursor_col; break;
        case SCAN_UP: if (in.edit_cursor_row != first_row) --in.edit_cursor_row; break;
        case SCAN_DOWN: if (in.edit_cursor_row != last_row) ++in.edit_cursor_row; break;
        case SCAN_HOME: in.edit_cursor_col = first_col; break;
        case SCAN_END: in.edit_cursor_col = last_col; break;
        case SCAN_PGUP: in.edit_cursor_row = first_row; break;
        case SCAN_PGDN: in.edit_cursor_row = last_row; break;
        default: break;
        }
        if (key == CH_ESCAPE) {
            restore_screen(&modal_save, 1);
            break;
        }
        if (key == CH_ENTER) {
            // The restore comes before the redraws, since the saved screen still shows the old
            // character.
            restore_screen(&modal_save, 1);
            // The inverse of the drawing loop: a cursor at d.row + 3, d.col + 2 gives 2 * 32 + 1,
            // character 65.
            selected_look().ch = static_cast<std::uint8_t>((in.edit_cursor_row - d.row - 1) * 32 +
                                                           (in.edit_cursor_col - d.col - 1));
            draw_map();
            draw_palette();
            break;
        }
    }
    in.edit_cursor_col = kept_col;
    in.edit_cursor_row = kept_row;
    return 0;
}

}  // namespace

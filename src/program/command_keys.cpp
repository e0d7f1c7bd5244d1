// The command keys of the editing screen in one table, the keyboard drawing
// mode's map keys among them, and the panel spots that open the property
// dialogs.

#include "program/command_keys.h"

#include <array>
#include <string_view>

#include "commands/commands.h"
#include "files/file_dialogs.h"
#include "files/help.h"
#include "files/tile_looks.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "program/program.h"
#include "screen/input.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

// Turns a key press on the editing screen into a command. The main loop passes the character from
// the wait to handle_command_key, which adds the scan code and modifiers the wait left in
// input_state, looks up the first matching row of the table and calls its function. Those
// functions take no arguments: they work on shared state such as the map cursor in model_state,
// the selected palette item and the current level, and small wrappers supply arguments where a
// command needs them. Shift moves take a separate path that joins one move to the next through
// program_state.drag_step. That field has to be cleared by whatever other key or press comes
// between, or unrelated moves would share one undo step.
std::uint8_t map_cell(std::int16_t x, std::int16_t y) { return current_record().tiles[y * LEVEL_WIDTH + x]; }

// Each keyboard change is one cell and one undo step.
void copy_cell(std::int16_t from_x, std::int16_t from_y, std::int16_t to_x, std::int16_t to_y) {
    change_cell(to_x, to_y, map_cell(from_x, from_y));
}

// ------------------------------------------------------ the function keys ---

void save_levels_dialog() { file_dialog(FILE_DIALOG_SAVE); }

// The looks are loaded first, so that the map and the palette are both drawn with the new ones.
void reload_tile_looks() {
    load_tile_looks();
    draw_map();
    draw_palette();
}

// The open dialog reads the levels whose load flag is set: all of them, or
// only the current one.
void open_levels(std::int16_t others) {
    // The fill comes first because it overwrites the current level's flag too. With others = 0,
    // the next line leaves just the current level set.
    level_store.load_flags.fill(others);
    level_store.load_flags[static_cast<std::size_t>(level_store.current_level)] = 1;
    file_dialog(FILE_DIALOG_OPEN);
    // The flags go back to 1, the value they have from start-up, whatever the dialog did. Left at
    // 0 they would still hold the other levels back at a later load.
    level_store.load_flags.fill(1);
}
void open_all_levels() { open_levels(1); }
void open_current_level() { open_levels(0); }

// menu_bar_key tells its keys apart by scan code, and a table row's function takes no arguments,
// so F4 and F10 each have a wrapper that passes the code.
void open_edit_menu() { menu_bar_key(SCAN_F4); }

void switch_status_line() {
    toggle_status_line();
    draw_status_line();
}

void undo_change() { undo_step(); }
void redo_change() { redo_step(); }
void open_menu_bar() { menu_bar_key(SCAN_F10); }

// --------------------------------------------- keyboard drawing mode keys ---

// The map cursor's column and row, 1-58 and 1-22.
std::int16_t& cursor_col() { return model_state.map_cursor_col; }
// Both functions return references into model_state, so ++ or an assignment on the result moves
// the cursor itself.
std::int16_t& cursor_row() { return model_state.map_cursor_row; }

// selected_item is a position in the palette, not a tile code; palette_order turns it into the
// code stored in the level.
void put_selected_item() {
    change_cell(cursor_col(), cursor_row(), palette_order[static_cast<std::size_t>(selected_item)]);
    draw_map();
}

void clear_cursor_cell() {
    change_cell(cursor_col(), cursor_row(), 0);
    draw_map();
}

// Choosing stops at either end of the palette and does not wrap round.
void next_item() {
    if (selected_item < PALETTE_SIZE - 1) select_palette_item(c16(selected_item + 1));
}
void previous_item() {
    if (selected_item > 0) select_palette_item(c16(selected_item - 1));
}
void first_item() { select_palette_item(0); }
void last_item() { select_palette_item(PALETTE_SIZE - 1); }


// The plain moves draw nothing. Before each wait the main loop copies the map cursor to the text
// cursor's position, and that shows the move.
void move_right() {
    if (cursor_col() < MAP_COLS) ++cursor_col();
}
void move_left() {
    if (cursor_col() > 1) --cursor_col();
}
void move_down() {
    if (cursor_row() < MAP_ROWS) ++cursor_row();
}
void move_up() {
    if (cursor_row() > 1) --cursor_row();
}
void move_first_col() { cursor_col() = 1; }
void move_last_col() { cursor_col() = MAP_COLS; }
void move_first_row() { cursor_row() = 1; }
void move_last_row() { cursor_row() = MAP_ROWS; }

// A Shift move copies the cell the cursor leaves into the cell it reaches.
// Sideways the copy is made even at the edge, where the cursor stays: at
// column 58 Shift+Right copies column 57 into 58.
void copy_right() {
    // The cursor moves first and the source is then reckoned back from it. From column 10 it goes
    // to 11 and column 10 is copied into 11. The copy itself is not drawn here; handle_command_key
    // draws the map after a key held with Shift.
    if (cursor_col() < MAP_COLS) ++cursor_col();
    copy_cell(c16(cursor_col() - 1), cursor_row(), cursor_col(), cursor_row());
}
void copy_left() {
    // At column 1 the cursor stays and column 2 is copied into column 1, the mirror of the right
    // edge.
    if (cursor_col() > 1) --cursor_col();
    copy_cell(c16(cursor_col() + 1), cursor_row(), cursor_col(), cursor_row());
}
void copy_down() {
    // Up and down differ from the sideways copies: at the edge row nothing is copied, as the copy
    // stands inside the test.
    if (cursor_row() < MAP_ROWS) {
        ++cursor_row();
        copy_cell(cursor_col(), c16(cursor_row() - 1), cursor_col(), cursor_row());
    }
}
void copy_up() {
    if (cursor_row() > 1) {
        --cursor_row();
        copy_cell(cursor_col(), c16(cursor_row() + 1), cursor_col(), cursor_row());
    }
}
// Diagonal copies: one step up-left, down-left, up-right or down-right.
void copy_diagonal(int dx, int dy) {
    // The start position is taken by value, because cursor_col() and cursor_row() are references
    // and change below while col and row are still needed.
    const std::int16_t col = cursor_col();
    const std::int16_t row = cursor_row();
    const bool fits_x = dx < 0 ? col > 1 : col < MAP_COLS;
    const bool fits_y = dy < 0 ? row > 1 : row < MAP_ROWS;
    // Both directions must have room, so there is no sliding along an edge: at column 1, row 5, a
    // step up-left (-1, -1) fails col > 1 and neither copies nor moves.
    if (fits_x && fits_y) {
        copy_cell(col, row, c16(col + dx), c16(row + dy));
        cursor_col() = c16(col + dx);
        cursor_row() = c16(row + dy);
    }
}
void copy_up_left() { copy_diagonal(-1, -1); }
void copy_down_left() { copy_diagonal(-1, 1); }
void copy_up_right() { copy_diagonal(1, -1); }
void copy_down_right() { copy_diagonal(1, 1); }

// Packs the modifier states, as the wait last read them, into the bits the table uses. Shift and
// Ctrl together give 0x01 | 0x02 = 0x03.
std::uint8_t held_modifiers() {
    const InputState& in = input_state;
    return static_cast<std::uint8_t>((in.shift_down != 0 ? HELD_SHIFT : 0) | (in.ctrl_down != 0 ? HELD_CTRL : 0) |
                                     (in.alt_down != 0 ? HELD_ALT : 0));
}

// clang-format off
constexpr auto COMMAND_KEYS = std::to_array<CommandKey>({
    {CH_ESCAPE, 0, 0, KEYS_ALWAYS, exit_program, "Esc", "leave at once, without saving"},
    {CH_CTRL_D, 0, 0, KEYS_ALWAYS, change_directory_dialog, "Ctrl-D", "change the current directory"},
    {CH_CTRL_K, 0, 0, KEYS_ALWAYS, show_level_check, "Ctrl-K", "check the current level and show its problems"},
    {CH_CTRL_Z, 0, 0, KEYS_ALWAYS, undo_change, "Ctrl-Z", "undo the last change to the levels"},
    {CH_CTRL_Y, 0, 0, KEYS_ALWAYS, redo_change, "Ctrl-Y", "redo the change undone last"},
    {CH_ENTER, 0, 0, KEYS_DRAWING, put_selected_item, "Enter", "put the chosen item into the cursor's cell"},
    {CH_SPACE, 0, 0, KEYS_DRAWING, clear_cursor_cell, "Space", "erase the cursor's cell"},
    {CH_CTRL_S, 0, 0, KEYS_ALWAYS, save_levels_dialog, "Ctrl-S", "save the levels file"},
    {CH_CTRL_G, 0, 0, KEYS_ALWAYS, switch_status_line, "Ctrl-G", "where am I: cell, tile and infotrons, on or off"},
    {CH_CTRL_B, 0, 0, KEYS_ALWAYS, toggle_block, "Ctrl-B", "mark a block at the cursor or pointer; again: unmark"},
    {CH_CTRL_C, 0, 0, KEYS_ALWAYS, copy_block, "Ctrl-C", "copy the block"},
    {CH_CTRL_X, 0, 0, KEYS_ALWAYS, cut_block, "Ctrl-X", "cut the block: copy it, then empty its cells"},
    {CH_CTRL_V, 0, 0, KEYS_ALWAYS, paste_clipboard, "Ctrl-V", "paste the copy at the cursor or the pointer"},
    {CH_CTRL_P, 0, 0, KEYS_ALWAYS, paste_clipboard_over, "Ctrl-P", "paste only the copy's non-empty cells"},
    {CH_CTRL_R, 0, 0, KEYS_ALWAYS, fill_block, "Ctrl-R", "fill the block with the chosen item"},
    {CH_CTRL_F, 0, 0, KEYS_ALWAYS, flood_fill, "Ctrl-F", "flood fill the chosen item from the cursor or pointer"},
    {CH_CTRL_L, 0, 0, KEYS_ALWAYS, draw_block_line, "Ctrl-L", "a line of the chosen item from the block's first corner"},
    {CH_CTRL_E, 0, 0, KEYS_ALWAYS, draw_block_outline, "Ctrl-E", "the block's edges in the chosen item"},
    {CH_CTRL_O, 0, 0, KEYS_ALWAYS, turn_clipboard, "Ctrl-O", "turn the copy a quarter turn clockwise"},
    {CH_CTRL_U, 0, 0, KEYS_ALWAYS, mirror_clipboard, "Ctrl-U", "mirror the copy left to right"},

    {0, SCAN_F1, HELD_SHIFT, KEYS_ALWAYS, show_information, "Shift-F1", "information: version and the levels file"},
    {0, SCAN_F1, 0, KEYS_ALWAYS, show_help, "F1", "help, eight pages"},
    {0, SCAN_F2, HELD_ALT, KEYS_ALWAYS, save_tile_looks, "Alt-F2", "save the looks of the items in KRONTVIX.ATR"},
    {0, SCAN_F2, 0, KEYS_ALWAYS, save_levels_dialog, "F2", "save the levels file"},
    {0, SCAN_F3, HELD_ALT, KEYS_ALWAYS, reload_tile_looks, "Alt-F3", "read the looks of the items again"},
    {0, SCAN_F3, HELD_CTRL, KEYS_ALWAYS, open_current_level, "Ctrl-F3", "take the current level from another file"},
    {0, SCAN_F3, 0, KEYS_ALWAYS, open_all_levels, "F3", "open a levels file"},
    {0, SCAN_F4, 0, KEYS_ALWAYS, open_edit_menu, "F4", "the Edit menu"},
    {0, SCAN_F5, 0, KEYS_ALWAYS, toggle_key_mode, "F5", "keyboard drawing mode on or off"},
    {0, SCAN_F10, 0, KEYS_ALWAYS, open_menu_bar, "F10", "the menu bar"},
    {0, SCAN_L, HELD_ALT, KEYS_ALWAYS, level_slots, "Alt-L", "levels as slots: copy, move, swap, clear, take"},
    {0, SCAN_R, HELD_ALT, KEYS_ALWAYS, play_levels, "Alt-R", "save and run the play command (KRONTVIX_PLAY)"},

    {0, SCAN_RIGHT, HELD_CTRL, KEYS_DRAWING, next_item, "Ctrl-→", "choose the next or the previous item"},
    {0, SCAN_RIGHT, HELD_SHIFT, KEYS_DRAG, copy_right, "Shift-→", "move, copying the cell left into the cell reached"},
    {0, SCAN_RIGHT, 0, KEYS_DRAWING, move_right, "→", "move the cursor one cell"},
    {0, SCAN_LEFT, HELD_CTRL, KEYS_DRAWING, previous_item, "Ctrl-←", "choose the next or the previous item"},
    {0, SCAN_LEFT, HELD_SHIFT, KEYS_DRAG, copy_left, "Shift-←", "move, copying the cell left into the cell reached"},
    {0, SCAN_LEFT, 0, KEYS_DRAWING, move_left, "←", "move the cursor one cell"},
    {0, SCAN_DOWN, HELD_SHIFT, KEYS_DRAG, copy_down, "Shift-↓", "move, copying the cell left into the cell reached"},
    {0, SCAN_DOWN, 0, KEYS_DRAWING, move_down, "↓", "move the cursor one cell"},
    {0, SCAN_UP, HELD_SHIFT, KEYS_DRAG, copy_up, "Shift-↑", "move, copying the cell left into the cell reached"},
    {0, SCAN_UP, 0, KEYS_DRAWING, move_up, "↑", "move the cursor one cell"},
    {0, SCAN_HOME, HELD_CTRL, KEYS_DRAWING, first_item, "Ctrl-Home", "choose the first or the last item"},
    {0, SCAN_HOME, HELD_SHIFT, KEYS_DRAG, copy_up_left, "Shift-Home", "copy diagonally: up and left, down and left"},
    {0, SCAN_HOME, 0, KEYS_DRAWING, move_first_col, "Home", "to the first or the last column"},
    {0, SCAN_END, HELD_CTRL, KEYS_DRAWING, last_item, "Ctrl-End", "choose the first or the last item"},
    {0, SCAN_END, HELD_SHIFT, KEYS_DRAG, copy_down_left, "Shift-End", "copy diagonally: up and left, down and left"},
    {0, SCAN_END, 0, KEYS_DRAWING, move_last_col, "End", "to the first or the last column"},
    {0, SCAN_PGUP, HELD_SHIFT, KEYS_DRAG, copy_up_right, "Shift-PgUp", "copy diagonally: up and right, down and right"},
    {0, SCAN_PGUP, 0, KEYS_DRAWING, move_first_row, "PgUp", "to the top or the bottom row"},
    {0, SCAN_PGDN, HELD_SHIFT, KEYS_DRAG, copy_down_right, "Shift-PgDn", "copy diagonally: up and right, down and right"},
    {0, SCAN_PGDN, 0, KEYS_DRAWING, move_last_row, "PgDn", "to the top or the bottom row"},
});
// clang-format on

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. The array has
// static storage, so the span stays valid for the whole run.
const std::span<const CommandKey> command_keys{COMMAND_KEYS};

// Splits the label into its modifiers and the key's own name, swaps the name if it is in the word
// list, and joins the two with '-' turned into '+'. "Ctrl-→" splits into "Ctrl-" and "→" and
// becomes "Ctrl+Right"; "Ctrl-F3" has no listed name and becomes "Ctrl+F3".
KeyText key_text(const CommandKey& key) {
    struct Word {
        const char* glyph;
        const char* word;
    };
    static constexpr Word words[] = {{"→", "Right"}, {"←", "Left"}, {"↑", "Up"}, {"↓", "Down"}, {"Esc", "Escape"}};
    KeyText out{};
    const std::string_view label = key.label;
    // The search starts at the last byte but one, so a dash that ends the label counts as the key
    // and not as a separator. The size test keeps size() - 2 from wrapping round for labels of
    // zero or one byte, such as a lone letter.
    const std::size_t dash = label.size() > 1 ? label.rfind('-', label.size() - 2) : std::string_view::npos;
    const std::size_t bare = dash == std::string_view::npos ? 0 : dash + 1;
    std::string_view name = label.substr(bare);
    for (const Word& w : words) {
        if (name == w.glyph) {
            name = w.word;
        }
    }
    std::size_t n = 0;
    const auto append = [&](std::string_view part) {
        for (const char c : part) {
            // Stops one byte short of the array. As out starts zeroed, the text stays terminated,
            // and a longer one is cut at 23 bytes.
            if (n + 1 < sizeof out.text) {
                out.text[n++] = c == '-' ? '+' : c;
            }
        }
    };
    append(label.substr(0, bare));
    append(name);
    return out;
}

const CommandKey* find_command_key(std::uint8_t ch, std::uint8_t scan, std::uint8_t held, bool drawing) {
    for (const CommandKey& k : command_keys) {
        // A character key matches on ch alone and its scan code is ignored; an extended key has ch
        // 0 and needs the scan code. Modifiers beyond those a row asks for do not matter, so row
        // order decides. Ctrl+Shift+Right (0x03) fits the Ctrl row (0x02), the Shift row (0x01)
        // and the plain one (0), and the Ctrl row runs because it stands first.
        if (k.ch == ch && (ch != 0 || k.scan == scan) && (k.held & held) == k.held &&
            (k.when == KEYS_ALWAYS || drawing)) {
            return &k;
        }
    }
    return nullptr;
}

namespace {

// Runs one Shift move inside an undo step: the one named by drag_step if it can be reopened,
// otherwise a new one. begin_undo_step is called only in the second case, while end_undo_step
// closes the step in both.
void run_drag(const CommandKey& key) {
    std::uint32_t& drag_step = program_state.drag_step;
    // Read before a step is opened, so that the comparison after the move shows whether it left a
    // newer step.
    const std::uint32_t before = newest_undo_serial();
    const bool continued = drag_step != 0 && reopen_undo_step(drag_step);
    if (!continued) {
        begin_undo_step();
    }
    key.run();
    end_undo_step();
    const std::uint32_t after = newest_undo_serial();
    // A higher serial is the step the next Shift move will try to join: with 7 before and 8 after,
    // drag_step becomes 8. Without one, a continued drag is ended with 0, and otherwise drag_step
    // stays as it was.
    drag_step = after > before ? after : (continued ? 0 : drag_step);
}

}  // namespace

// ch is 0 for an extended key and also after a mouse press, for which the wait sets the scan code
// to 0. The lookup may therefore find no row, and key is tested for null before each use.
void handle_command_key(std::uint8_t ch) {
    const InputState& in = input_state;
    const bool drawing = key_mode == KEY_MODE_KEYBOARD;
    const CommandKey* key = find_command_key(ch, in.scan_code, held_modifiers(), drawing);
    if (ch == 0 && drawing) {
        // In keyboard drawing mode a map key acts first; then any extended
        // key held with Shift draws the map again, showing a Shift move's copy.
        const bool map_key = key != nullptr && key->when != KEYS_ALWAYS;
        if (map_key && key->when == KEYS_DRAG) {
            run_drag(*key);
        } else if (map_key) {
            key->run();
        }
        // Any extended key or press that is not a Shift move ends the run of moves, so the next
        // Shift move starts its own undo step.
        if (!map_key || key->when != KEYS_DRAG) {
            program_state.drag_step = 0;
        }
        if (in.shift_down == 1) {
            draw_map();
        }
        // A map key has already run. Going on would run it a second time and clear the drag_step
        // that run_drag has just set. Other keys, such as F1, go on and run below.
        if (map_key) {
            return;
        }
    }
    // Reached by character keys, by keys outside keyboard drawing mode and by extended keys that
    // are not map keys. The drag ends before the command runs. Enter and Space also run from here,
    // since their ch is not 0.
    program_state.drag_step = 0;
    if (key != nullptr) {
        key->run();
    }
}

// The editor's panel_action handles the level-stepping and gravity spots itself and sends the rest
// here. Its caller draws the panel again afterwards, so nothing is drawn here, and an unlisted
// spot does nothing.
void panel_command(std::int16_t spot) {
    switch (spot) {
    case SPOT_LEVEL_NUMBER: set_current_level(ask_level_number()); break;
    case SPOT_LEVEL_NAME: edit_level_name(); break;
    case SPOT_INFOTRONS: edit_infotrons(); break;
    default: break;
    }
}

// The menu bar, the Edit menu and their commands; the level property
// dialogs and the information box; the item colour and glyph editors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/dialog.h"
#include "menus/menu.h"
#include "model/level_checks.h"
#include "screen/screen.h"

// A line of the level check's box: "x 59, y 23: " and the longest
// description, within the widest box that fits the screen.
constexpr std::size_t CHECK_LINE_SIZE = 73;

// The commands layer's state: the menus' and dialogs' records, the texts of
// the level property dialogs, the item editors' state and the level check's
// box.
// The level check box's button caption, one object for every record that
// names it.
inline constexpr char CHECK_OK_TEXT[] = "  Ok  ";

struct CommandState {
    Menu colour_bar;
    Menu edit_menu;
    Menu menu_bar;
    Dialog glyph_dialog;
    // The program's shutdown, which the Exit command runs: start-up puts it
    // here, as the commands sit below the program.  Without it the command
    // ends the program at once.
    void (*exit_handler)() = nullptr;
    // The item colour and glyph editors.
    std::uint8_t* edited_attr = nullptr;
    std::uint8_t colour_key = 0;
    // Level property dialogs and their texts.
    Dialog level_dialog;
    Dialog name_dialog;
    Dialog infotrons_dialog;
    char level_text[22] = {};
    char name_text[24] = {};
    char infotrons_text[22] = {};
    // The level check's box, sized and placed for what it shows.
    Dialog check_dialog;
    DialogButton check_buttons[1] = {{0, 0, CHECK_OK_TEXT}};
    char check_title[24] = {};
    char check_lines[MAX_LEVEL_PROBLEMS][CHECK_LINE_SIZE] = {};
    // The level slots' list: its box, the screen under it (its own, since
    // the file dialog and the boxes of a take open over it) and its title.
    Dialog slots_dialog;
    ScreenSave slots_save;
    char slots_title[40] = {};
    bool operator==(const CommandState&) const = default;
};
extern CommandState command_state;
// command_state as at start.
void reset_command_state();

// The record's fields by the names the code uses.
inline Menu& colour_bar = command_state.colour_bar;
inline Menu& edit_menu = command_state.edit_menu;
inline Menu& menu_bar = command_state.menu_bar;
inline Dialog& glyph_dialog = command_state.glyph_dialog;
inline auto& exit_handler = command_state.exit_handler;
inline auto& edited_attr = command_state.edited_attr;
inline std::uint8_t& colour_key = command_state.colour_key;
inline Dialog& level_dialog = command_state.level_dialog;
inline Dialog& name_dialog = command_state.name_dialog;
inline Dialog& infotrons_dialog = command_state.infotrons_dialog;
inline auto& level_text = command_state.level_text;
inline auto& name_text = command_state.name_text;
inline auto& infotrons_text = command_state.infotrons_text;

// The glyph picker's dialog and the menus.
void menus_init();


// The commands of the menu bar and the Edit menu.
std::int16_t cmd_help();
std::int16_t cmd_save();
std::int16_t cmd_open();
std::int16_t cmd_edit_menu();
std::int16_t cmd_key_mode();
[[noreturn]] std::int16_t cmd_exit();
std::int16_t cmd_go_to_level();
std::int16_t cmd_level_name();
std::int16_t cmd_infotrons();
std::int16_t cmd_gravity();
std::int16_t cmd_clear_map();
std::int16_t cmd_fill_map();

// The item colour and glyph editors and the colour bar's handlers.
std::int16_t edit_item_colour();
std::int16_t pick_item_glyph();
std::int16_t colour_foreground_up();
std::int16_t colour_foreground_down();
std::int16_t colour_background_up();
std::int16_t colour_background_down();
std::int16_t colour_done();
std::int16_t colour_cancel();
// Start-up draws the resident menu bar on row 25.
void draw_menu_bar();
// The main loop's entries into the menu bar: a press on row 25 (true when
// it was over an active item and the bar ran), and F4 or F10.
bool menu_bar_press();
void menu_bar_key(std::uint8_t scan);

// Level property dialogs.
void init_property_dialog_records();
// Reads a number as "%i" does into 16 bits: blanks, a sign, then decimal,
// 0x hex or leading-0 octal, up to the first other character.  False when
// there is no number.
bool read_number(const char* text, std::int16_t& number);
std::int16_t ask_level_number();
void edit_level_name();
void edit_infotrons();
// The checks of the current level in a box; closes on Enter, Escape or a
// click.  Enter on a problem that names a cell puts the keyboard drawing
// mode's cursor on it.
void show_level_check();
// Alt+L: the list of the 111 levels, and on the chosen one: copy, move or
// swap it with another slot, clear it, or take a level of another file into
// it.  Each is one undo step.
void level_slots();
// The slot operations on the store (levels 0-110), each one undo step,
// drawing nothing.  Moving shifts the levels between by one.
void copy_level_slot(std::int16_t from, std::int16_t to);
void move_level_slot(std::int16_t from, std::int16_t to);
void swap_level_slots(std::int16_t a, std::int16_t b);
void clear_level_slot(std::int16_t level);
void put_level_slot(std::int16_t level, const LevelRecord& record);
// Alt+R: saves changed levels as F2 does and runs the user's play command.
void play_levels();

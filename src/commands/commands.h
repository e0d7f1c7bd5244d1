// The menu bar, the Edit menu and their commands; the level property
// dialogs and the information box; the item colour and glyph editors.
#pragma once

#include <cstdint>

struct Menu;
struct LevelRecord;
class Dialog;
extern Menu colour_bar;
extern Menu edit_menu;
extern Menu menu_bar;
extern Dialog glyph_dialog;

// The glyph picker's dialog and the menus.
void menus_init();

// The program's shutdown, which the Exit command runs: start-up puts it
// here, as the commands sit below the program.  Without it the command
// ends the program at once.
extern void (*exit_handler)();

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
extern std::uint8_t* edited_attr;
extern std::uint8_t colour_key;
// Puts the two above back as at start.
void reset_item_editor_state();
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
extern Dialog level_dialog;
extern Dialog name_dialog;
extern Dialog infotrons_dialog;
extern char level_text[22];
extern char name_text[24];
extern char infotrons_text[22];
// Empties the three texts above, as at start.
void reset_property_texts();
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

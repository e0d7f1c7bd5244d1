// The editor's main loop and the small commands it shares with the menus.
#pragma once

#include <cstdint>

// Keyboard drawing mode: 1 while the map cursor draws.
extern std::int16_t key_mode;

// Draws the editing screen, then handles one event after another; never returns.
[[noreturn]] void run_editor();
// Fills the 58 x 22 interior of the current level with a palette item (-1:
// the selected one) and redraws the map.
void fill_map(std::int16_t index);
void toggle_key_mode();

// The command keys and the panel's dialog spots.
void command_change_directory();            // Ctrl+D
void command_function_key();                // F1, F2, F3 with their modifiers
void panel_command(std::int16_t spot);      // spots 2, 6 and 7

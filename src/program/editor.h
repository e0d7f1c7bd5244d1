// The editor's main loop and the small commands it shares with the menus.
#pragma once

#include <cstdint>

// Draws the editing screen, then handles one event after another; never returns.
[[noreturn]] void run_editor();

// The command keys and the panel's dialog spots.
void command_change_directory();            // Ctrl+D
void command_function_key();                // F1, F2, F3 with their modifiers
void panel_command(std::int16_t spot);      // spots 2, 6 and 7

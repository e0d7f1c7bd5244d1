// The editor's main loop and the small commands it shares with the menus.
#pragma once

#include <cstdint>

// Draws the editing screen, then handles one event after another; never returns.
[[noreturn]] void run_editor();

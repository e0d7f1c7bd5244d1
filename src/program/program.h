// The program's entry, its fixed start-up order and its single way out.
#pragma once

#include <array>

#include "screen/screen.h"

// The DOS screen as it was when the program started.
extern ScreenSave start_screen;

// The three initialisers of the fixed dialog and menu records, in the order
// they must run: dialog records, menus, file dialog records.
extern const std::array<void (*)(), 3> static_initialisers;
// Runs them in that order; the entry does this before its first step.
void run_static_initialisers();

namespace editor {
// The program's entry: argument count and list as a C main receives them.
// Never returns: every end goes through exit_program.
[[noreturn]] int main(int argc, char** argv);
}  // namespace editor

// Keeps unsaved levels in a recovery copy, releases the level buffers and
// the undo history, resets the mouse, loads the standard font, puts the DOS
// screen back, says where the copy is and ends with exit code 0.
[[noreturn]] void exit_program();

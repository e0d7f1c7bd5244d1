// The program's entry, its fixed start-up order and its single way out.
#pragma once

#include <cstdint>
#include <span>

#include "screen/screen.h"

// The program layer's state: the DOS screen as it was when the program
// started, and the undo step that Shift moves made one after another join
// (its serial; 0 after any other event).
struct ProgramState {
    ScreenSave start_screen;
    std::uint32_t drag_step = 0;
    bool operator==(const ProgramState&) const = default;
};
extern ProgramState program_state;
inline ScreenSave& start_screen = program_state.start_screen;

// The initialisers of the fixed dialog and menu records, in the order they
// run: the message boxes, the help viewer and information box, the level
// property dialogs, the menus, the file dialogs.
extern const std::span<void (*const)()> static_initialisers;
// Runs them in that order and gives the Exit command the program's
// shutdown; the entry does this before its first step.
void run_static_initialisers();

// Puts every global of the logic back as a new process has it, but for the
// level buffers and their load flags, which the caller keeps or releases:
// for whatever runs the program more than once in one process (tests, fuzz
// targets, benchmarks).  The records are filled again by
// run_static_initialisers.
void reset_program_state();

namespace editor {
// The program's entry: argument count and list as a C main receives them.
// Never returns: every end goes through exit_program.
[[noreturn]] int main(int argc, char** argv);
}  // namespace editor

// Keeps unsaved levels in a recovery copy, releases the level buffers and
// the undo history, resets the mouse, loads the standard font, puts the DOS
// screen back, says where the copy is and ends with exit code 0 (1 when
// unsaved levels could not be kept).
[[noreturn]] void exit_program();

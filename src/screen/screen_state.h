// The screen layer's state in one record: the text line buffer, the modal
// boxes' screen save, the input routine's state and the mouse registers.
#pragma once

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"

struct ScreenState {
    char text_scratch[TEXT_SCRATCH_SIZE] = {};
    ScreenSave modal_save;  // shared by the modal boxes that are never open at the same time
    InputState input_state;
    platform::MouseRegs mouse_regs;  // the INT 33h register block shared by the mouse calls
    bool operator==(const ScreenState&) const = default;
};

extern ScreenState screen_state;
// screen_state as at start.
void reset_screen_state();

// The record's fields by the names the code uses.
inline auto& text_scratch = screen_state.text_scratch;
inline ScreenSave& modal_save = screen_state.modal_save;
inline InputState& input_state = screen_state.input_state;
inline platform::MouseRegs& mouse_regs = screen_state.mouse_regs;

// The one routine through which the editor reads keys and mouse presses,
// keeping the clock and the Shift, Ctrl and Alt flags current.
#pragma once

#include <cstdint>

#include "platform/pc_keyboard.h"
#include "platform/platform.h"

// The bits of InputState::mouse_buttons.
constexpr std::int16_t MOUSE_LEFT = 1;
constexpr std::int16_t MOUSE_RIGHT = 2;
constexpr std::int16_t MOUSE_MIDDLE = 4;

struct InputState {
    std::int16_t mouse_col = 0;           // 1-based text column of the pointer
    std::int16_t mouse_row = 0;           // 1-based text row of the pointer
    std::int16_t mouse_buttons = 0;       // MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE bits
    std::int16_t prev_mouse_buttons = 0;  // state of the previous poll
    std::uint8_t scan_code = 0;           // make code of the last key, 0 after a press
    std::int16_t shift_down = 0;
    std::int16_t ctrl_down = 0;
    std::int16_t alt_down = 0;
    std::int16_t edit_cursor_col = 0;     // where a cursor flag places the text cursor: a field's caret
    std::int16_t edit_cursor_row = 0;
    std::int16_t clock_last_second = 66;  // second the clock shows; 66 forces the first draw
    std::int16_t pointer_moved = 0;       // 1 when a wait with WAIT_POINTER_MOVES ended on a move
    bool operator==(const InputState&) const = default;
};

constexpr std::uint16_t WAIT_NORMAL_CURSOR = 0x01;
constexpr std::uint16_t WAIT_CURSOR_OFFSET = 0x04;
constexpr std::uint16_t WAIT_REFRESH_ONLY = 0x10;
constexpr std::uint16_t WAIT_POLL_ONCE = 0x20;
// The wait also ends, with 0 and pointer_moved set, when the pointer enters
// another cell with no button held.
constexpr std::uint16_t WAIT_POINTER_MOVES = 0x40;
// The wait only shows the screen, cursor and pointer as a wait shows them,
// and returns 0 at once.
constexpr std::uint16_t WAIT_SHOW_ONLY = 0x80;

// The keys by the keyboard's own names: CH_* characters, SCAN_* make codes.
using enum platform::Ch;
using enum platform::Scan;

std::uint8_t wait_event(std::uint16_t flags);
void mouse_show();
void mouse_hide();
// Mouse driver call with AX = function and BX = CX = DX as given.
void mouse_call(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0);

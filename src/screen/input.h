// The one routine through which the editor reads keys and mouse presses,
// keeping the clock and the Shift, Ctrl and Alt flags current.
#pragma once

#include <cstdint>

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
    std::int16_t edit_cursor_col = 0;     // where a cursor flag places the text cursor
    std::int16_t edit_cursor_row = 0;
    std::int16_t clock_last_second = 66;  // second the clock shows; 66 forces the first draw
    std::int16_t pointer_moved = 0;       // 1 when a wait with WAIT_POINTER_MOVES ended on a move
};

extern InputState input_state;

constexpr std::uint16_t WAIT_NORMAL_CURSOR = 0x01;
constexpr std::uint16_t WAIT_CURSOR_OFFSET = 0x04;
constexpr std::uint16_t WAIT_REFRESH_ONLY = 0x10;
constexpr std::uint16_t WAIT_POLL_ONCE = 0x20;
// The wait also ends, with 0 and pointer_moved set, when the pointer enters
// another cell with no button held.
constexpr std::uint16_t WAIT_POINTER_MOVES = 0x40;

// Characters of the keys the editor tests, as the keyboard gives them.
constexpr std::uint8_t CH_CTRL_B = 2;
constexpr std::uint8_t CH_CTRL_C = 3;
constexpr std::uint8_t CH_CTRL_D = 4;
constexpr std::uint8_t CH_CTRL_E = 5;
constexpr std::uint8_t CH_CTRL_F = 6;
constexpr std::uint8_t CH_CTRL_G = 7;
constexpr std::uint8_t CH_BELL = 7;
constexpr std::uint8_t CH_BACKSPACE = 8;
constexpr std::uint8_t CH_TAB = 9;
constexpr std::uint8_t CH_LINE_FEED = 10;  // Ctrl+Enter
constexpr std::uint8_t CH_CTRL_K = 11;
constexpr std::uint8_t CH_CTRL_L = 12;
constexpr std::uint8_t CH_ENTER = 13;
constexpr std::uint8_t CH_CTRL_O = 15;
constexpr std::uint8_t CH_CTRL_P = 16;
constexpr std::uint8_t CH_CTRL_R = 18;
constexpr std::uint8_t CH_CTRL_S = 19;
constexpr std::uint8_t CH_CTRL_U = 21;
constexpr std::uint8_t CH_CTRL_V = 22;
constexpr std::uint8_t CH_CTRL_X = 24;
constexpr std::uint8_t CH_CTRL_Y = 25;
constexpr std::uint8_t CH_CTRL_Z = 26;
constexpr std::uint8_t CH_ESCAPE = 27;
constexpr std::uint8_t CH_SPACE = 32;

// Scan codes of the keys the editor tests.
constexpr std::uint8_t SCAN_ESCAPE = 0x01;
constexpr std::uint8_t SCAN_UP = 0x48;
constexpr std::uint8_t SCAN_DOWN = 0x50;
constexpr std::uint8_t SCAN_LEFT = 0x4B;
constexpr std::uint8_t SCAN_RIGHT = 0x4D;
constexpr std::uint8_t SCAN_HOME = 0x47;
constexpr std::uint8_t SCAN_END = 0x4F;
constexpr std::uint8_t SCAN_PGUP = 0x49;
constexpr std::uint8_t SCAN_PGDN = 0x51;
constexpr std::uint8_t SCAN_DEL = 0x53;
constexpr std::uint8_t SCAN_F1 = 0x3B;
constexpr std::uint8_t SCAN_F2 = 0x3C;
constexpr std::uint8_t SCAN_F3 = 0x3D;
constexpr std::uint8_t SCAN_F4 = 0x3E;
constexpr std::uint8_t SCAN_F5 = 0x3F;
constexpr std::uint8_t SCAN_F10 = 0x44;
constexpr std::uint8_t SCAN_ENTER = 0x1C;
constexpr std::uint8_t SCAN_Y = 0x15;
constexpr std::uint8_t SCAN_N = 0x31;
constexpr std::uint8_t SCAN_O = 0x18;
constexpr std::uint8_t SCAN_C = 0x2E;
constexpr std::uint8_t SCAN_D = 0x20;
constexpr std::uint8_t SCAN_L = 0x26;
constexpr std::uint8_t SCAN_R = 0x13;

// The INT 33h register block shared by the mouse calls.
extern platform::MouseRegs mouse_regs;

// Puts input_state and mouse_regs back as at start.
void reset_input_state();

std::uint8_t wait_event(std::uint16_t flags);
void mouse_show();
void mouse_hide();
// Mouse driver call with AX = function and BX = CX = DX as given.
void mouse_call(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0);

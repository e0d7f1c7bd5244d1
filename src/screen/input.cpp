#include "screen/input.h"

#include "screen/screen.h"
#include "screen/screen_state.h"

void mouse_call(std::uint16_t function, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
    mouse_regs.ax = function;
    mouse_regs.bx = bx;
    mouse_regs.cx = cx;
    mouse_regs.dx = dx;
    platform::mouse_interrupt(mouse_regs);
}

void mouse_show() { mouse_call(1); }
void mouse_hide() { mouse_call(2); }

namespace {

void draw_clock_digits(const platform::TimeOfDay& now) {
    draw_clock_colon(1);
    draw_clock_digit(75, 25, static_cast<std::int16_t>(now.hour / 10));
    draw_clock_digit(76, 25, static_cast<std::int16_t>(now.hour % 10));
    draw_clock_digit(78, 25, static_cast<std::int16_t>(now.minute / 10));
    draw_clock_digit(79, 25, static_cast<std::int16_t>(now.minute % 10));
}

// One pass of the wait: keeps the clock and the shift state up to date and
// returns the character of the key read (0 for an extended key, a press, a
// refresh or a single poll).  `done` is false when more keys are waiting:
// the pass's key is then dropped as type-ahead and the wait goes on.
std::uint8_t wait_once(std::uint16_t flags, bool& done) {
    InputState& in = input_state;
    done = true;

    cursor_hide();
    if (flags & WAIT_NORMAL_CURSOR) {
        cursor_normal();
        if (flags & WAIT_CURSOR_OFFSET) {
            move_cursor(static_cast<std::int16_t>(in.edit_cursor_col + 1),
                        static_cast<std::int16_t>(in.edit_cursor_row + 1));
        } else {
            move_cursor(in.edit_cursor_col, in.edit_cursor_row);
        }
    }
    const bool waiting = (flags & (WAIT_REFRESH_ONLY | WAIT_POLL_ONCE)) == 0;
    if (waiting) {
        mouse_show();
    }

    const std::int16_t start_col = in.mouse_col;
    const std::int16_t start_row = in.mouse_row;
    in.pointer_moved = 0;
    std::uint8_t result = 0;
    for (;;) {
        const platform::TimeOfDay now = platform::time_of_day();
        if (now.second < in.clock_last_second || (flags & WAIT_REFRESH_ONLY)) {
            in.clock_last_second = now.second;
            draw_clock_digits(now);
        }
        if (now.second >= in.clock_last_second + 1) {
            ++in.clock_last_second;
            draw_clock_colon((in.clock_last_second % 2) == 0 ? 1 : 0);
        }

        const std::uint16_t shift = peek_word(BIOS_DATA_SEGMENT, BIOS_SHIFT_FLAGS);
        in.shift_down = (shift & 0x03) != 0 ? 1 : 0;
        in.ctrl_down = (shift & 0x04) != 0 ? 1 : 0;
        in.alt_down = (shift & 0x08) != 0 ? 1 : 0;
        if (flags & WAIT_REFRESH_ONLY) {
            return 0;
        }
        if (flags & WAIT_SHOW_ONLY) {
            platform::show_screen();
            mouse_hide();
            return 0;
        }

        mouse_call(3);
        in.mouse_buttons = static_cast<std::int16_t>(mouse_regs.bx);
        in.mouse_col = static_cast<std::int16_t>(mouse_regs.cx / 8 + 1);
        in.mouse_row = static_cast<std::int16_t>(mouse_regs.dx / 8 + 1);

        bool changed = false;
        if (in.mouse_buttons != in.prev_mouse_buttons || (flags & WAIT_POLL_ONCE)) {
            changed = in.mouse_buttons != in.prev_mouse_buttons;
            in.prev_mouse_buttons = in.mouse_buttons;
            if (flags & WAIT_POLL_ONCE) {
                return 0;
            }
        }
        if (changed && in.mouse_buttons != 0) {
            in.scan_code = 0;
            result = 0;
            break;
        }
        if ((flags & WAIT_POINTER_MOVES) && in.mouse_buttons == 0 &&
            (in.mouse_col != start_col || in.mouse_row != start_row)) {
            in.scan_code = 0;
            in.pointer_moved = 1;
            result = 0;
            break;
        }

        if (platform::key_waiting()) {
            result = platform::read_char();
            if (result == 0) {
                platform::read_char();  // the extended key's second byte
            }
            in.scan_code = platform::last_scan_code();
            break;
        }
    }

    mouse_hide();
    // An event counts only once the keyboard buffer is empty: type-ahead is
    // read and dropped, and the last key wins.
    done = !platform::key_waiting();
    return result;
}

}  // namespace

std::uint8_t wait_event(std::uint16_t flags) {
    bool done = false;
    std::uint8_t result = 0;
    do {
        result = wait_once(flags, done);
    } while (!done);
    return result;
}

// What the terminal database says about the terminal in use: the strings
// that switch its modes and the number of colours.  Kept apart because the
// database's header defines many short macro names.
#pragma once

#include <string>

namespace platform::terminal {

struct TerminalModes {
    bool described = false;    // the database knows this terminal
    bool addressable = true;   // it can place the cursor
    std::string enter_screen;  // alternate screen on / off (empty when there is none)
    std::string leave_screen;
    std::string keypad_on;     // application cursor keys and keypad on / off
    std::string keypad_off;
    std::string cursor_hide;
    std::string cursor_show;
    int colours = 8;
    bool back_colour_erase = false;  // an erase fills with the current background (bce)
    bool direct_colour = false;      // it shows 24-bit colours (RGB, or tmux's Tc)
    std::string f11_sends;             // what F11 and F13 send (kf11, kf13)
    std::string f13_sends;
};

// Looks up `term` (the TERM value, may be null) for the terminal on fd.
// When the database does not know it, describes an xterm-like terminal.
TerminalModes read_terminal_modes(const char* term, int fd);

}  // namespace platform::terminal

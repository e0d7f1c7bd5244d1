// Turns the bytes a terminal sends into the keys of a PC keyboard (BIOS
// character, set-1 make code, shift flags) and into mouse driver reports.
//
// Accepted: printable ASCII and UTF-8 text; control characters; ESC before
// a key for Alt; CSI and SS3 sequences of cursor, editing, keypad and
// function keys in their xterm, rxvt, Linux console, screen and tmux forms,
// with xterm's modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8);
// xterm's modifyOtherKeys (CSI 27;m;k~) and CSI k;m u, which is also how
// the progressive keyboard protocol's disambiguate mode sends Escape, Ctrl
// and Alt chords and keypad keys; SGR 1006 and X10 mouse reports.  The
// terminal's answer to the protocol's query (CSI ? flags u) is noted.
// Unknown sequences are dropped whole.
//
// A lone ESC becomes the Escape key only once no byte has followed it for
// ESCAPE_QUIET_MS; an unfinished sequence waits for the rest of it and is
// given up after SEQUENCE_QUIET_MS without ever becoming Escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backend.h"

namespace platform::terminal {

constexpr int ESCAPE_QUIET_MS = 100;
constexpr int SEQUENCE_QUIET_MS = 500;

struct InputEvent {
    enum class Kind : std::uint8_t { KEY, MOUSE };
    Kind kind = Kind::KEY;
    KeyEvent key;       // when kind is KEY
    MouseReport mouse;  // when kind is MOUSE
};

class InputDecoder {
public:
    // Adds bytes that arrived at now_ms (a monotonic clock).
    void feed(const char* bytes, std::size_t count, std::int64_t now_ms);
    // Appends the events that the bytes so far make up.  An unfinished tail
    // is kept for the next call unless its quiet time is over at now_ms.
    void decode(std::int64_t now_ms, std::vector<InputEvent>& out);
    // When the kept tail will be settled by decode without further input;
    // -1 when nothing is kept.
    std::int64_t deadline() const;
    bool holding() const { return !pending_.empty(); }
    // The terminal has answered the progressive keyboard protocol's query.
    bool keyboard_protocol_answered() const { return protocol_answered_; }

private:
    std::string pending_;           // bytes not yet decoded
    std::int64_t last_input_ms_ = 0;  // arrival of the latest bytes
    std::uint16_t buttons_ = 0;     // mouse buttons held, as last reported
    bool protocol_answered_ = false;
    // Inside an overlong sequence, dropped up to its final byte: which part
    // of it the bytes so far have reached.
    enum class Discarding : std::uint8_t { NONE, CSI_PARAMETERS, CSI_INTERMEDIATES, SS3_PARAMETERS };
    Discarding discarding_ = Discarding::NONE;
    friend struct Parser;
};

// On the Linux console Shift, Ctrl and Alt change nothing in what most keys
// send; the console tells the real state (TIOCLINUX subcode 6: bit 0 Shift,
// 2 Ctrl, 3 Alt, 4 left Shift, 5 right Shift, 6/7 left/right Ctrl).  Adds it
// to a key and makes the key what the PC gives for that combination
// (shifted F11/F12 are Shift+F1/F2 there; Ctrl+Enter is 10, Shift+Tab 0).
void apply_console_shift(KeyEvent& key, std::uint8_t shift_state);

}  // namespace platform::terminal

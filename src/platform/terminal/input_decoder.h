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
// ESCAPE_QUIET_MS, or at once when it came alone in a read of its own and
// the next read starts with something that cannot continue it (another ESC,
// a control character or text: only "[" and "O" continue a sequence); an
// unfinished sequence waits for the rest of it and is given up after
// SEQUENCE_QUIET_MS without ever becoming Escape.
//
// Mouse presses and releases beyond the 80 x 25 screen (a larger terminal)
// are dropped, and so is whatever a button pressed there reports later; a
// button pressed on the screen and dragged off it keeps reporting at the
// nearest cell, its release too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform::terminal {

constexpr int ESCAPE_QUIET_MS = 100;
constexpr int SEQUENCE_QUIET_MS = 500;

// How a terminal sends the shifted function keys.  XTERM: a modifier
// parameter (CSI 1;2P is Shift+F1), CSI 23~ and 24~ are F11 and F12.
// SHIFT_ADDS_TEN: Shift+F1 to Shift+F10 send the codes of F11 to F20, so
// CSI 23~ and 24~ are read as Shift+F1 and Shift+F2 (the PC has no use for
// F11 and F12 alone; the window keeps F11 for full screen).
enum class FunctionKeys : std::uint8_t { XTERM, SHIFT_ADDS_TEN };

// The terminals the decoder knows by name, for when the terminal database
// has no entry for TERM.  With an entry, its kf11 and kf13 decide: rxvt's
// scheme gives F13 (Shift+F3) the code after F12's, CSI 25~.
struct KnownTerminal {
    const char* term_prefix;
    FunctionKeys keys;
};
constexpr KnownTerminal KNOWN_TERMINALS[] = {
    {"xterm", FunctionKeys::XTERM},           // xterm, and kitty, VTE and most others that say they are one
    {"tmux", FunctionKeys::XTERM},            // tmux, which sends xterm's forms whatever the outer terminal
    {"screen", FunctionKeys::XTERM},          // GNU screen, and tmux under its default TERM
    {"rxvt", FunctionKeys::SHIFT_ADDS_TEN},   // rxvt, rxvt-unicode (urxvt)
    {"linux", FunctionKeys::SHIFT_ADDS_TEN},  // the Linux console read from afar (on it, its shift state decides)
};

// The scheme of TERM (may be null) given the database's kf11 and kf13
// (empty when it has no entry or no such key).
FunctionKeys function_keys_of(const char* term, bool described, const std::string& kf11, const std::string& kf13);

struct InputEvent {
    enum class Kind : std::uint8_t { KEY, MOUSE };
    Kind kind = Kind::KEY;
    KeyEvent key;       // when kind is KEY
    MouseReport mouse;  // when kind is MOUSE
};

class InputDecoder {
public:
    explicit InputDecoder(FunctionKeys keys = FunctionKeys::XTERM) : function_keys_(keys) {}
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
    // The terminal has answered the primary device attributes query (CSI c),
    // which every terminal answers after any query asked before it.
    bool device_attributes_answered() const { return attributes_answered_; }

private:
    std::string pending_;           // bytes not yet decoded
    std::int64_t last_input_ms_ = 0;  // arrival of the latest bytes
    std::uint16_t buttons_ = 0;     // mouse buttons held, as last reported
    std::uint16_t buttons_beyond_ = 0;  // buttons pressed beyond the screen, not reported
    FunctionKeys function_keys_;
    bool protocol_answered_ = false;
    bool attributes_answered_ = false;
    bool lone_escape_read_ = false;  // the latest read was one ESC and nothing else
    bool escape_settled_ = false;    // the pending lone ESC is the Escape key, whatever follows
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

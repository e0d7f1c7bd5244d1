// The PC keyboard as the BIOS reads it: the set-1 make codes of its keys,
// the characters of the key buffer, the shift flags, and for each key the
// character it gives alone, with Shift, with Ctrl and with Alt (US layout).
// Every backend turns its host's keys into these, and the logic and the
// tests speak of keys by these names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// BIOS shift-flag bits as the logic reads them at 0040:0017.
constexpr std::uint16_t KBD_RIGHT_SHIFT = 0x01;
constexpr std::uint16_t KBD_LEFT_SHIFT = 0x02;
constexpr std::uint16_t KBD_CTRL = 0x04;
constexpr std::uint16_t KBD_ALT = 0x08;

// One key as the keyboard sends it: the character the BIOS gives (0 for an
// extended key), the set-1 make code, and the shift flags held with it.
struct KeyEvent {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    std::uint16_t flags = 0;
};

// Set-1 make codes.  Gray keys give the make code without the E0 prefix, as
// port 0x60 shows it after the prefix; the keypad shares the cursor keys'.
enum Scan : std::uint8_t {
    SCAN_NONE = 0x00,
    SCAN_ESCAPE = 0x01,
    SCAN_1 = 0x02, SCAN_2, SCAN_3, SCAN_4, SCAN_5, SCAN_6, SCAN_7, SCAN_8, SCAN_9, SCAN_0,
    SCAN_MINUS = 0x0C,
    SCAN_EQUALS = 0x0D,
    SCAN_BACKSPACE = 0x0E,
    SCAN_TAB = 0x0F,
    SCAN_Q = 0x10, SCAN_W, SCAN_E, SCAN_R, SCAN_T, SCAN_Y, SCAN_U, SCAN_I, SCAN_O, SCAN_P,
    SCAN_LEFT_BRACKET = 0x1A,
    SCAN_RIGHT_BRACKET = 0x1B,
    SCAN_ENTER = 0x1C,
    SCAN_CTRL = 0x1D,
    SCAN_A = 0x1E, SCAN_S, SCAN_D, SCAN_F, SCAN_G, SCAN_H, SCAN_J, SCAN_K, SCAN_L,
    SCAN_SEMICOLON = 0x27,
    SCAN_QUOTE = 0x28,
    SCAN_GRAVE = 0x29,
    SCAN_LEFT_SHIFT = 0x2A,
    SCAN_BACKSLASH = 0x2B,
    SCAN_Z = 0x2C, SCAN_X, SCAN_C, SCAN_V, SCAN_B, SCAN_N, SCAN_M,
    SCAN_COMMA = 0x33,
    SCAN_PERIOD = 0x34,
    SCAN_SLASH = 0x35,
    SCAN_RIGHT_SHIFT = 0x36,
    SCAN_PAD_STAR = 0x37,
    SCAN_ALT = 0x38,
    SCAN_SPACE = 0x39,
    SCAN_CAPS_LOCK = 0x3A,
    SCAN_F1 = 0x3B, SCAN_F2, SCAN_F3, SCAN_F4, SCAN_F5, SCAN_F6, SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10,
    SCAN_NUM_LOCK = 0x45,
    SCAN_SCROLL_LOCK = 0x46,
    SCAN_HOME = 0x47,
    SCAN_UP = 0x48,
    SCAN_PGUP = 0x49,
    SCAN_PAD_MINUS = 0x4A,
    SCAN_LEFT = 0x4B,
    SCAN_CENTER = 0x4C,  // keypad 5 without Num Lock
    SCAN_RIGHT = 0x4D,
    SCAN_PAD_PLUS = 0x4E,
    SCAN_END = 0x4F,
    SCAN_DOWN = 0x50,
    SCAN_PGDN = 0x51,
    SCAN_INSERT = 0x52,
    SCAN_DEL = 0x53,
    SCAN_NON_US_BACKSLASH = 0x56,
    SCAN_F11 = 0x57,
    SCAN_F12 = 0x58,
};

// Characters of the key buffer that have no printable look of their own.
enum Ch : std::uint8_t {
    CH_NONE = 0,  // an extended key
    CH_CTRL_A = 1, CH_CTRL_B, CH_CTRL_C, CH_CTRL_D, CH_CTRL_E, CH_CTRL_F, CH_CTRL_G, CH_CTRL_H, CH_CTRL_I,
    CH_CTRL_J, CH_CTRL_K, CH_CTRL_L, CH_CTRL_M, CH_CTRL_N, CH_CTRL_O, CH_CTRL_P, CH_CTRL_Q, CH_CTRL_R,
    CH_CTRL_S, CH_CTRL_T, CH_CTRL_U, CH_CTRL_V, CH_CTRL_W, CH_CTRL_X, CH_CTRL_Y, CH_CTRL_Z,
    CH_BELL = 7,
    CH_BACKSPACE = 8,
    CH_TAB = 9,
    CH_LINE_FEED = 10,  // Ctrl+Enter
    CH_ENTER = 13,
    CH_ESCAPE = 27,
    CH_CTRL_BACKSLASH = 0x1C,
    CH_CTRL_RIGHT_BRACKET = 0x1D,
    CH_CTRL_6 = 0x1E,
    CH_CTRL_MINUS = 0x1F,
    CH_SPACE = 32,
    CH_CTRL_BACKSPACE = 0x7F,
};

// What the BIOS enters for a key: the character alone, with Shift, with
// Ctrl and with Alt (NO_KEY where it enters no key at all), and for a key
// of the keypad the character with Num Lock.  An extended key gives 0.
constexpr std::int16_t NO_KEY = -1;
struct KeyChars {
    std::int16_t plain = 0;
    std::int16_t shifted = 0;
    std::int16_t ctrl = 0;
    std::int16_t alt = 0;
    std::int16_t numpad = 0;
};

constexpr std::size_t SCAN_CODES = SCAN_F12 + 1;

// The keypad's keys 0 to 9 and its point, by the digit.
inline constexpr std::array<Scan, 11> PAD_SCANS = {SCAN_INSERT, SCAN_END,  SCAN_DOWN, SCAN_PGDN, SCAN_LEFT, SCAN_CENTER,
                                                   SCAN_RIGHT,  SCAN_HOME, SCAN_UP,   SCAN_PGUP, SCAN_DEL};

inline constexpr std::array<KeyChars, SCAN_CODES> KEY_CHARS = [] {
    std::array<KeyChars, SCAN_CODES> t{};
    const auto typing = [&](Scan s, char plain, char shifted, int ctrl = NO_KEY) {
        t[s] = {plain, shifted, static_cast<std::int16_t>(ctrl), 0, 0};
    };
    constexpr char letters[] = "qwertyuiopasdfghjklzxcvbnm";
    constexpr Scan letter_scans[] = {SCAN_Q, SCAN_W, SCAN_E, SCAN_R, SCAN_T, SCAN_Y, SCAN_U, SCAN_I, SCAN_O,
                                     SCAN_P, SCAN_A, SCAN_S, SCAN_D, SCAN_F, SCAN_G, SCAN_H, SCAN_J, SCAN_K,
                                     SCAN_L, SCAN_Z, SCAN_X, SCAN_C, SCAN_V, SCAN_B, SCAN_N, SCAN_M};
    for (std::size_t i = 0; i < std::size(letter_scans); ++i) {
        typing(letter_scans[i], letters[i], static_cast<char>(letters[i] - 'a' + 'A'), letters[i] - 'a' + 1);
    }
    typing(SCAN_1, '1', '!');
    typing(SCAN_2, '2', '@', 0);
    typing(SCAN_3, '3', '#');
    typing(SCAN_4, '4', '$');
    typing(SCAN_5, '5', '%');
    typing(SCAN_6, '6', '^', CH_CTRL_6);
    typing(SCAN_7, '7', '&');
    typing(SCAN_8, '8', '*');
    typing(SCAN_9, '9', '(');
    typing(SCAN_0, '0', ')');
    typing(SCAN_MINUS, '-', '_', CH_CTRL_MINUS);
    typing(SCAN_EQUALS, '=', '+');
    typing(SCAN_LEFT_BRACKET, '[', '{', CH_ESCAPE);
    typing(SCAN_RIGHT_BRACKET, ']', '}', CH_CTRL_RIGHT_BRACKET);
    typing(SCAN_BACKSLASH, '\\', '|', CH_CTRL_BACKSLASH);
    typing(SCAN_NON_US_BACKSLASH, '\\', '|', CH_CTRL_BACKSLASH);
    typing(SCAN_SEMICOLON, ';', ':');
    typing(SCAN_QUOTE, '\'', '"');
    typing(SCAN_GRAVE, '`', '~');
    typing(SCAN_COMMA, ',', '<');
    typing(SCAN_PERIOD, '.', '>');
    typing(SCAN_SLASH, '/', '?');
    typing(SCAN_PAD_STAR, '*', '*');
    typing(SCAN_PAD_MINUS, '-', '-');
    typing(SCAN_PAD_PLUS, '+', '+');
    t[SCAN_ESCAPE] = {CH_ESCAPE, CH_ESCAPE, CH_ESCAPE, 0, 0};
    t[SCAN_BACKSPACE] = {CH_BACKSPACE, CH_BACKSPACE, CH_CTRL_BACKSPACE, 0, 0};
    t[SCAN_TAB] = {CH_TAB, 0, 0, 0, 0};
    t[SCAN_ENTER] = {CH_ENTER, CH_ENTER, CH_LINE_FEED, 0, 0};
    t[SCAN_SPACE] = {CH_SPACE, CH_SPACE, CH_SPACE, CH_SPACE, 0};
    constexpr char pad_chars[] = "0123456789.";
    for (std::size_t i = 0; i < PAD_SCANS.size(); ++i) {
        t[PAD_SCANS[i]].numpad = pad_chars[i];
    }
    return t;
}();

constexpr KeyChars key_chars(std::uint8_t scan) { return scan < SCAN_CODES ? KEY_CHARS[scan] : KeyChars{}; }

// A physical key: its make code, and whether it is the keypad's key of that
// make code (keypad 7 rather than Home, keypad / rather than /).
struct PcKey {
    Scan scan = SCAN_NONE;
    bool keypad = false;
};

// The shift state a key is pressed in.
struct Shifts {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// The character the BIOS enters for the key in that shift state, or NO_KEY
// when it enters none.
constexpr int bios_character(PcKey key, Shifts s) {
    const KeyChars c = key_chars(key.scan);
    if (key.keypad && c.numpad != 0) {
        // Num Lock and Shift cancel each other, as on the PC.
        if (!s.alt && !s.ctrl && s.num_lock != s.shift) {
            return c.numpad;
        }
        return key.scan == SCAN_CENTER ? NO_KEY : 0;  // no cursor key under keypad 5
    }
    if (s.alt) {
        return c.alt;
    }
    if (s.ctrl) {
        return c.ctrl;
    }
    if (key.keypad) {
        return c.plain;  // the keypad's operators type the same with Shift
    }
    const bool letter = c.plain >= 'a' && c.plain <= 'z';
    return (letter ? s.shift != s.caps_lock : s.shift) ? c.shifted : c.plain;
}

constexpr Shifts shifts_of(std::uint16_t flags) {
    Shifts s;
    s.shift = (flags & (KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT)) != 0;
    s.ctrl = (flags & KBD_CTRL) != 0;
    s.alt = (flags & KBD_ALT) != 0;
    return s;
}

// The key a press of the main block's key gives with those shift flags (a
// combination the BIOS ignores gives character 0).
constexpr KeyEvent pc_key(Scan scan, std::uint16_t flags = 0) {
    const int ch = bios_character(PcKey{scan}, shifts_of(flags));
    return KeyEvent{static_cast<std::uint8_t>(ch == NO_KEY ? 0 : ch), scan, flags};
}

// Presses of the keys that have a name rather than a character.
namespace keys {
inline constexpr KeyEvent ESCAPE = pc_key(SCAN_ESCAPE);
inline constexpr KeyEvent ENTER = pc_key(SCAN_ENTER);
inline constexpr KeyEvent CTRL_ENTER = pc_key(SCAN_ENTER, KBD_CTRL);
inline constexpr KeyEvent TAB = pc_key(SCAN_TAB);
inline constexpr KeyEvent BACKSPACE = pc_key(SCAN_BACKSPACE);
inline constexpr KeyEvent SPACE = pc_key(SCAN_SPACE);
inline constexpr KeyEvent UP = pc_key(SCAN_UP);
inline constexpr KeyEvent DOWN = pc_key(SCAN_DOWN);
inline constexpr KeyEvent LEFT = pc_key(SCAN_LEFT);
inline constexpr KeyEvent RIGHT = pc_key(SCAN_RIGHT);
inline constexpr KeyEvent HOME = pc_key(SCAN_HOME);
inline constexpr KeyEvent END = pc_key(SCAN_END);
inline constexpr KeyEvent PGUP = pc_key(SCAN_PGUP);
inline constexpr KeyEvent PGDN = pc_key(SCAN_PGDN);
inline constexpr KeyEvent INSERT = pc_key(SCAN_INSERT);
inline constexpr KeyEvent DEL = pc_key(SCAN_DEL);
inline constexpr KeyEvent F1 = pc_key(SCAN_F1);
inline constexpr KeyEvent F2 = pc_key(SCAN_F2);
inline constexpr KeyEvent F3 = pc_key(SCAN_F3);
inline constexpr KeyEvent F4 = pc_key(SCAN_F4);
inline constexpr KeyEvent F5 = pc_key(SCAN_F5);
inline constexpr KeyEvent F10 = pc_key(SCAN_F10);
inline constexpr KeyEvent F12 = pc_key(SCAN_F12);
}  // namespace keys

// The key, and whether Shift is held, that types a character on the US
// layout: the first by make code; scan SCAN_NONE when no key types it.
struct TypedKey {
    Scan scan = SCAN_NONE;
    bool shift = false;
};
constexpr TypedKey typed_key(std::uint8_t ch) {
    if (ch == 0) {
        return {};
    }
    for (std::size_t s = 0; s < SCAN_CODES; ++s) {
        if (KEY_CHARS[s].plain == ch) {
            return {static_cast<Scan>(s), false};
        }
        if (KEY_CHARS[s].shifted == ch) {
            return {static_cast<Scan>(s), true};
        }
    }
    return {};
}

// ------------------------------------------------ keys of other layouts ---

// The rule of every backend for keyboards whose layout is not the US one
// (the key labelled Z of a German keyboard sits where the US Y is), so that
// the window, the page and the terminal give the same keys.

// With Ctrl or Alt held, a key whose layout gives a letter (by what it
// prints, not where it sits) is that letter's key: its control character or
// its Alt key, with the US make code of the letter.  `layout_character` is
// the key's character on the layout; Shift in `flags` may make it a capital.
// Not a letter: nothing (has_value false), and the key stays the physical one.
struct LayoutKey {
    bool has_value = false;
    KeyEvent key;
};
constexpr LayoutKey layout_chord(char32_t layout_character, std::uint16_t flags) {
    if ((flags & (KBD_CTRL | KBD_ALT)) == 0) {
        return {};
    }
    char32_t c = layout_character;
    if (c >= U'A' && c <= U'Z') {
        c = c - U'A' + U'a';
    }
    if (c < U'a' || c > U'z') {
        return {};
    }
    return {true, pc_key(typed_key(static_cast<std::uint8_t>(c)).scan, flags)};
}

// A character typed on the layout, already in the code page (0 when it has
// none: then no key is typed at all).  An ASCII character carries the US
// make code of the key that types it, as the terminal sees it, so that a
// question answered by the letter Y takes the key that prints Y; another
// character keeps the make code of the key pressed (`physical`).
constexpr LayoutKey typed_character(std::uint8_t ch, std::uint8_t physical, std::uint16_t flags) {
    if (ch == 0) {
        return {};
    }
    const TypedKey t = ch < 0x80 ? typed_key(ch) : TypedKey{};
    return {true, KeyEvent{ch, t.scan != SCAN_NONE ? static_cast<std::uint8_t>(t.scan) : physical, flags}};
}

}  // namespace platform

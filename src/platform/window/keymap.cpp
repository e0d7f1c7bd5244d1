// SDL keyboard input as the PC keyboard and BIOS give it.

#include "platform/window/keymap.h"

#include <array>

#include "platform/cp437.h"

namespace platform::window {
namespace {

// How the BIOS turns a key and the shift state into a character.
enum class Kind : std::uint8_t {
    LETTER,     // a-z: Shift and Caps Lock give capitals, Ctrl gives 1-26
    CHARACTER,  // normal and shifted character, Ctrl as given
    CONTROL,    // Escape, Backspace, Tab, Enter, Space: all four given
    EXTENDED,   // function and cursor keys: character 0
    KEYPAD,     // digit or point with Num Lock (or Shift without it), else a cursor key
};

constexpr int NONE = -1;  // the BIOS enters no key for this combination

struct KeyRow {
    SDL_Scancode code;
    std::uint8_t scan;
    Kind kind;
    std::uint8_t normal = 0;
    std::uint8_t shifted = 0;
    int ctrl = NONE;
    int alt = 0;
};

constexpr KeyRow letter(SDL_Scancode code, std::uint8_t scan, char c) {
    return {code, scan, Kind::LETTER, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c - 'a' + 'A'),
            c - 'a' + 1, 0};
}
constexpr KeyRow character(SDL_Scancode code, std::uint8_t scan, char normal, char shifted, int ctrl = NONE) {
    return {code, scan, Kind::CHARACTER, static_cast<std::uint8_t>(normal), static_cast<std::uint8_t>(shifted),
            ctrl, 0};
}
constexpr KeyRow control(SDL_Scancode code, std::uint8_t scan, std::uint8_t normal, std::uint8_t shifted, int ctrl,
                         int alt) {
    return {code, scan, Kind::CONTROL, normal, shifted, ctrl, alt};
}
constexpr KeyRow extended(SDL_Scancode code, std::uint8_t scan) { return {code, scan, Kind::EXTENDED}; }
constexpr KeyRow keypad(SDL_Scancode code, std::uint8_t scan, char c) {
    return {code, scan, Kind::KEYPAD, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c), 0, 0};
}

// Set-1 make codes of the keys that enter the BIOS buffer.  Gray keys give
// the make code without the E0 prefix, as port 0x60 shows it after the prefix.
constexpr std::array KEY_TABLE = {
    letter(SDL_SCANCODE_A, 0x1E, 'a'), letter(SDL_SCANCODE_B, 0x30, 'b'), letter(SDL_SCANCODE_C, 0x2E, 'c'),
    letter(SDL_SCANCODE_D, 0x20, 'd'), letter(SDL_SCANCODE_E, 0x12, 'e'), letter(SDL_SCANCODE_F, 0x21, 'f'),
    letter(SDL_SCANCODE_G, 0x22, 'g'), letter(SDL_SCANCODE_H, 0x23, 'h'), letter(SDL_SCANCODE_I, 0x17, 'i'),
    letter(SDL_SCANCODE_J, 0x24, 'j'), letter(SDL_SCANCODE_K, 0x25, 'k'), letter(SDL_SCANCODE_L, 0x26, 'l'),
    letter(SDL_SCANCODE_M, 0x32, 'm'), letter(SDL_SCANCODE_N, 0x31, 'n'), letter(SDL_SCANCODE_O, 0x18, 'o'),
    letter(SDL_SCANCODE_P, 0x19, 'p'), letter(SDL_SCANCODE_Q, 0x10, 'q'), letter(SDL_SCANCODE_R, 0x13, 'r'),
    letter(SDL_SCANCODE_S, 0x1F, 's'), letter(SDL_SCANCODE_T, 0x14, 't'), letter(SDL_SCANCODE_U, 0x16, 'u'),
    letter(SDL_SCANCODE_V, 0x2F, 'v'), letter(SDL_SCANCODE_W, 0x11, 'w'), letter(SDL_SCANCODE_X, 0x2D, 'x'),
    letter(SDL_SCANCODE_Y, 0x15, 'y'), letter(SDL_SCANCODE_Z, 0x2C, 'z'),

    character(SDL_SCANCODE_1, 0x02, '1', '!'), character(SDL_SCANCODE_2, 0x03, '2', '@', 0),
    character(SDL_SCANCODE_3, 0x04, '3', '#'), character(SDL_SCANCODE_4, 0x05, '4', '$'),
    character(SDL_SCANCODE_5, 0x06, '5', '%'), character(SDL_SCANCODE_6, 0x07, '6', '^', 0x1E),
    character(SDL_SCANCODE_7, 0x08, '7', '&'), character(SDL_SCANCODE_8, 0x09, '8', '*'),
    character(SDL_SCANCODE_9, 0x0A, '9', '('), character(SDL_SCANCODE_0, 0x0B, '0', ')'),
    character(SDL_SCANCODE_MINUS, 0x0C, '-', '_', 0x1F), character(SDL_SCANCODE_EQUALS, 0x0D, '=', '+'),
    character(SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{', 0x1B),
    character(SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}', 0x1D),
    character(SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|', 0x1C),
    character(SDL_SCANCODE_NONUSHASH, 0x2B, '\\', '|', 0x1C),
    character(SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\', '|', 0x1C),
    character(SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'), character(SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'),
    character(SDL_SCANCODE_GRAVE, 0x29, '`', '~'), character(SDL_SCANCODE_COMMA, 0x33, ',', '<'),
    character(SDL_SCANCODE_PERIOD, 0x34, '.', '>'), character(SDL_SCANCODE_SLASH, 0x35, '/', '?'),
    character(SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'), character(SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'),
    character(SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'), character(SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'),

    control(SDL_SCANCODE_ESCAPE, 0x01, 27, 27, 27, 0), control(SDL_SCANCODE_BACKSPACE, 0x0E, 8, 8, 127, 0),
    control(SDL_SCANCODE_TAB, 0x0F, 9, 0, 0, 0), control(SDL_SCANCODE_RETURN, 0x1C, 13, 13, 10, 0),
    control(SDL_SCANCODE_KP_ENTER, 0x1C, 13, 13, 10, 0), control(SDL_SCANCODE_SPACE, 0x39, 32, 32, 32, 32),

    extended(SDL_SCANCODE_F1, 0x3B), extended(SDL_SCANCODE_F2, 0x3C), extended(SDL_SCANCODE_F3, 0x3D),
    extended(SDL_SCANCODE_F4, 0x3E), extended(SDL_SCANCODE_F5, 0x3F), extended(SDL_SCANCODE_F6, 0x40),
    extended(SDL_SCANCODE_F7, 0x41), extended(SDL_SCANCODE_F8, 0x42), extended(SDL_SCANCODE_F9, 0x43),
    extended(SDL_SCANCODE_F10, 0x44), extended(SDL_SCANCODE_F12, 0x58),
    extended(SDL_SCANCODE_INSERT, 0x52), extended(SDL_SCANCODE_DELETE, 0x53), extended(SDL_SCANCODE_HOME, 0x47),
    extended(SDL_SCANCODE_END, 0x4F), extended(SDL_SCANCODE_PAGEUP, 0x49), extended(SDL_SCANCODE_PAGEDOWN, 0x51),
    extended(SDL_SCANCODE_UP, 0x48), extended(SDL_SCANCODE_DOWN, 0x50), extended(SDL_SCANCODE_LEFT, 0x4B),
    extended(SDL_SCANCODE_RIGHT, 0x4D),

    keypad(SDL_SCANCODE_KP_7, 0x47, '7'), keypad(SDL_SCANCODE_KP_8, 0x48, '8'),
    keypad(SDL_SCANCODE_KP_9, 0x49, '9'), keypad(SDL_SCANCODE_KP_4, 0x4B, '4'),
    keypad(SDL_SCANCODE_KP_5, 0x4C, '5'), keypad(SDL_SCANCODE_KP_6, 0x4D, '6'),
    keypad(SDL_SCANCODE_KP_1, 0x4F, '1'), keypad(SDL_SCANCODE_KP_2, 0x50, '2'),
    keypad(SDL_SCANCODE_KP_3, 0x51, '3'), keypad(SDL_SCANCODE_KP_0, 0x52, '0'),
    keypad(SDL_SCANCODE_KP_PERIOD, 0x53, '.'),
};

const KeyRow* find_row(SDL_Scancode code) {
    for (const KeyRow& row : KEY_TABLE) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

std::uint8_t ascii_scan(std::uint8_t c) {
    for (const KeyRow& row : KEY_TABLE) {
        if ((row.kind == Kind::LETTER || row.kind == Kind::CHARACTER || row.kind == Kind::CONTROL) &&
            (row.normal == c || row.shifted == c) && row.code != SDL_SCANCODE_KP_DIVIDE &&
            row.code != SDL_SCANCODE_KP_MULTIPLY && row.code != SDL_SCANCODE_KP_MINUS &&
            row.code != SDL_SCANCODE_KP_PLUS) {
            return row.scan;
        }
    }
    return 0;
}

char32_t to_lower(char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        return c - U'A' + U'a';
    }
    return c;
}

}  // namespace

std::uint16_t bios_flags(std::uint16_t sdl_mod) {
    std::uint16_t flags = 0;
    if ((sdl_mod & KMOD_RSHIFT) != 0) {
        flags |= KBD_RIGHT_SHIFT;
    }
    if ((sdl_mod & KMOD_LSHIFT) != 0) {
        flags |= KBD_LEFT_SHIFT;
    }
    if ((sdl_mod & KMOD_CTRL) != 0) {
        flags |= KBD_CTRL;
    }
    if ((sdl_mod & KMOD_ALT) != 0) {
        flags |= KBD_ALT;
    }
    return flags;
}

std::optional<KeyEvent> bios_key(SDL_Scancode scancode, std::uint16_t sdl_mod) {
    const KeyRow* row = find_row(scancode);
    if (row == nullptr) {
        return std::nullopt;
    }
    const bool shift = (sdl_mod & KMOD_SHIFT) != 0;
    const bool ctrl = (sdl_mod & KMOD_CTRL) != 0;
    const bool alt = (sdl_mod & KMOD_ALT) != 0;
    const bool caps = (sdl_mod & KMOD_CAPS) != 0;
    const bool num = (sdl_mod & KMOD_NUM) != 0;

    KeyEvent key;
    key.scan = row->scan;
    key.flags = bios_flags(sdl_mod);
    int ch = 0;
    switch (row->kind) {
    case Kind::EXTENDED:
        ch = 0;
        break;
    case Kind::KEYPAD:
        // Num Lock and Shift cancel each other, as on the PC.
        if (!alt && !ctrl && num != shift) {
            ch = row->normal;
        } else if (row->code == SDL_SCANCODE_KP_5) {
            return std::nullopt;  // no cursor key under keypad 5
        } else {
            ch = 0;
        }
        break;
    case Kind::LETTER:
    case Kind::CHARACTER:
    case Kind::CONTROL:
        if (alt) {
            ch = row->alt;
        } else if (ctrl) {
            ch = row->ctrl;
        } else if (row->kind == Kind::LETTER) {
            ch = shift != caps ? row->shifted : row->normal;
        } else {
            ch = shift ? row->shifted : row->normal;
        }
        break;
    }
    if (ch == NONE) {
        return std::nullopt;
    }
    key.ch = static_cast<std::uint8_t>(ch);
    return key;
}

std::vector<char32_t> decode_utf8(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = utf8_step(text.substr(i));
        if (step.kind == Utf8Step::INCOMPLETE) {
            break;  // SDL sends whole characters; a cut one is dropped
        }
        if (step.kind == Utf8Step::CHARACTER) {
            out.push_back(step.c);
        }
        i += step.length;
    }
    return out;
}

// --------------------------------------------------------- KeyDecoder ---

void KeyDecoder::release_held(std::vector<KeyEvent>& out) {
    if (held_) {
        out.push_back(held_->fallback);
        held_.reset();
    }
}

SDL_Scancode letter_position(SDL_Scancode scancode, SDL_Keycode layout_key) {
    if (layout_key >= 'a' && layout_key <= 'z') {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (layout_key - 'a'));
    }
    if (layout_key >= 'A' && layout_key <= 'Z') {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (layout_key - 'A'));
    }
    return scancode;
}

void KeyDecoder::key_down(SDL_Scancode scancode, SDL_Keycode layout_key, std::uint16_t sdl_mod,
                          std::uint32_t now_ms, std::vector<KeyEvent>& out) {
    scancode = letter_position(scancode, layout_key);
    const std::optional<KeyEvent> key = bios_key(scancode, sdl_mod);
    if (!key) {
        return;  // a shift key or one the BIOS ignores; a held key still waits for its text
    }
    release_held(out);
    drop_next_text_ = false;

    const bool ctrl = (sdl_mod & KMOD_CTRL) != 0;
    const bool left_alt = (sdl_mod & KMOD_LALT) != 0;
    const bool right_alt = (sdl_mod & KMOD_RALT) != 0;
    // The character the key would type without Alt tells whether it types text.
    const std::optional<KeyEvent> plain = bios_key(scancode, static_cast<std::uint16_t>(sdl_mod & ~KMOD_ALT));
    const bool printable = plain && plain->ch >= 0x20 && plain->ch < 0x7F;
    if (!printable || ctrl || left_alt) {
        out.push_back(*key);
        // Alt+A comes with the text "a", which the PC does not type.  A key
        // that types nothing (an arrow, Delete) brings no text: what comes
        // next is text of its own (an input method, a compose sequence).
        drop_next_text_ = printable;
        return;
    }
    HeldKey held;
    held.with_text = *key;
    held.fallback = *key;
    if (!right_alt) {
        held.fallback.ch = plain->ch;
    }
    held.own_character = layout_key > 0 && layout_key < 0x110000 ? static_cast<char32_t>(layout_key) : 0;
    held.right_alt = right_alt;
    held.since_ms = now_ms;
    held_ = held;
}

void KeyDecoder::text_input(std::string_view utf8, std::uint16_t sdl_mod, std::vector<KeyEvent>& out) {
    const bool drop = drop_next_text_ && !held_;
    drop_next_text_ = false;
    if (drop) {
        return;
    }
    for (const char32_t cp : decode_utf8(utf8)) {
        const std::uint8_t c = cp437_from_unicode(cp);
        if (held_) {
            HeldKey held = *held_;
            held_.reset();
            if (held.right_alt && held.own_character != 0 && to_lower(cp) == to_lower(held.own_character)) {
                out.push_back(held.fallback);  // plain Right Alt on a layout without AltGr
            } else if (c != 0) {
                KeyEvent key = held.with_text;
                key.ch = c;
                out.push_back(key);
            } else {
                out.push_back(held.fallback);  // a character the code page lacks
            }
        } else if (c != 0) {
            // Text without a key press of its own (an input method): the key
            // that types it on the US layout, if there is one.
            KeyEvent key;
            key.ch = c;
            key.scan = c < 0x80 ? ascii_scan(c) : 0;
            key.flags = bios_flags(sdl_mod);
            out.push_back(key);
        }
    }
}

void KeyDecoder::flush(std::uint32_t now_ms, std::vector<KeyEvent>& out) {
    if (held_ && now_ms - held_->since_ms >= TEXT_WAIT_MS) {
        release_held(out);
    }
}

int KeyDecoder::wait_ms(std::uint32_t now_ms) const {
    if (!held_) {
        return -1;
    }
    const std::uint32_t waited = now_ms - held_->since_ms;
    return waited >= TEXT_WAIT_MS ? 0 : static_cast<int>(TEXT_WAIT_MS - waited);
}

}  // namespace platform::window

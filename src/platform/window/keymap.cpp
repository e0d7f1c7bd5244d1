// SDL keyboard input as the PC keyboard and BIOS give it.

#include "platform/window/keymap.h"

#include <array>

#include "platform/cp437.h"

namespace platform::window {
namespace {

// SDL's physical keys as the PC's: the make code, and whether it is the
// keypad's key of that make code.
struct KeyRow {
    SDL_Scancode code;
    PcKey key;
};

constexpr KeyRow main_key(SDL_Scancode code, Scan scan) { return {code, PcKey{scan, false}}; }
constexpr KeyRow pad_key(SDL_Scancode code, Scan scan) { return {code, PcKey{scan, true}}; }

constexpr std::array KEY_TABLE = {
    main_key(SDL_SCANCODE_A, SCAN_A), main_key(SDL_SCANCODE_B, SCAN_B), main_key(SDL_SCANCODE_C, SCAN_C),
    main_key(SDL_SCANCODE_D, SCAN_D), main_key(SDL_SCANCODE_E, SCAN_E), main_key(SDL_SCANCODE_F, SCAN_F),
    main_key(SDL_SCANCODE_G, SCAN_G), main_key(SDL_SCANCODE_H, SCAN_H), main_key(SDL_SCANCODE_I, SCAN_I),
    main_key(SDL_SCANCODE_J, SCAN_J), main_key(SDL_SCANCODE_K, SCAN_K), main_key(SDL_SCANCODE_L, SCAN_L),
    main_key(SDL_SCANCODE_M, SCAN_M), main_key(SDL_SCANCODE_N, SCAN_N), main_key(SDL_SCANCODE_O, SCAN_O),
    main_key(SDL_SCANCODE_P, SCAN_P), main_key(SDL_SCANCODE_Q, SCAN_Q), main_key(SDL_SCANCODE_R, SCAN_R),
    main_key(SDL_SCANCODE_S, SCAN_S), main_key(SDL_SCANCODE_T, SCAN_T), main_key(SDL_SCANCODE_U, SCAN_U),
    main_key(SDL_SCANCODE_V, SCAN_V), main_key(SDL_SCANCODE_W, SCAN_W), main_key(SDL_SCANCODE_X, SCAN_X),
    main_key(SDL_SCANCODE_Y, SCAN_Y), main_key(SDL_SCANCODE_Z, SCAN_Z),

    main_key(SDL_SCANCODE_1, SCAN_1), main_key(SDL_SCANCODE_2, SCAN_2), main_key(SDL_SCANCODE_3, SCAN_3),
    main_key(SDL_SCANCODE_4, SCAN_4), main_key(SDL_SCANCODE_5, SCAN_5), main_key(SDL_SCANCODE_6, SCAN_6),
    main_key(SDL_SCANCODE_7, SCAN_7), main_key(SDL_SCANCODE_8, SCAN_8), main_key(SDL_SCANCODE_9, SCAN_9),
    main_key(SDL_SCANCODE_0, SCAN_0),
    main_key(SDL_SCANCODE_MINUS, SCAN_MINUS), main_key(SDL_SCANCODE_EQUALS, SCAN_EQUALS),
    main_key(SDL_SCANCODE_LEFTBRACKET, SCAN_LEFT_BRACKET), main_key(SDL_SCANCODE_RIGHTBRACKET, SCAN_RIGHT_BRACKET),
    main_key(SDL_SCANCODE_BACKSLASH, SCAN_BACKSLASH), main_key(SDL_SCANCODE_NONUSHASH, SCAN_BACKSLASH),
    main_key(SDL_SCANCODE_NONUSBACKSLASH, SCAN_NON_US_BACKSLASH),
    main_key(SDL_SCANCODE_SEMICOLON, SCAN_SEMICOLON), main_key(SDL_SCANCODE_APOSTROPHE, SCAN_QUOTE),
    main_key(SDL_SCANCODE_GRAVE, SCAN_GRAVE), main_key(SDL_SCANCODE_COMMA, SCAN_COMMA),
    main_key(SDL_SCANCODE_PERIOD, SCAN_PERIOD), main_key(SDL_SCANCODE_SLASH, SCAN_SLASH),
    pad_key(SDL_SCANCODE_KP_DIVIDE, SCAN_SLASH), pad_key(SDL_SCANCODE_KP_MULTIPLY, SCAN_PAD_STAR),
    pad_key(SDL_SCANCODE_KP_MINUS, SCAN_PAD_MINUS), pad_key(SDL_SCANCODE_KP_PLUS, SCAN_PAD_PLUS),

    main_key(SDL_SCANCODE_ESCAPE, SCAN_ESCAPE), main_key(SDL_SCANCODE_BACKSPACE, SCAN_BACKSPACE),
    main_key(SDL_SCANCODE_TAB, SCAN_TAB), main_key(SDL_SCANCODE_RETURN, SCAN_ENTER),
    main_key(SDL_SCANCODE_KP_ENTER, SCAN_ENTER), main_key(SDL_SCANCODE_SPACE, SCAN_SPACE),

    main_key(SDL_SCANCODE_F1, SCAN_F1), main_key(SDL_SCANCODE_F2, SCAN_F2), main_key(SDL_SCANCODE_F3, SCAN_F3),
    main_key(SDL_SCANCODE_F4, SCAN_F4), main_key(SDL_SCANCODE_F5, SCAN_F5), main_key(SDL_SCANCODE_F6, SCAN_F6),
    main_key(SDL_SCANCODE_F7, SCAN_F7), main_key(SDL_SCANCODE_F8, SCAN_F8), main_key(SDL_SCANCODE_F9, SCAN_F9),
    main_key(SDL_SCANCODE_F10, SCAN_F10), main_key(SDL_SCANCODE_F12, SCAN_F12),
    main_key(SDL_SCANCODE_INSERT, SCAN_INSERT), main_key(SDL_SCANCODE_DELETE, SCAN_DEL),
    main_key(SDL_SCANCODE_HOME, SCAN_HOME), main_key(SDL_SCANCODE_END, SCAN_END),
    main_key(SDL_SCANCODE_PAGEUP, SCAN_PGUP), main_key(SDL_SCANCODE_PAGEDOWN, SCAN_PGDN),
    main_key(SDL_SCANCODE_UP, SCAN_UP), main_key(SDL_SCANCODE_DOWN, SCAN_DOWN),
    main_key(SDL_SCANCODE_LEFT, SCAN_LEFT), main_key(SDL_SCANCODE_RIGHT, SCAN_RIGHT),

    pad_key(SDL_SCANCODE_KP_7, SCAN_HOME), pad_key(SDL_SCANCODE_KP_8, SCAN_UP), pad_key(SDL_SCANCODE_KP_9, SCAN_PGUP),
    pad_key(SDL_SCANCODE_KP_4, SCAN_LEFT), pad_key(SDL_SCANCODE_KP_5, SCAN_CENTER),
    pad_key(SDL_SCANCODE_KP_6, SCAN_RIGHT), pad_key(SDL_SCANCODE_KP_1, SCAN_END),
    pad_key(SDL_SCANCODE_KP_2, SCAN_DOWN), pad_key(SDL_SCANCODE_KP_3, SCAN_PGDN),
    pad_key(SDL_SCANCODE_KP_0, SCAN_INSERT), pad_key(SDL_SCANCODE_KP_PERIOD, SCAN_DEL),
};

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

std::optional<PcKey> pc_key_of(SDL_Scancode scancode) {
    for (const KeyRow& row : KEY_TABLE) {
        if (row.code == scancode) {
            return row.key;
        }
    }
    return std::nullopt;
}

std::optional<KeyEvent> bios_key(PcKey pc, std::uint16_t sdl_mod) {
    Shifts held;
    held.shift = (sdl_mod & KMOD_SHIFT) != 0;
    held.ctrl = (sdl_mod & KMOD_CTRL) != 0;
    held.alt = (sdl_mod & KMOD_ALT) != 0;
    held.caps_lock = (sdl_mod & KMOD_CAPS) != 0;
    held.num_lock = (sdl_mod & KMOD_NUM) != 0;
    const int ch = bios_character(pc, held);
    if (ch == NO_KEY) {
        return std::nullopt;
    }
    return KeyEvent{static_cast<std::uint8_t>(ch), pc.scan, bios_flags(sdl_mod)};
}

std::optional<KeyEvent> bios_key(SDL_Scancode scancode, std::uint16_t sdl_mod) {
    const std::optional<PcKey> pc = pc_key_of(scancode);
    if (!pc) {
        return std::nullopt;
    }
    return bios_key(*pc, sdl_mod);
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
        // A key that types nothing of its own (a dead key) goes without a
        // trace: what it does shows in the text that follows.
        if (!held_->types_nothing) {
            out.push_back(held_->fallback);
        }
        held_.reset();
    }
}

void KeyDecoder::key_down(SDL_Scancode scancode, SDL_Keycode layout_key, std::uint16_t sdl_mod,
                          std::uint32_t now_ms, std::vector<KeyEvent>& out) {
    if (const std::optional<PcKey> pc = pc_key_of(scancode)) {
        key_down(*pc, layout_key, sdl_mod, now_ms, out);
    }
}

void KeyDecoder::key_down(PcKey pc, SDL_Keycode layout_key, std::uint16_t sdl_mod, std::uint32_t now_ms,
                          std::vector<KeyEvent>& out) {
    const bool ctrl = (sdl_mod & KMOD_CTRL) != 0;
    const bool left_alt = (sdl_mod & KMOD_LALT) != 0;
    const bool right_alt = (sdl_mod & KMOD_RALT) != 0;
    // The character the layout prints on the key; none for a dead key or a
    // key without one (SDL's code is then a scan code, not a character).
    const char32_t own = layout_key > 0 && layout_key < 0x110000 ? static_cast<char32_t>(layout_key) : 0;
    const std::uint16_t flags = bios_flags(sdl_mod);
    // The character the key would type without Alt tells whether it types text.
    const std::optional<KeyEvent> plain = bios_key(pc, static_cast<std::uint16_t>(sdl_mod & ~KMOD_ALT));
    const bool printable = plain && plain->ch >= 0x20 && plain->ch < 0x7F;
    const std::optional<KeyEvent> bare = bios_key(pc, static_cast<std::uint16_t>(sdl_mod & ~(KMOD_ALT | KMOD_CTRL)));
    const bool types_text = bare && bare->ch >= 0x20 && bare->ch < 0x7F;
    if (types_text && (ctrl || left_alt)) {
        // Ctrl+Z is the key labelled Z, wherever the layout puts it.
        if (const LayoutKey chord = layout_chord(own, flags); chord.has_value) {
            release_held(out);
            out.push_back(chord.key);
            drop_next_text_ = true;
            return;
        }
    }
    const std::optional<KeyEvent> key = bios_key(pc, sdl_mod);
    if (!key) {
        return;  // a shift key or one the BIOS ignores; a held key still waits for its text
    }
    release_held(out);
    drop_next_text_ = false;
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
    } else if (const LayoutKey chord = layout_chord(own, flags); chord.has_value) {
        held.fallback = chord.key;  // Right Alt as Alt, by the key's label
    }
    held.own_character = own;
    held.types_nothing = own == 0;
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
        // A character the code page lacks (the euro sign) types nothing.
        const std::uint8_t c = cp437_from_unicode(cp);
        if (held_) {
            HeldKey held = *held_;
            held_.reset();
            if (held.right_alt && held.own_character != 0 && to_lower(cp) == to_lower(held.own_character)) {
                out.push_back(held.fallback);  // plain Right Alt on a layout without AltGr
            } else if (const LayoutKey typed = typed_character(c, held.with_text.scan, held.with_text.flags);
                       typed.has_value) {
                out.push_back(typed.key);
            }
        } else if (const LayoutKey typed = typed_character(c, SCAN_NONE, bios_flags(sdl_mod)); typed.has_value) {
            // Text without a key press of its own (an input method, a
            // composed character): the key that types it on the US layout,
            // if there is one.
            out.push_back(typed.key);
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

// SDL keyboard input as the PC keyboard and BIOS give it: the set-1 make
// code of the physical key (US layout), the character the BIOS puts in the
// key buffer, and the shift flags.  Text typed on other layouts or through
// an input method arrives as SDL text and becomes the code page 437
// character, still carrying the scan code of the key that typed it.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform::window {

// BIOS shift flags (KBD_*) of an SDL modifier state.
std::uint16_t bios_flags(std::uint16_t sdl_mod);

// The key that a press of the physical key enters into the BIOS buffer, on
// the US layout.  Nothing for keys that enter none: Shift, Ctrl, Alt, the
// locks, Print Screen, Pause, the system keys, and combinations the BIOS
// ignores (Ctrl+1, keypad 5 without Num Lock).
std::optional<KeyEvent> bios_key(SDL_Scancode scancode, std::uint16_t sdl_mod);
std::optional<KeyEvent> bios_key(PcKey key, std::uint16_t sdl_mod);
// The PC's key of an SDL scan code; nothing for keys the PC lacks.
std::optional<PcKey> pc_key_of(SDL_Scancode scancode);

// Unicode characters of UTF-8 text; malformed bytes are skipped.
std::vector<char32_t> decode_utf8(std::string_view text);

// Pairs SDL's key presses with the text they type.  A printable key is held
// back until its text arrives, so that the key carries the character of the
// user's layout, with the US make code of that character when it is ASCII
// (typed_character: an answer Y is the key that prints Y) and else the
// physical key's; when no text comes within TEXT_WAIT_MS (no text input),
// it goes out with its US character, and a dead key (one whose layout gives
// it no character) goes out as nothing, its accent showing in the composed
// text that follows.  A character outside the code page types nothing.
// Right Alt followed by a text that differs from the key's own character is
// AltGr and types that text; with Ctrl or left Alt a key whose layout gives
// a letter is that letter's key (layout_chord: Ctrl+Z by the label), any
// other is the physical key's, and the text SDL sends along is dropped.
class KeyDecoder {
public:
    static constexpr std::uint32_t TEXT_WAIT_MS = 40;

    // layout_key: SDL's key code for the scancode on the current layout (or
    // the character the key types there, or 0 when unknown).
    void key_down(SDL_Scancode scancode, SDL_Keycode layout_key, std::uint16_t sdl_mod, std::uint32_t now_ms,
                  std::vector<KeyEvent>& out);
    void key_down(PcKey key, SDL_Keycode layout_key, std::uint16_t sdl_mod, std::uint32_t now_ms,
                  std::vector<KeyEvent>& out);
    void text_input(std::string_view utf8, std::uint16_t sdl_mod, std::vector<KeyEvent>& out);
    // Sends a held key whose text has not come in time.
    void flush(std::uint32_t now_ms, std::vector<KeyEvent>& out);
    bool holding_key() const { return held_.has_value(); }
    // Milliseconds until flush sends the held key; -1 when none is held.
    int wait_ms(std::uint32_t now_ms) const;

private:
    struct HeldKey {
        KeyEvent with_text;  // scan and flags; the character comes from the text
        KeyEvent fallback;   // what the key gives without text
        char32_t own_character = 0;  // what the layout prints on the key, 0 for none
        bool types_nothing = false;  // a dead key: nothing goes out if no text comes
        bool right_alt = false;
        std::uint32_t since_ms = 0;
    };
    void release_held(std::vector<KeyEvent>& out);

    std::optional<HeldKey> held_;
    bool drop_next_text_ = false;
};

}  // namespace platform::window

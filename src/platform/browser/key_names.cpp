// KeyboardEvent.code names of the keys of a PC keyboard.

#include "platform/browser/key_names.h"

#include <array>
#include <utility>

namespace platform::browser {
namespace {

using Name = std::pair<std::string_view, PcKey>;

// F11 is left out: the window keeps it for itself and enters no key for it.
constexpr std::array KEY_NAMES = {
    Name{"KeyA", PcKey{SCAN_A}}, Name{"KeyB", PcKey{SCAN_B}}, Name{"KeyC", PcKey{SCAN_C}},
    Name{"KeyD", PcKey{SCAN_D}}, Name{"KeyE", PcKey{SCAN_E}}, Name{"KeyF", PcKey{SCAN_F}},
    Name{"KeyG", PcKey{SCAN_G}}, Name{"KeyH", PcKey{SCAN_H}}, Name{"KeyI", PcKey{SCAN_I}},
    Name{"KeyJ", PcKey{SCAN_J}}, Name{"KeyK", PcKey{SCAN_K}}, Name{"KeyL", PcKey{SCAN_L}},
    Name{"KeyM", PcKey{SCAN_M}}, Name{"KeyN", PcKey{SCAN_N}}, Name{"KeyO", PcKey{SCAN_O}},
    Name{"KeyP", PcKey{SCAN_P}}, Name{"KeyQ", PcKey{SCAN_Q}}, Name{"KeyR", PcKey{SCAN_R}},
    Name{"KeyS", PcKey{SCAN_S}}, Name{"KeyT", PcKey{SCAN_T}}, Name{"KeyU", PcKey{SCAN_U}},
    Name{"KeyV", PcKey{SCAN_V}}, Name{"KeyW", PcKey{SCAN_W}}, Name{"KeyX", PcKey{SCAN_X}},
    Name{"KeyY", PcKey{SCAN_Y}}, Name{"KeyZ", PcKey{SCAN_Z}}, Name{"Digit1", PcKey{SCAN_1}},
    Name{"Digit2", PcKey{SCAN_2}}, Name{"Digit3", PcKey{SCAN_3}}, Name{"Digit4", PcKey{SCAN_4}},
    Name{"Digit5", PcKey{SCAN_5}}, Name{"Digit6", PcKey{SCAN_6}}, Name{"Digit7", PcKey{SCAN_7}},
    Name{"Digit8", PcKey{SCAN_8}}, Name{"Digit9", PcKey{SCAN_9}}, Name{"Digit0", PcKey{SCAN_0}},
    Name{"Minus", PcKey{SCAN_MINUS}}, Name{"Equal", PcKey{SCAN_EQUALS}},
    Name{"BracketLeft", PcKey{SCAN_LEFT_BRACKET}}, Name{"BracketRight", PcKey{SCAN_RIGHT_BRACKET}},
    Name{"Backslash", PcKey{SCAN_BACKSLASH}}, Name{"IntlBackslash", PcKey{SCAN_NON_US_BACKSLASH}},
    Name{"Semicolon", PcKey{SCAN_SEMICOLON}}, Name{"Quote", PcKey{SCAN_QUOTE}},
    Name{"Backquote", PcKey{SCAN_GRAVE}}, Name{"Comma", PcKey{SCAN_COMMA}}, Name{"Period", PcKey{SCAN_PERIOD}},
    Name{"Slash", PcKey{SCAN_SLASH}}, Name{"Escape", PcKey{SCAN_ESCAPE}},
    Name{"Backspace", PcKey{SCAN_BACKSPACE}}, Name{"Tab", PcKey{SCAN_TAB}}, Name{"Enter", PcKey{SCAN_ENTER}},
    Name{"Space", PcKey{SCAN_SPACE}}, Name{"F1", PcKey{SCAN_F1}}, Name{"F2", PcKey{SCAN_F2}},
    Name{"F3", PcKey{SCAN_F3}}, Name{"F4", PcKey{SCAN_F4}}, Name{"F5", PcKey{SCAN_F5}},
    Name{"F6", PcKey{SCAN_F6}}, Name{"F7", PcKey{SCAN_F7}}, Name{"F8", PcKey{SCAN_F8}},
    Name{"F9", PcKey{SCAN_F9}}, Name{"F10", PcKey{SCAN_F10}}, Name{"F12", PcKey{SCAN_F12}},
    Name{"Insert", PcKey{SCAN_INSERT}}, Name{"Delete", PcKey{SCAN_DEL}}, Name{"Home", PcKey{SCAN_HOME}},
    Name{"End", PcKey{SCAN_END}}, Name{"PageUp", PcKey{SCAN_PGUP}}, Name{"PageDown", PcKey{SCAN_PGDN}},
    Name{"ArrowUp", PcKey{SCAN_UP}}, Name{"ArrowDown", PcKey{SCAN_DOWN}}, Name{"ArrowLeft", PcKey{SCAN_LEFT}},
    Name{"ArrowRight", PcKey{SCAN_RIGHT}}, Name{"NumpadDivide", PcKey{SCAN_SLASH, true}},
    Name{"NumpadMultiply", PcKey{SCAN_PAD_STAR, true}}, Name{"NumpadSubtract", PcKey{SCAN_PAD_MINUS, true}},
    Name{"NumpadAdd", PcKey{SCAN_PAD_PLUS, true}}, Name{"NumpadEnter", PcKey{SCAN_ENTER}},
    Name{"NumpadDecimal", PcKey{SCAN_DEL, true}}, Name{"Numpad0", PcKey{SCAN_INSERT, true}},
    Name{"Numpad1", PcKey{SCAN_END, true}}, Name{"Numpad2", PcKey{SCAN_DOWN, true}},
    Name{"Numpad3", PcKey{SCAN_PGDN, true}}, Name{"Numpad4", PcKey{SCAN_LEFT, true}},
    Name{"Numpad5", PcKey{SCAN_CENTER, true}}, Name{"Numpad6", PcKey{SCAN_RIGHT, true}},
    Name{"Numpad7", PcKey{SCAN_HOME, true}}, Name{"Numpad8", PcKey{SCAN_UP, true}},
    Name{"Numpad9", PcKey{SCAN_PGUP, true}},
};

}  // namespace

// Looks the name up by a linear scan of KEY_NAMES and returns a copy of the key, so the view in
// `code` has to stay valid only during the call. The names go by the key's place, not by the
// character it types: "KeyA" gives SCAN_A whether or not Shift is held. Two names may give the
// same scan code: "Home" and "Numpad7" both give SCAN_HOME, and only the `true` in the second
// entry tells them apart, so a caller that needs the difference must keep the whole PcKey. "Enter"
// and "NumpadEnter" give equal keys.
std::optional<PcKey> pc_key_of_code(std::string_view code) {
    // The order of the entries does not affect the result, because no name stands in the table
    // twice. If a name were added again, the earlier entry would win.
    for (const auto& [name, key] : KEY_NAMES) {
        // The whole name must match, with its case: "F1" does not stop at "F10" or "F12", and
        // "keya" finds nothing.
        if (name == code) {
            return key;
        }
    }
    // Reached for an empty name too, since no entry has one, and for keys the table does not list,
    // such as "ShiftLeft" or "F11". The caller must test the result before it uses the key.
    return std::nullopt;
}

}  // namespace platform::browser

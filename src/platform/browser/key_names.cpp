// KeyboardEvent.code names of the keys of a PC keyboard.

#include "platform/browser/key_names.h"

#include <array>
#include <utility>

namespace platform::browser {
namespace {

using Name = std::pair<std::string_view, SDL_Scancode>;

constexpr std::array KEY_NAMES = {
    Name{"KeyA", SDL_SCANCODE_A}, Name{"KeyB", SDL_SCANCODE_B}, Name{"KeyC", SDL_SCANCODE_C},
    Name{"KeyD", SDL_SCANCODE_D}, Name{"KeyE", SDL_SCANCODE_E}, Name{"KeyF", SDL_SCANCODE_F},
    Name{"KeyG", SDL_SCANCODE_G}, Name{"KeyH", SDL_SCANCODE_H}, Name{"KeyI", SDL_SCANCODE_I},
    Name{"KeyJ", SDL_SCANCODE_J}, Name{"KeyK", SDL_SCANCODE_K}, Name{"KeyL", SDL_SCANCODE_L},
    Name{"KeyM", SDL_SCANCODE_M}, Name{"KeyN", SDL_SCANCODE_N}, Name{"KeyO", SDL_SCANCODE_O},
    Name{"KeyP", SDL_SCANCODE_P}, Name{"KeyQ", SDL_SCANCODE_Q}, Name{"KeyR", SDL_SCANCODE_R},
    Name{"KeyS", SDL_SCANCODE_S}, Name{"KeyT", SDL_SCANCODE_T}, Name{"KeyU", SDL_SCANCODE_U},
    Name{"KeyV", SDL_SCANCODE_V}, Name{"KeyW", SDL_SCANCODE_W}, Name{"KeyX", SDL_SCANCODE_X},
    Name{"KeyY", SDL_SCANCODE_Y}, Name{"KeyZ", SDL_SCANCODE_Z},
    Name{"Digit1", SDL_SCANCODE_1}, Name{"Digit2", SDL_SCANCODE_2}, Name{"Digit3", SDL_SCANCODE_3},
    Name{"Digit4", SDL_SCANCODE_4}, Name{"Digit5", SDL_SCANCODE_5}, Name{"Digit6", SDL_SCANCODE_6},
    Name{"Digit7", SDL_SCANCODE_7}, Name{"Digit8", SDL_SCANCODE_8}, Name{"Digit9", SDL_SCANCODE_9},
    Name{"Digit0", SDL_SCANCODE_0},
    Name{"Minus", SDL_SCANCODE_MINUS}, Name{"Equal", SDL_SCANCODE_EQUALS},
    Name{"BracketLeft", SDL_SCANCODE_LEFTBRACKET}, Name{"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    Name{"Backslash", SDL_SCANCODE_BACKSLASH}, Name{"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    Name{"Semicolon", SDL_SCANCODE_SEMICOLON}, Name{"Quote", SDL_SCANCODE_APOSTROPHE},
    Name{"Backquote", SDL_SCANCODE_GRAVE}, Name{"Comma", SDL_SCANCODE_COMMA},
    Name{"Period", SDL_SCANCODE_PERIOD}, Name{"Slash", SDL_SCANCODE_SLASH},
    Name{"Escape", SDL_SCANCODE_ESCAPE}, Name{"Backspace", SDL_SCANCODE_BACKSPACE},
    Name{"Tab", SDL_SCANCODE_TAB}, Name{"Enter", SDL_SCANCODE_RETURN}, Name{"Space", SDL_SCANCODE_SPACE},
    Name{"F1", SDL_SCANCODE_F1}, Name{"F2", SDL_SCANCODE_F2}, Name{"F3", SDL_SCANCODE_F3},
    Name{"F4", SDL_SCANCODE_F4}, Name{"F5", SDL_SCANCODE_F5}, Name{"F6", SDL_SCANCODE_F6},
    Name{"F7", SDL_SCANCODE_F7}, Name{"F8", SDL_SCANCODE_F8}, Name{"F9", SDL_SCANCODE_F9},
    Name{"F10", SDL_SCANCODE_F10}, Name{"F11", SDL_SCANCODE_F11}, Name{"F12", SDL_SCANCODE_F12},
    Name{"Insert", SDL_SCANCODE_INSERT}, Name{"Delete", SDL_SCANCODE_DELETE},
    Name{"Home", SDL_SCANCODE_HOME}, Name{"End", SDL_SCANCODE_END},
    Name{"PageUp", SDL_SCANCODE_PAGEUP}, Name{"PageDown", SDL_SCANCODE_PAGEDOWN},
    Name{"ArrowUp", SDL_SCANCODE_UP}, Name{"ArrowDown", SDL_SCANCODE_DOWN},
    Name{"ArrowLeft", SDL_SCANCODE_LEFT}, Name{"ArrowRight", SDL_SCANCODE_RIGHT},
    Name{"NumpadDivide", SDL_SCANCODE_KP_DIVIDE}, Name{"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    Name{"NumpadSubtract", SDL_SCANCODE_KP_MINUS}, Name{"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    Name{"NumpadEnter", SDL_SCANCODE_KP_ENTER}, Name{"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    Name{"Numpad0", SDL_SCANCODE_KP_0}, Name{"Numpad1", SDL_SCANCODE_KP_1}, Name{"Numpad2", SDL_SCANCODE_KP_2},
    Name{"Numpad3", SDL_SCANCODE_KP_3}, Name{"Numpad4", SDL_SCANCODE_KP_4}, Name{"Numpad5", SDL_SCANCODE_KP_5},
    Name{"Numpad6", SDL_SCANCODE_KP_6}, Name{"Numpad7", SDL_SCANCODE_KP_7}, Name{"Numpad8", SDL_SCANCODE_KP_8},
    Name{"Numpad9", SDL_SCANCODE_KP_9},
};

}  // namespace

SDL_Scancode scancode_of_code(std::string_view code) {
    for (const auto& [name, scancode] : KEY_NAMES) {
        if (name == code) {
            return scancode;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

}  // namespace platform::browser

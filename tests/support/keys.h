// Keys as the keyboard gives them: character, set-1 make code, shift flags.
#pragma once

#include "platform/backend.h"

namespace test::keys {

using platform::KeyEvent;

constexpr KeyEvent ENTER{13, 0x1C, 0};
constexpr KeyEvent ESCAPE{27, 0x01, 0};
constexpr KeyEvent TAB{9, 0x0F, 0};
constexpr KeyEvent BACKSPACE{8, 0x0E, 0};
constexpr KeyEvent SPACE{32, 0x39, 0};
// The letters are lower case, in keeping with shift flags of 0. with() changes the flags alone, so
// a shifted YES still carries 'y'.
constexpr KeyEvent YES{'y', 0x15, 0};
constexpr KeyEvent NO{'n', 0x31, 0};
// From here on the keys give no character: ch is 0 and the make code alone tells them apart.
constexpr KeyEvent UP{0, 0x48, 0};
constexpr KeyEvent DOWN{0, 0x50, 0};
constexpr KeyEvent LEFT{0, 0x4B, 0};
constexpr KeyEvent RIGHT{0, 0x4D, 0};
constexpr KeyEvent HOME{0, 0x47, 0};
constexpr KeyEvent END{0, 0x4F, 0};
constexpr KeyEvent PGUP{0, 0x49, 0};
constexpr KeyEvent PGDN{0, 0x51, 0};
constexpr KeyEvent DEL{0, 0x53, 0};
constexpr KeyEvent F1{0, 0x3B, 0};
constexpr KeyEvent F2{0, 0x3C, 0};
constexpr KeyEvent F3{0, 0x3D, 0};
constexpr KeyEvent F4{0, 0x3E, 0};
constexpr KeyEvent F5{0, 0x3F, 0};
// The function keys' make codes run on from F1: 0x3B + 9 = 0x44.
constexpr KeyEvent F10{0, 0x44, 0};

// The same key with shift flags.
constexpr KeyEvent with(KeyEvent key, std::uint16_t flags) { return KeyEvent{key.ch, key.scan, flags}; }

}  // namespace test::keys

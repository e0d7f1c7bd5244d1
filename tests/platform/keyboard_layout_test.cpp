// The rule every backend follows for keyboards of other layouts: with Ctrl
// or Alt a key is the letter its layout prints on it, and a typed ASCII
// character is the US key that types it.

#include <gtest/gtest.h>

#include <string>

#include "platform/pc_keyboard.h"

namespace {

using namespace platform;

std::string describe(const LayoutKey& k) {
    if (!k.has_value) {
        return "nothing";
    }
    return "ch " + std::to_string(k.key.ch) + " scan " + std::to_string(k.key.scan) + " flags " +
           std::to_string(k.key.flags);
}

LayoutKey some(std::uint8_t ch, std::uint8_t scan, std::uint16_t flags) { return {true, KeyEvent{ch, scan, flags}}; }

TEST(KeyboardLayout, ChordsGoByTheLettersLabel) {
    struct Case {
        char32_t printed;
        std::uint16_t flags;
        LayoutKey want;
    };
    const Case cases[] = {
        {U'z', KBD_CTRL, some(CH_CTRL_Z, SCAN_Z, KBD_CTRL)},  // wherever the layout puts Z
        {U'Y', KBD_CTRL | KBD_LEFT_SHIFT, some(CH_CTRL_Y, SCAN_Y, KBD_CTRL | KBD_LEFT_SHIFT)},
        {U'q', KBD_ALT, some(CH_NONE, SCAN_Q, KBD_ALT)},
        {U'm', KBD_CTRL, some(CH_CTRL_M, SCAN_M, KBD_CTRL)},
        {U'z', 0, {}},                      // no chord: the typed text decides
        {U'1', KBD_CTRL, {}},               // not a letter: the physical key stays
        {U'\u044F', KBD_CTRL, {}},          // a Cyrillic letter: the physical key stays
        {0, KBD_ALT, {}},                   // a dead key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(layout_chord(c.printed, c.flags)), describe(c.want)) << static_cast<unsigned>(c.printed);
    }
}

TEST(KeyboardLayout, TypedAsciiIsTheUsKeyThatTypesIt) {
    struct Case {
        std::uint8_t ch;
        std::uint8_t physical;
        std::uint16_t flags;
        LayoutKey want;
    };
    const Case cases[] = {
        {'y', SCAN_Z, 0, some('y', SCAN_Y, 0)},                          // German Y answers Yes
        {'&', SCAN_1, 0, some('&', SCAN_7, 0)},                          // French 1 key; the real Shift state stays
        {'@', SCAN_Q, KBD_ALT, some('@', SCAN_2, KBD_ALT)},              // AltGr+Q
        {0x82, SCAN_2, 0, some(0x82, SCAN_2, 0)},                        // é keeps its key
        {0x82, SCAN_NONE, 0, some(0x82, SCAN_NONE, 0)},                  // composed, no key of its own
        {0, SCAN_E, 0, {}},                                              // outside the code page: nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(typed_character(c.ch, c.physical, c.flags)), describe(c.want)) << int{c.ch};
    }
}

}  // namespace

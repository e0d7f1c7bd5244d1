// A field's text editing on its own buffer: no screen, no keyboard.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/field_text.h"
#include "screen/input.h"

namespace {

using platform::KeyEvent;
using namespace platform::keys;

// The cast keeps a character such as 0xE9 positive where char is signed. The scan code is the same
// for each character, as it is not what these tests are about.
KeyEvent typed(char c) { return KeyEvent{static_cast<std::uint8_t>(c), SCAN_Q, 0}; }
constexpr KeyEvent CTRL_A{CH_CTRL_A, SCAN_A, platform::KBD_CTRL};
constexpr KeyEvent CTRL_P{CH_CTRL_P, SCAN_P, platform::KBD_CTRL};

// What is left after a run of keys; last is the result of the final key alone.
struct Edit {
    std::string text;
    int caret;
    FieldKey last;
};

// The keys on a field of `room` characters holding `text` with the caret
// at `caret`; each key's result, the last one kept.
Edit edit(const std::string& text, int caret, int room, const std::vector<KeyEvent>& keys) {
    // Zeroed and larger than any text in the cases, so a terminator follows whatever an edit
    // leaves.
    char buffer[32] = {};
    std::strcpy(buffer, text.c_str());
    // The length is passed in, not measured by the edit, and the closing false marks a text, not a
    // check box.
    FieldText f{buffer, static_cast<int>(text.size()), caret, room, false};
    FieldKey last = FieldKey::MOVED;
    for (const KeyEvent& k : keys) {
        last = edit_text(f, k.ch, k.scan);
    }
    // Runs for each case: an edit has to move the terminator together with the length.
    EXPECT_EQ(f.length, static_cast<int>(std::strlen(buffer))) << "length and text disagree";
    return {buffer, f.caret, last};
}

TEST(FieldText, KeysEditTheTextAroundTheCaret) {
    struct Case {
        const char* what;
        const char* text;
        int caret;
        int room;
        std::vector<KeyEvent> keys;
        const char* want;
        int want_caret;
        FieldKey want_last;
    };
    // CHANGED does not promise a different text: Backspace at the start, an ignored control
    // character and a key at the end of a full field give it too, while Del behind the last
    // character gives MOVED. In the over-long case x and y overwrite positions 2 and 3, the caret
    // reaches the room of 4, and z is dropped.
    const Case cases[] = {
        {"typing inserts at the caret", "AC", 1, 10, {typed('b')}, "AbC", 2, FieldKey::CHANGED},
        {"Backspace removes the character before", "ABC", 2, 10, {BACKSPACE}, "AC", 1, FieldKey::CHANGED},
        {"Backspace at the start changes nothing", "ABC", 0, 10, {BACKSPACE}, "ABC", 0, FieldKey::CHANGED},
        {"Del removes the character under the caret", "ABC", 0, 10, {DEL, DEL}, "C", 0, FieldKey::CHANGED},
        {"Del behind the last does nothing", "ABC", 3, 10, {DEL}, "ABC", 3, FieldKey::MOVED},
        {"Left and Right stop at the ends", "AB", 0, 10, {LEFT, RIGHT, RIGHT, RIGHT}, "AB", 2, FieldKey::MOVED},
        {"Home and End", "ABC", 1, 10, {HOME, typed('x'), END, typed('y')}, "xABCy", 5, FieldKey::CHANGED},
        {"a full field overwrites under the caret", "ABCD", 1, 4, {typed('x'), typed('y')}, "AxyD", 3,
         FieldKey::CHANGED},
        {"a full field ignores keys at its end", "ABCD", 4, 4, {typed('x')}, "ABCD", 4, FieldKey::CHANGED},
        {"an over-long text is overwritten, never extended", "ABCDEF", 2, 4, {typed('x'), typed('y'), typed('z')},
         "ABxyEF", 4, FieldKey::CHANGED},
        {"control characters are ignored", "AB", 2, 10, {CTRL_A}, "AB", 2, FieldKey::CHANGED},
        {"code 128 and up is a character", "A", 1, 10, {typed('\xE9')}, "A\xE9", 2, FieldKey::CHANGED},
        {"Tab ends", "A", 1, 10, {TAB}, "A", 1, FieldKey::ENDS},
        {"Enter ends", "A", 1, 10, {ENTER}, "A", 1, FieldKey::ENDS},
        {"Escape ends", "A", 1, 10, {ESCAPE}, "A", 1, FieldKey::ENDS},
        {"F1 ends", "A", 1, 10, {F1}, "A", 1, FieldKey::ENDS},
        {"Down asks for the list", "A", 1, 10, {DOWN}, "A", 1, FieldKey::OPEN_LIST},
        {"Ctrl+P asks for a literal key", "A", 1, 10, {CTRL_P}, "A", 1, FieldKey::LITERAL},
    };
    for (const Case& c : cases) {
        const Edit got = edit(c.text, c.caret, c.room, c.keys);
        EXPECT_EQ(got.text, c.want) << c.what;
        EXPECT_EQ(got.caret, c.want_caret) << c.what;
        EXPECT_EQ(got.last, c.want_last) << c.what;
    }
}

TEST(FieldText, TheKeyAfterCtrlPIsStoredUnlessItWouldBreakTheText) {
    struct Case {
        std::uint8_t ch;
        bool stored;
    };
    // Code 0 would end the text early. Codes 3, 7, 8, 10 and 13 are refused as well, while 1, 9
    // and 27 are stored, though edit_text ignores 1 and ends on 9 and 27.
    const Case cases[] = {{CH_CTRL_A, true},  {CH_ESCAPE, true},    {CH_TAB, true},      {CH_NONE, false},
                          {CH_CTRL_C, false}, {CH_BELL, false},     {CH_BACKSPACE, false}, {CH_LINE_FEED, false},
                          {CH_ENTER, false},  {'z', true}};
    for (const Case& c : cases) {
        char buffer[8] = "AB";
        FieldText f{buffer, 2, 2, 6, false};
        edit_literal(f, c.ch);
        EXPECT_EQ(f.length, c.stored ? 3 : 2) << int{c.ch};
        // The bytes behind "AB" start as zero, so a refused key leaves the terminator in place.
        EXPECT_EQ(buffer[2], c.stored ? static_cast<char>(c.ch) : 0) << int{c.ch};
    }
}

TEST(FieldText, TheFirstTypedCharacterReplacesTheText) {
    char buffer[8] = "ABC";
    FieldText f{buffer, 3, 3, 6, false};
    // The replacing is done here: edit_text alone would insert at the caret and give "ABCx". The
    // caret goes back to 0 as well, which is why it ends at 1.
    clear_for_typing(f);
    edit_text(f, 'x', SCAN_X);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(f.caret, 1);
}

TEST(FieldText, ACheckBoxTogglesOnACharacterAndKeepsItsFlagOtherwise) {
    char flag[2] = {1, 0};
    // For a check box the buffer holds a flag byte of 0 or 1, not text, and the closing true says
    // so.
    FieldText f{flag, 1, 1, 1, true};
    clear_for_typing(f);
    EXPECT_EQ(flag[0], 1) << "typing keeps the flag";
    edit_text(f, ' ', SCAN_SPACE);
    EXPECT_EQ(flag[0], 0);
    // Starting from 0, Del and the literal x together leave 1: Del has no character and keeps the
    // flag, and x toggles it once.
    edit_text(f, CH_NONE, SCAN_DEL);
    edit_literal(f, 'x');
    EXPECT_EQ(flag[0], 1);
}

}  // namespace

/*
 * Tests the dialog box on the text screen: drawing, moving the focus, editing a field and handling
 * the mouse. The fixture sets up one dialog over its own field and button arrays, and a test draws
 * it before using it, since the draw also puts the focus back on the first field and the first
 * button. Keys and mouse events are queued on the backend and consumed while dialog_edit_field or
 * dialog_mouse runs. Both return a key code, such as 13 for Enter or 27 for Escape, or 0 when no
 * such code applies.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "dialogs/dialog.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "screen/screen_state.h"

namespace {

using namespace platform::keys;

using platform::KBD_CTRL;
using platform::KeyEvent;

const KeyEvent CTRL_P{CH_CTRL_P, SCAN_P, KBD_CTRL};
const KeyEvent CTRL_A{CH_CTRL_A, SCAN_A, KBD_CTRL};
const KeyEvent CTRL_C{CH_CTRL_C, SCAN_C, KBD_CTRL};
// Gives each character the same scan code, so the tests depend on the character code alone. The
// int parameter lets codes such as 0xE9 pass without a sign.
KeyEvent chr(int c) { return KeyEvent{static_cast<std::uint8_t>(c), SCAN_Q, 0}; }

// A dialog with a text field, a check box and three buttons:
// box columns 10-51, rows 5-16.
class DialogTest : public test::Machine {
protected:
    // Longer than the field needs: width 14 allows 12 characters and a terminator, so the bytes
    // behind them can show a stray write.
    char name[20] = "ABC";
    char flag = 0;
    // A label stands on the row above its field. The field of width 0 is the check box, and its
    // value is the single byte flag.
    DialogField fields[2] = {{14, 8, 14, "File Name", name}, {14, 11, 0, "Gravity", &flag}};
    DialogButton buttons[3] = {{14, 13, "  Ok  "}, {26, 13, "Cancel"}, {38, 13, " Help "}};
    Dialog dialog;

    // The dialog keeps using the fixture's arrays after this call: a test that changes a field's
    // width or label later needs only a new draw. The arrays must therefore live as long as the
    // dialog.
    void SetUp() override { dialog_init(dialog, 10, 5, 40, 10, 2, fields, 3, buttons, "Test", 0x36); }

    void script(const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& k : keys) {
            backend.key(k.ch, k.scan, k.flags);
        }
    }

    // Capitals are the hot letters and keep their yellow in focus or out of it, so the focus has
    // to be read from another character. Gives its offset: 1 for "Cancel", 0 for "  Ok  ", whose
    // first character is a blank.
    static int first_plain(const char* text) {
        int k = 0;
        while (text[k] >= 'A' && text[k] <= 'Z') {
            ++k;
        }
        return k;
    }

    // The label of field i shows the focus; button j the highlight.
    void expect_focus(int field, int button, const std::string& where) {
        // A field index equal to field_count matches no label, which is how a test states that the
        // focus is on the buttons.
        for (int i = 0; i < dialog.field_count; ++i) {
            const int x = fields[i].col + first_plain(fields[i].label);
            EXPECT_EQ(attr(x, fields[i].row - 1), i == field ? 0x7F : 0x70) << where << " field " << i;
        }
        for (int j = 0; j < dialog.button_count; ++j) {
            // The text starts one cell inside the button: for "Cancel" 26 + 1 + 1 = column 28, the
            // "a".
            const int x = buttons[j].col + 1 + first_plain(buttons[j].text);
            EXPECT_EQ(attr(x, buttons[j].row), j == button ? 0x2F : 0x20) << where << " button " << j;
        }
        EXPECT_EQ(dialog.current_field, field) << where;
        EXPECT_EQ(dialog.current_button, button) << where;
    }
};

TEST_F(DialogTest, InitLeavesNoButtonHighlighted) {
    EXPECT_EQ(dialog.current_field, 0);
    // One past the last index, 0-2, stands for no button.
    EXPECT_EQ(dialog.current_button, 3);
    EXPECT_EQ(dialog.has_list(), 0);
    EXPECT_EQ(dialog.run_list(), 0);
}

TEST_F(DialogTest, DrawShowsLabelsFieldsButtonsAndTheFocus) {
    // Set before the draw, which reads the flag to show the X.
    flag = 1;
    dialog_draw(dialog);
    EXPECT_EQ(ch(10, 5), 0xC9);
    EXPECT_EQ(text(5, 28, 33), " Test ");
    EXPECT_EQ(ch(13, 5), 0xFE) << "close box";

    // Labels: hot letters yellow, the focused label white, the other black.
    EXPECT_EQ(text(7, 14, 22), "File Name");
    EXPECT_EQ(attr(14, 7), 0x7E);
    EXPECT_EQ(attr(15, 7), 0x7F);
    EXPECT_EQ(attr(18, 7), 0x7F) << "the blank is not hot";
    EXPECT_EQ(attr(19, 7), 0x7E);
    EXPECT_EQ(attr(14, 10), 0x7E);
    EXPECT_EQ(attr(15, 10), 0x70);

    // The text field: all 14 cells blue, the text selected.
    EXPECT_EQ(text(8, 14, 27), " ABC          ");
    // The text starts one cell inside the field, so column 14 stays blue, ABC is selected on
    // columns 15-17 and the blanks behind it are blue again.
    EXPECT_EQ(attr(14, 8), 0x1F);
    EXPECT_EQ(attr(15, 8), 0x2F);
    EXPECT_EQ(attr(17, 8), 0x2F);
    EXPECT_EQ(attr(18, 8), 0x1F);
    EXPECT_EQ(attr(27, 8), 0x1F);
    EXPECT_EQ(attr(28, 8), 0x7F) << "the box interior";
    EXPECT_EQ(ch(28, 8), ' ') << "no list button on a plain dialog";

    // The check box.
    EXPECT_EQ(text(11, 14, 16), "[X]");
    EXPECT_EQ(attr(15, 11), 0x71);

    // Buttons: the default highlighted, hot letters yellow, shadows.
    EXPECT_EQ(text(13, 14, 21), "   Ok   ");
    EXPECT_EQ(attr(17, 13), 0x2E);
    EXPECT_EQ(attr(18, 13), 0x2F);
    EXPECT_EQ(attr(14, 13), 0x20) << "the outer blanks are not highlighted";
    // The button covers columns 14-21. Its shadow is a lower half block at column 22 on the same
    // row and upper half blocks at columns 15-22 on the row below.
    EXPECT_EQ(ch(22, 13), 0xDC);
    EXPECT_EQ(attr(22, 13), 0x70);
    EXPECT_EQ(ch(14, 14), ' ') << "the shadow below starts one column right";
    EXPECT_EQ(ch(15, 14), 0xDF);
    EXPECT_EQ(ch(22, 14), 0xDF);
    EXPECT_EQ(attr(22, 14), 0x70);
    EXPECT_EQ(text(13, 26, 33), " Cancel ");
    EXPECT_EQ(attr(27, 13), 0x2E);
    EXPECT_EQ(attr(28, 13), 0x20);

    // Drawing moves the highlight from "none", as left by dialog_init, to the default button 0.
    expect_focus(0, 0, "after the draw");
    EXPECT_EQ(platform::text_attribute(), 0x70);
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_HIDDEN);
}

TEST_F(DialogTest, DrawWithoutButtonsOrFields) {
    Dialog bare;
    dialog_init(bare, 20, 4, 30, 5, 0, nullptr, 0, nullptr, "Bare", 0x36);
    dialog_draw(bare);
    // With no buttons, index 0 is also the count, and the calls below must not look into the null
    // arrays.
    EXPECT_EQ(bare.current_button, 0);
    EXPECT_EQ(bare.current_field, 0);
    dialog_next_button(bare);
    dialog_next_focus(bare);
    EXPECT_EQ(bare.current_button, 0);
    // No key is queued here, so the call has to return at once; it answers with the code of
    // Escape.
    EXPECT_EQ(dialog_edit_field(bare), 27) << "no field to edit, and no wait";
    EXPECT_EQ(dialog_mouse(bare), 0);
}

TEST_F(DialogTest, TabMovesThroughFieldsThenTheButtonsAfterTheDefault) {
    struct Case {
        std::int16_t fields, buttons;
        std::vector<std::pair<int, int>> after_tabs;  // (field, button)
    };
    // While a field has the focus, the default button 0 is the highlighted one, so the Tab behind
    // the last field goes to button 1. With 2 fields and 3 buttons the path is (0,0), (1,0),
    // (2,1), (2,2), (0,0), where field 2 means none. With a single button there is nothing to stop
    // at and the focus returns to field 0.
    const Case cases[] = {
        {1, 2, {{1, 1}, {0, 0}, {1, 1}, {0, 0}}},
        {1, 3, {{1, 1}, {1, 2}, {0, 0}}},
        {2, 2, {{1, 0}, {2, 1}, {0, 0}}},
        {2, 3, {{1, 0}, {2, 1}, {2, 2}, {0, 0}}},
        {1, 1, {{0, 0}, {0, 0}}},
        {2, 0, {{1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        dialog_init(dialog, 10, 5, 40, 10, c.fields, fields, c.buttons, buttons, "Test", 0x36);
        dialog_draw(dialog);
        const std::string where = std::to_string(c.fields) + " fields, " + std::to_string(c.buttons) + " buttons";
        for (std::size_t t = 0; t < c.after_tabs.size(); ++t) {
            dialog_next_focus(dialog);
            expect_focus(c.after_tabs[t].first, c.after_tabs[t].second, where + ", tab " + std::to_string(t + 1));
        }
    }
}

TEST_F(DialogTest, NextButtonWraps) {
    dialog_draw(dialog);
    // From button 0 the steps are 1, 2, back to 0, then 1, and the focused field stays the same.
    for (int expected : {1, 2, 0, 1}) {
        dialog_next_button(dialog);
        expect_focus(0, expected, "next button");
    }
}

// ----------------------------------------------------------- editing ---

struct EditCase {
    const char* what;
    const char* before;
    std::vector<KeyEvent> keys;
    const char* after;
    // The code of the key that ended the edit: 13 Enter, 9 Tab, 27 Escape, or 0 for a key without
    // a character such as F1.
    int result;
    // Leaves room for width - 2 = 12 characters.
    std::int16_t width = 14;
};

TEST_F(DialogTest, EditFieldKeys) {
    // The edit starts with the whole text selected and the caret behind it, so the first key is
    // special. Code 28 clears the text as a typed character would and is then itself ignored,
    // which leaves "". Ctrl+A, code 1, is ignored without clearing, and 0xE9 is added without
    // clearing.
    const EditCase cases[] = {
        {"typing replaces the text", "ABC", {chr('x'), chr('y'), ENTER}, "xy", 13},
        {"Left first keeps the text", "ABC", {LEFT, chr('x'), ENTER}, "ABxC", 13},
        {"Home then insert", "ABC", {HOME, chr('x'), ENTER}, "xABC", 13},
        {"End after Home", "ABC", {HOME, END, chr('x'), ENTER}, "ABCx", 13},
        {"Right at the end stays", "ABC", {RIGHT, chr('x'), ENTER}, "ABCx", 13},
        {"Left at the start stays", "ABC", {HOME, LEFT, chr('x'), ENTER}, "xABC", 13},
        {"Backspace first removes the last", "ABC", {BACKSPACE, ENTER}, "AB", 13},
        {"Backspace inside", "ABC", {LEFT, BACKSPACE, ENTER}, "AC", 13},
        {"Backspace at the start", "ABC", {HOME, BACKSPACE, ENTER}, "ABC", 13},
        {"Del behind the last", "ABC", {DEL, ENTER}, "ABC", 13},
        {"Del under the caret", "ABC", {HOME, DEL, DEL, ENTER}, "C", 13},
        {"Del on an empty text", "", {DEL, HOME, DEL, ENTER}, "", 13},
        {"Tab", "ABC", {TAB}, "ABC", 9},
        {"Escape keeps what was typed", "ABC", {chr('z'), ESCAPE}, "z", 27},
        {"F1", "ABC", {F1}, "ABC", 0},
        {"control codes are ignored", "ABC", {CTRL_A, ENTER}, "ABC", 13},
        {"code 28 as first key empties", "ABC", {chr(28), ENTER}, "", 13},
        {"code 128 or more as first key appends", "ABC", {chr(0xE9), ENTER}, "ABC\xE9", 13},
        {"Ctrl+P Ctrl+A inserts 1", "ABC", {CTRL_P, CTRL_A, ENTER}, "ABC\x01", 13},
        {"Ctrl+P Enter is ignored", "ABC", {CTRL_P, ENTER, ENTER}, "ABC", 13},
        {"Ctrl+P Ctrl+C is ignored", "ABC", {CTRL_P, CTRL_C, ENTER}, "ABC", 13},
        {"Ctrl+P Escape inserts 27", "ABC", {CTRL_P, ESCAPE, ENTER}, "ABC\x1B", 13},
        {"Ctrl+P Tab inserts 9", "ABC", {HOME, CTRL_P, TAB, ENTER}, "\tABC", 13},
        {"Ctrl+P then an extended key stores nothing", "ABC", {HOME, CTRL_P, DEL, ENTER}, "ABC", 13},
        {"at most width - 2 characters", "", {chr('a'), chr('b'), chr('c'), chr('d'), chr('e'), chr('f'),
                                            chr('g'), chr('h'), chr('i'), chr('j'), chr('k'), chr('l'),
                                            chr('m'), ENTER},
         "abcdefghijkl", 13},
        {"a full field overwrites under the caret", "ABCDEFGHIJKL", {HOME, chr('x'), chr('y'), ENTER},
         "xyCDEFGHIJKL", 13},
        {"a full field ignores keys at its end", "ABCDEFGHIJKL", {END, chr('x'), ENTER}, "ABCDEFGHIJKL", 13},
        {"an over-long owner text is not extended", "ABCDEFGH", {END, chr('x'), HOME, chr('y'), ENTER},
         "yBCDEFGH", 13, 6},
    };
    for (const EditCase& c : cases) {
        // The fill must come before the copy, because the check at the end of the loop looks for
        // this value behind the text.
        std::memset(name, 0x5A, sizeof name);
        std::strcpy(name, c.before);
        // Set for each case, so that the narrow field of the last one cannot affect another.
        fields[0].width = c.width;
        dialog_draw(dialog);
        script(c.keys);
        EXPECT_EQ(dialog_edit_field(dialog), c.result) << c.what;
        EXPECT_STREQ(name, c.after) << c.what;
        // A key left over would be read by the next case.
        EXPECT_TRUE(backend.script_done()) << c.what << ": every key was read";
        EXPECT_EQ(text(8, 15, 14 + static_cast<int>(std::strlen(c.after))), c.after) << c.what << ": shown";
        // Nothing is written past width - 1 bytes, nor past a longer owner text.
        std::size_t kept = static_cast<std::size_t>(c.width - 1);
        // The larger of the two limits counts. Width 14 with "ABC" gives 13 bytes; width 6 with
        // "ABCDEFGH" gives 9, since the longer text and its terminator were there before the edit.
        if (std::strlen(c.before) + 1 > kept) {
            kept = std::strlen(c.before) + 1;
        }
        for (std::size_t i = kept; i < sizeof name; ++i) {
            EXPECT_EQ(name[i], 0x5A) << c.what << ": byte " << i;
        }
    }
}

TEST_F(DialogTest, EditShowsTheCaretAndSelectionAndPutsTheCursorBack) {
    // The position to be restored, chosen to differ from where the caret stands during the edit.
    input_state.edit_cursor_col = 5;
    input_state.edit_cursor_row = 6;
    dialog_draw(dialog);
    struct Seen {
        int caret_col = 0, caret_row = 0;
        std::uint8_t first_attr = 0, behind_attr = 0;
        platform::CursorShape shape = platform::CURSOR_HIDDEN;
    } first, later;
    // Returns a step that samples the screen while the edit is waiting for a key; once
    // dialog_edit_field has returned, the cursor is already put back.
    auto look = [&](Seen& s) {
        return [&] {
            s.caret_col = platform::cursor_col();
            s.caret_row = platform::cursor_row();
            s.first_attr = attr(15, 8);
            s.behind_attr = attr(18, 8);
            s.shape = platform::cursor_shape();
        };
    };
    backend.then(look(first)).key(CH_NONE, SCAN_LEFT).then(look(later)).key(CH_ENTER, SCAN_ENTER);
    EXPECT_EQ(dialog_edit_field(dialog), 13);
    // The text begins at column 15 and has three characters: 15 + 3 = 18. One Left then gives 17.
    EXPECT_EQ(first.caret_col, 18) << "behind the last character";
    EXPECT_EQ(first.caret_row, 8);
    EXPECT_EQ(first.shape, platform::CURSOR_UNDERLINE);
    EXPECT_EQ(first.first_attr, 0x2F) << "the whole text is selected at first";
    EXPECT_EQ(first.behind_attr, 0x1F);
    EXPECT_EQ(later.caret_col, 17);
    EXPECT_EQ(later.first_attr, 0x1F) << "the selection is gone after the first key";
    EXPECT_EQ(input_state.edit_cursor_col, 5);
    EXPECT_EQ(input_state.edit_cursor_row, 6);
}

TEST_F(DialogTest, EditEndsOnAMousePressAndIgnoresOneAfterCtrlP) {
    dialog_draw(dialog);
    // A step between a key and a press keeps them apart: a press seen
    // while a key waits is dropped.
    backend.key(CH_NONE, SCAN_HOME).idle().mouse(40, 9, 1).mouse(40, 9, 0);
    EXPECT_EQ(dialog_edit_field(dialog), 0);
    // The button still counts as down on return, so the press is there for a caller to pass on to
    // dialog_mouse.
    EXPECT_EQ(input_state.mouse_buttons, 1);
    EXPECT_STREQ(name, "ABC");

    dialog_draw(dialog);
    // The dropped press does not end the edit, so an Enter has to follow, or the call would still
    // be waiting.
    backend.key(CH_CTRL_P, SCAN_P, KBD_CTRL).idle().mouse(40, 9, 1).mouse(40, 9, 0).key(CH_ENTER, SCAN_ENTER);
    EXPECT_EQ(dialog_edit_field(dialog), 13) << "the press after Ctrl+P is dropped";
    EXPECT_STREQ(name, "ABC");
}

TEST_F(DialogTest, EditCheckBoxFlipsOnEveryCharacter) {
    dialog_draw(dialog);
    dialog_next_focus(dialog);
    ASSERT_EQ(dialog.current_field, 1);
    int caret = 0;
    backend.then([&] { caret = platform::cursor_col(); });
    // The three characters turn the flag from 0 to 1, 0 and 1 again, and it is still 1 after
    // Backspace and Del.
    script({chr('x'), chr(' '), chr(0xE9), BACKSPACE, DEL, ENTER});
    EXPECT_EQ(dialog_edit_field(dialog), 13);
    EXPECT_EQ(caret, 15) << "the caret stands in the box";
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(text(11, 14, 16), "[X]");
}

// -------------------------------------------------------------- mouse ---

// A check box whose label is shorter than the box is hit over the box's
// three cells, on its row and on the label's.
TEST_F(DialogTest, AShortCheckBoxLabelIsHitOverThreeCells) {
    fields[1].label = "G";
    struct Case {
        int col, row;
        char flag;
    };
    // The hit area begins one column left of the field and is as wide as the label, but at least
    // three cells: columns 13-16 for "G", where "Gravity" would reach column 20.
    const Case cases[] = {{13, 11, 1}, {16, 11, 1}, {16, 10, 1}, {17, 11, 0}, {17, 10, 0}};
    for (const Case& c : cases) {
        flag = 0;
        dialog_draw(dialog);
        // dialog_mouse takes the position from input_state, so it can be set directly without a
        // queued event.
        input_state.mouse_col = static_cast<std::int16_t>(c.col);
        input_state.mouse_row = static_cast<std::int16_t>(c.row);
        dialog_mouse(dialog);
        EXPECT_EQ(flag, c.flag) << "column " << c.col << ", row " << c.row;
    }
}

TEST_F(DialogTest, MouseOnTheBoxFieldsAndCheckBox) {
    // The focus starts on "Cancel", away from the fields (field 2 is none).
    struct Case {
        const char* what;
        int col, row;
        int result, field;
        char flag;
    };
    const Case cases[] = {
        {"left of the box", 9, 8, 0, 2, 0},
        {"below the box", 20, 17, 0, 2, 0},
        {"the close box", 12, 5, 27, 2, 0},
        {"the close box's right end", 14, 5, 27, 2, 0},
        {"the frame beside the close box", 15, 5, 0, 2, 0},
        {"the text field's label", 14, 7, 0, 0, 0},
        {"left of the text field", 13, 8, 0, 0, 0},
        {"the text field's last cell", 27, 8, 0, 0, 0},
        {"right of the text field", 28, 8, 0, 2, 0},
        {"the check box's label end", 20, 10, 0, 1, 1},
        {"the check box, left of it", 13, 11, 0, 1, 1},
        {"right of the check box's label", 21, 11, 0, 2, 0},
        {"the interior", 30, 9, 0, 2, 0},
    };
    for (const Case& c : cases) {
        flag = 0;
        dialog_draw(dialog);
        // Two steps lead from field 0 over the check box to the buttons, with button 1
        // highlighted. The draw before them is what makes the start the same for each case.
        dialog_next_focus(dialog);
        dialog_next_focus(dialog);
        ASSERT_EQ(dialog.current_field, 2);
        input_state.mouse_col = static_cast<std::int16_t>(c.col);
        input_state.mouse_row = static_cast<std::int16_t>(c.row);
        EXPECT_EQ(dialog_mouse(dialog), c.result) << c.what;
        // The highlighted button stays 1 whatever is hit here; a miss also leaves the focus where
        // it was.
        expect_focus(c.field, 1, c.what);
        EXPECT_EQ(flag, c.flag) << c.what;
        EXPECT_EQ(text(11, 14, 16), c.flag ? "[X]" : "[ ]") << c.what;
    }
    // A second click on the check box moves the label highlight nowhere
    // else and flips the flag back.
    input_state.mouse_col = 14;
    input_state.mouse_row = 11;
    // The last case left the flag at 0, so the two clicks take it to 1 and back to 0.
    dialog_mouse(dialog);
    dialog_mouse(dialog);
    EXPECT_EQ(flag, 0);
    expect_focus(1, 1, "two clicks");
}

TEST_F(DialogTest, ButtonPressedAndReleasedOverIt) {
    dialog_draw(dialog);
    // Start values that fail the checks below if the step in the script never runs.
    std::string pressed_row;
    std::uint8_t first_cell = 0, under = 0;
    bool pointer_seen = false;
    // The press is read by wait_event and the rest by dialog_mouse, which follows the mouse until
    // the release. The step between the two events therefore sees the button held down.
    backend.mouse(28, 13, 1)
        .then([&] {
            pressed_row = text(13, 26, 34);
            first_cell = attr(26, 13);
            under = attr(30, 14);
            pointer_seen = platform::mouse_pointer_visible();
        })
        .mouse(29, 13, 0);
    ASSERT_EQ(wait_event(0), 0);
    EXPECT_EQ(dialog_mouse(dialog), 13);
    // Nine cells are read, one more than the button has: its eight cells moved to columns 27-34,
    // and column 26 became blank.
    EXPECT_EQ(pressed_row, "  Cancel ") << "the button moved one cell right over its shadow";
    EXPECT_EQ(first_cell, 0x77);
    EXPECT_EQ(under, 0x77);
    EXPECT_TRUE(pointer_seen);
    EXPECT_FALSE(platform::mouse_pointer_visible());
    expect_focus(0, 1, "released over Cancel");
    EXPECT_EQ(text(13, 26, 33), " Cancel ");
    EXPECT_EQ(ch(34, 13), 0xDC);
    EXPECT_EQ(ch(27, 14), 0xDF);
}

TEST_F(DialogTest, ButtonReleasedAwayOrBackOverIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> moves;  // (col, buttons) after the press at column 40
        int result, button;
    };
    // "Help" covers columns 38-45 and its shadow column 46. The place of the release decides, not
    // the way there: from 50 back to 45 counts as pressed, while 46 does not and leaves the
    // highlight on button 0.
    const Case cases[] = {
        {"released away", {{47, 1}, {47, 0}}, 0, 0},
        {"released on the shadow", {{46, 1}, {46, 0}}, 0, 0},
        {"away and back", {{50, 1}, {45, 1}, {45, 0}}, 13, 2},
        {"the first cell counts", {{38, 1}, {38, 0}}, 13, 2},
    };
    for (const Case& c : cases) {
        dialog_draw(dialog);
        backend.mouse(40, 13, 1);
        for (const auto& [col, b] : c.moves) {
            backend.mouse(col, 13, static_cast<std::uint16_t>(b));
        }
        // Reads the press, so that dialog_mouse finds column 40 in input_state and the moves still
        // queued.
        ASSERT_EQ(wait_event(0), 0);
        EXPECT_EQ(dialog_mouse(dialog), c.result) << c.what;
        expect_focus(0, c.button, c.what);
        EXPECT_EQ(text(13, 38, 45), "  Help  ") << c.what << ": drawn where it belongs";
        EXPECT_EQ(ch(46, 13), 0xDC) << c.what;
        EXPECT_EQ(attr(38, 13), 0x20) << c.what;
    }
}

}  // namespace

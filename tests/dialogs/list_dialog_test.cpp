/*
 * Drives a dialog with a drop-down list of names through scripted keys and mouse events, then
 * checks what it returns, what it leaves in the field's buffer and what stands in video memory.
 * The fixture holds the name table, the field, the buttons and the dialog, and open() ties them
 * together and draws them before a test goes on. Events are queued on the backend first and read
 * once run_list or dialog_edit_field runs, so what is visible only while the list is open has to
 * be sampled by a callback queued between the keys.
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

using platform::KeyEvent;

// Name i of the test lists: FILE00.DAT, FILE01.DAT, ...
std::string file_name(int i) {
    // Only two decimal digits of i are used, so 12 gives FILE12.DAT and 100 would give FILE00.DAT
    // again. The 10 characters and their terminator fit a 13-byte slot.
    return "FILE" + std::string(1, static_cast<char>('0' + i / 10 % 10)) + static_cast<char>('0' + i % 10) + ".DAT";
}

std::vector<KeyEvent> times(int n, const KeyEvent& k) { return std::vector<KeyEvent>(static_cast<std::size_t>(n), k); }

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The open dialog's layout: box columns 19-60, rows 4-18, the field at
// column 24, row 7, width 14, names at a stride of 13.
class ListDialogTest : public test::Machine {
protected:
    char name[13] = "OLD.DAT";
    // One hundred slots of 13 bytes, with name i at offset 13 * i, the stride passed to the init
    // call.
    char names[100 * 13] = {};
    DialogField field{24, 7, 14, " Name", name};
    DialogButton buttons[2] = {{45, 7, " Open "}, {45, 14, "Cancel"}};
    ListDialog list;

    void open(std::int8_t mode, int count) {
        list_dialog_init(list, 19, 4, 40, 13, 1, &field, 2, buttons, "Open a file", names, 8, "Files list", mode,
                         0x36);
        for (int i = 0; i < count; ++i) {
            std::strcpy(names + 13 * i, file_name(i).c_str());
        }
        // Names from an earlier, longer open stay in the table, so the count alone decides which
        // rows are blank: a count of 0 after one of 20 must show an empty window.
        list.item_count = static_cast<std::int16_t>(count);
        dialog_draw(list);
    }

    void script(const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& k : keys) {
            backend.key(k.ch, k.scan, k.flags);
        }
    }

    // The window row r as shown: its text and whether it is highlighted.
    std::string row(int r) const { return text(7 + r, 24, 37); }
    // attr and ch take the column first, while text takes the row first. Window row 0 is screen
    // row 7, and the cell at column 24 stands for the whole row.
    bool highlighted(int r) const { return attr(24, 7 + r) == 0x2F; }
};

// The list button starts where the field ends: 24 + 14 = 38, so it takes columns 38 to 40.
TEST_F(ListDialogTest, InitAndDrawAddTheListButton) {
    open(2, 0);
    EXPECT_EQ(list.has_list(), 2);
    EXPECT_EQ(list.current_button, 0);
    EXPECT_EQ(list.list_items, names);
    EXPECT_EQ(list.visible_rows, 8);
    EXPECT_EQ(ch(38, 7), 0xDE);
    EXPECT_EQ(attr(38, 7), 0x72);
    EXPECT_EQ(ch(39, 7), 0x19);
    EXPECT_EQ(attr(39, 7), 0x20);
    EXPECT_EQ(ch(40, 7), 0xDD);
    EXPECT_EQ(attr(40, 7), 0x72);
}

TEST_F(ListDialogTest, WindowOverTheFieldAndTheScreenComesBack) {
    open(1, 3);
    dialog_draw_field(list);  // as the list leaves it: the text not selected
    // Covers the first 24 screen rows at 160 bytes each, a character and an attribute for each of
    // 80 columns.
    std::vector<std::uint8_t> before(platform::video_memory(), platform::video_memory() + 24 * 160);
    std::vector<std::string> rows;
    std::vector<bool> marks;
    std::string top;
    std::uint8_t title_attr = 0, bar_top = 0, bar_mid = 0, bar_bottom = 0, corner = 0, right_corner = 0;
    // Runs while run_list is waiting for a key; by the time that call returns, the window has been
    // taken off the screen.
    auto look = [&] {
        for (int r = 0; r < 8; ++r) {
            rows.push_back(row(r));
            marks.push_back(highlighted(r));
        }
        top = text(6, 23, 38);
        title_attr = attr(26, 6);
        corner = ch(23, 6);
        right_corner = ch(38, 6);
        bar_top = ch(38, 7);
        bar_mid = ch(38, 10);
        bar_bottom = ch(38, 14);
    };
    backend.then(look).key(ESCAPE.ch, ESCAPE.scan);
    EXPECT_EQ(list.run_list(), 27);

    EXPECT_EQ(corner, 0xC9) << "the frame stands one column left of the field, on the label's row";
    EXPECT_EQ(right_corner, 0xBB);
    // The top edge spans columns 23 to 38, which is 16 cells, and the title with its spaces takes
    // 12, leaving 2 on either side.
    EXPECT_EQ(top.substr(2, 12), " Files list ") << "centred over the top edge";
    EXPECT_EQ(title_attr, 0x1F);
    EXPECT_EQ(bar_top, 0x1E);
    EXPECT_EQ(bar_mid, 0xB1);
    EXPECT_EQ(bar_bottom, 0x1F);
    // A row is 14 cells: a space, the 10-character name and 3 spaces. Rows 3 to 7 have no name and
    // share the blank last entry.
    const std::vector<std::string> expected = {" FILE00.DAT   ", " FILE01.DAT   ", " FILE02.DAT   ",
                                               std::string(14, ' ')};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(rows[r], expected[r < 3 ? r : 3]) << r;
        EXPECT_EQ(marks[r], r == 0) << r;
    }

    EXPECT_EQ(std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + 24 * 160), before);
    EXPECT_STREQ(name, "OLD.DAT");
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_HIDDEN);
}

TEST_F(ListDialogTest, Navigation) {
    struct Case {
        const char* what;
        int count;
        std::vector<KeyEvent> keys;
        int top, cursor;
    };
    // The window has 8 rows, so with 20 names the top index stops at 20 - 8 = 12. Nine Downs spend
    // 7 on reaching row 7 and 2 on scrolling, giving top 2; eight Ups from there spend 7 on
    // reaching row 0 and 1 on scrolling back to top 1. Once PgDn cannot move the top, it sends the
    // highlight to the last row, even over blank ones.
    const Case cases[] = {
        {"Down over blank rows", 3, times(10, DOWN), 0, 7},
        {"Up at the top stays", 20, {UP}, 0, 0},
        {"Down scrolls at the last row", 20, times(9, DOWN), 2, 7},
        {"until the last name is on the last row", 20, times(30, DOWN), 12, 7},
        {"Up scrolls back at the first row", 20, times(9, DOWN) + times(8, UP), 1, 0},
        {"PgDn shows the next page", 20, {PGDN}, 8, 0},
        {"a second PgDn ends at the last name", 20, {PGDN, PGDN}, 12, 0},
        {"a third PgDn moves the highlight", 20, {PGDN, PGDN, PGDN}, 12, 7},
        {"PgUp from 4 goes to 0, the row stays", 20, times(11, DOWN) + times(1, PGUP), 0, 7},
        {"PgUp at the top moves the highlight", 20, times(5, DOWN) + times(1, PGUP), 0, 0},
        {"PgDn with no names", 0, {PGDN}, 0, 7},
        {"PgDn with fewer names than rows", 3, {PGDN}, 0, 7},
        {"other keys and presses do nothing", 20, {DOWN, RIGHT, {'a', SCAN_A, 0}, {CH_TAB, SCAN_TAB, 0}}, 0, 1},
    };
    for (const Case& c : cases) {
        open(1, c.count);
        script(c.keys);
        std::string shown_first;
        bool shown_mark = false;
        // Queued after the case's keys and before Escape, so it sees the window as the last key
        // left it.
        backend.then([&] {
            shown_first = row(0);
            shown_mark = highlighted(c.cursor);
        });
        backend.key(ESCAPE.ch, ESCAPE.scan);
        EXPECT_EQ(list.run_list(), 27) << c.what;
        EXPECT_EQ(list.top_index, c.top) << c.what;
        EXPECT_EQ(list.cursor_row, c.cursor) << c.what;
        const std::string first = c.top < c.count ? " " + file_name(c.top) + "   " : std::string(14, ' ');
        EXPECT_EQ(shown_first, first) << c.what << ": rows drawn again";
        EXPECT_TRUE(shown_mark) << c.what;
        EXPECT_STREQ(name, "OLD.DAT") << c.what;
    }
}

TEST_F(ListDialogTest, MousePressInsideTheListDoesNothing) {
    open(1, 5);
    // Column 25, row 9 is on window row 2, yet Enter still picks row 0: the press must not move
    // the highlight.
    backend.mouse(25, 9, 1).mouse(25, 9, 0).mouse(70, 20, 1).mouse(70, 20, 0).key(ENTER.ch, ENTER.scan);
    EXPECT_EQ(list.run_list(), 13);
    EXPECT_STREQ(name, "FILE00.DAT");
}

TEST_F(ListDialogTest, PickFromTheFieldEditor) {
    struct Case {
        const char* what;
        std::int8_t mode;
        int count;
        std::vector<KeyEvent> keys;
        const char* name;
        int result;
    };
    // The first Down opens the list and later ones move in it, so three Downs and Enter pick row
    // 2, FILE02.DAT. In mode 1 the editor goes on after a pick and a further key ends it.
    const Case cases[] = {
        {"mode 1 picks and goes on editing", 1, 5, {DOWN, DOWN, DOWN, ENTER, ENTER}, "FILE02.DAT", 13},
        {"mode 1: the picked text is selected", 1, 5, {DOWN, ENTER, {'x', SCAN_X, 0}, ENTER}, "x", 13},
        {"mode 2 ends the edit with 80", 2, 5, {DOWN, DOWN, ENTER}, "FILE01.DAT", 80},
        {"mode 2 on a blank row copies nothing", 2, 3, times(6, DOWN) + times(1, ENTER), "OLD.DAT", 80},
        {"mode 2 with no names", 2, 0, {DOWN, ENTER}, "OLD.DAT", 80},
        {"Escape goes on editing with the text selected", 2, 5, {DOWN, DOWN, ESCAPE, {'q', SCAN_Q, 0}, ENTER}, "q",
         13},
        {"the list can open again", 1, 5, {DOWN, ESCAPE, DOWN, DOWN, ENTER, {CH_TAB, SCAN_TAB, 0}}, "FILE01.DAT", 9},
    };
    for (const Case& c : cases) {
        std::strcpy(name, "OLD.DAT");
        open(c.mode, c.count);
        // Marker values: the edit must leave both as they were before the call.
        input_state.edit_cursor_col = 3;
        input_state.edit_cursor_row = 4;
        script(c.keys);
        EXPECT_EQ(dialog_edit_field(list), c.result) << c.what;
        EXPECT_STREQ(name, c.name) << c.what;
        EXPECT_TRUE(backend.script_done()) << c.what;
        EXPECT_EQ(text(7, 25, 24 + static_cast<int>(std::strlen(c.name))), c.name) << c.what << ": the field shows it";
        EXPECT_EQ(input_state.edit_cursor_col, 3) << c.what;
        EXPECT_EQ(input_state.edit_cursor_row, 4) << c.what;
    }
}

TEST_F(ListDialogTest, ListButtonOpensTheList) {
    struct Case {
        int col, row;
        int result;
        const char* name;
    };
    // Columns 38 and 40 are the button's outer cells; column 41 and row 6 lie just past it.
    const Case cases[] = {
        {38, 7, 80, "FILE00.DAT"}, {40, 7, 80, "FILE00.DAT"}, {41, 7, 0, "OLD.DAT"}, {39, 6, 0, "OLD.DAT"},
    };
    for (const Case& c : cases) {
        std::strcpy(name, "OLD.DAT");
        open(2, 4);
        backend.mouse(c.col, c.row, 1).mouse(c.col, c.row, 0);
        if (c.result == 80) {
            backend.key(ENTER.ch, ENTER.scan);
        }
        EXPECT_EQ(dialog_edit_field(list), c.result) << c.col << "," << c.row;
        EXPECT_STREQ(name, c.name) << c.col << "," << c.row;
    }
}

TEST_F(ListDialogTest, OnlyFieldZeroOpensTheList) {
    open(1, 4);
    list.current_field = 1;  // the focus is on the buttons
    std::vector<std::uint8_t> before(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES);
    // No event is queued, so the call must return without waiting, with the same 27 that Escape
    // gives.
    EXPECT_EQ(list.run_list(), 27);
    EXPECT_EQ(std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES),
              before);
}

}  // namespace

/*
 * Opens the error box and the question box over a patterned screen, answers them with scripted
 * events, and checks the layout, the returned answer and that the screen and cursor come back. A
 * test queues its events before calling the box, because the call does not return until an event
 * closes it; callbacks queued between events sample the screen while the box is up. The fixture
 * takes a snapshot in SetUp, and expect_screen_back compares against it after a box closes, so a
 * test can run many boxes in a row from the same starting state.
 */
#include <functional>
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

using platform::KBD_ALT;
using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;
using test::HeadlessBackend;

class MessageBoxTest : public test::Machine {
protected:
    void SetUp() override {
        init_dialog_records();
        // Something to cover, and a cursor position to come back to.
        for (int i = 0; i < platform::SCREEN_BYTES; ++i) {
            // The step of 13 gives 256 different bytes in a row, and the cell one row down differs
            // by 160 * 13 mod 256 = 32, so a restore that is off by a column or a row does not
            // match.
            platform::video_memory()[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        platform::set_cursor_position(7, 3);
        wait_event(WAIT_REFRESH_ONLY);  // the clock as a refreshing restore leaves it
        // Has to come after the pattern and the clock are both in place, since later comparisons
        // cover the whole screen.
        before.assign(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES);
    }

    std::vector<std::uint8_t> before;

    // Also requires the script to be used up, so an event left over from one case is reported
    // there and not carried silently into the next.
    void expect_screen_back(const std::string& what) {
        EXPECT_EQ(std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES),
                  before)
            << what;
        EXPECT_EQ(platform::cursor_col(), 7) << what;
        EXPECT_EQ(platform::cursor_row(), 3) << what;
        EXPECT_TRUE(backend.script_done()) << what << ": every event was read";
    }

    // Which of the question box's buttons shows the highlight (-1: none).
    int highlighted_button() const {
        const int plain[] = {27, 37, 50};  // a character of each caption that is no hot letter
        int found = -1;
        for (int i = 0; i < 3; ++i) {
            if (attr(plain[i], 13) == 0x2F) {
                // A second highlighted button turns the result into -2, and it stays -2 if a third
                // follows, so a double highlight never passes for a valid index.
                found = found == -1 ? i : -2;
            }
        }
        return found;
    }
};

TEST_F(MessageBoxTest, ErrorBoxLayout) {
    std::vector<std::string> rows;
    std::uint8_t text_attr = 0, ok_attr = 0;
    backend.then([&] {
        // Samples columns 25 to 56 of screen rows 8 to 14, so rows[n] is screen row 8 + n and
        // offset k in it is column 25 + k. The Ok caption at rows[4], offset 12, is therefore row
        // 12, columns 37 to 42.
        for (int r = 8; r <= 14; ++r) {
            rows.push_back(text(r, 25, 56));
        }
        text_attr = attr(30, 10);
        ok_attr = attr(39, 12);
    });
    backend.key(CH_ENTER, SCAN_ENTER);
    error_box(ERR_NO_MEMORY_SHELL);
    // Stops the test here if the callback did not run, because the checks below index into rows.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].substr(0, 1), "\xC9");
    EXPECT_EQ(rows[0].substr(2, 3), "[\xFE]");
    EXPECT_EQ(rows[0].substr(12, 7), " ERROR ");
    EXPECT_EQ(rows[0].substr(31, 1), "\xBB");
    EXPECT_EQ(rows[2], "\xBA Not enough memory for shell  \xBA") << "centred on the screen row";
    EXPECT_EQ(text_attr, 0x70);
    EXPECT_EQ(rows[4].substr(12, 6), "  Ok  ");
    EXPECT_EQ(ok_attr, 0x2E) << "the hot letter of the highlighted button";
    EXPECT_EQ(rows[6].substr(0, 1), "\xC8");
    expect_screen_back("after the error box");
}

TEST_F(MessageBoxTest, ErrorBoxCloses) {
    struct Case {
        const char* what;
        std::function<void(HeadlessBackend&)> events;
        bool closes_on_press = false;  // the release comes after the box
    };
    const Case cases[] = {
        {"Enter", [](HeadlessBackend& b) { b.key(CH_ENTER, SCAN_ENTER); }},
        {"Escape", [](HeadlessBackend& b) { b.key(CH_ESCAPE, SCAN_ESCAPE); }},
        {"o", [](HeadlessBackend& b) { b.key('o', SCAN_O); }},
        {"Shift+O", [](HeadlessBackend& b) { b.key('O', SCAN_O, KBD_LEFT_SHIFT); }},
        {"Alt+O", [](HeadlessBackend& b) { b.key(CH_NONE, SCAN_O, KBD_ALT); }},
        {"Tab and arrows are ignored",
         [](HeadlessBackend& b) { b.key(CH_TAB, SCAN_TAB).key(CH_NONE, SCAN_LEFT).key(CH_NONE, SCAN_RIGHT).key('x', SCAN_X).key(CH_ENTER, SCAN_ENTER); }},
        {"a click on Ok", [](HeadlessBackend& b) { b.click(40, 12); }},
        {"a click on the close box", [](HeadlessBackend& b) { b.click(28, 8); }, true},
        {"clicks beside the box and on the text are ignored",
         [](HeadlessBackend& b) { b.click(60, 10).click(40, 10).click(40, 12, 2).key(CH_ESCAPE, SCAN_ESCAPE); }},
        {"a press on Ok released away", [](HeadlessBackend& b) { b.mouse(40, 12, 1).mouse(50, 12, 1).mouse(50, 12, 0).key(CH_ENTER, SCAN_ENTER); }},
    };
    for (const Case& c : cases) {
        // The cases all show the same message, so the frames are marked anew before each one.
        backend.mark_frames();
        c.events(backend);
        error_box(ERR_READING);
        // The close box acts on the press, which leaves the release in the script; one poll reads
        // it so that the script is done and the next box does not receive it.
        if (c.closes_on_press) {
            wait_event(WAIT_POLL_ONCE);
        }
        EXPECT_TRUE(backend.frame_shown_with("Error reading the file")) << c.what;
        expect_screen_back(c.what);
    }
}

// A click whose press and release come in one read (a terminal's) still
// shows Ok going down before the box closes.
TEST_F(MessageBoxTest, AQuickClickShowsTheButtonGoingDown) {
    for (const bool quick : {false, true}) {
        // Frames pile up across both rounds, so the search starts at the first one added in this
        // round.
        const std::size_t first = backend.frames().size();
        if (quick) {
            backend.quick_click(40, 12);
        } else {
            backend.click(40, 12);
        }
        error_box(ERR_READING);
        EXPECT_TRUE(backend.script_done());
        bool pressed = false;
        for (std::size_t f = first; f < backend.frames().size(); ++f) {
            const auto& frame = backend.frames()[f];
            // A button that is down moves one column right: the O goes from column 39 to 40 and
            // column 37 becomes the gap. In a row of 160 bytes, column c has its character at (c -
            // 1) * 2 and its attribute one byte later.
            pressed = pressed || (frame[(12 - 1) * 160 + (37 - 1) * 2 + 1] == PRESSED_GAP_ATTR &&
                                  frame[(12 - 1) * 160 + (40 - 1) * 2] == 'O');
        }
        EXPECT_TRUE(pressed) << (quick ? "quick click" : "click");
        expect_screen_back(quick ? "quick click" : "click");
    }
}

TEST_F(MessageBoxTest, ErrorBoxWaitsEvenAfterOneClosedWithO) {
    backend.key('o', SCAN_O);
    error_box(ERR_CANT_READ);
    // Makes sure the first box really left its scan code behind; the second must not take that old
    // O as its own answer.
    ASSERT_EQ(input_state.scan_code, SCAN_O);
    bool shown = false;
    // If the second box closed at once, this callback would not see its text and shown would stay
    // false.
    backend.then([&] { shown = text(10).find("Can't write the file") != std::string::npos; }).key(CH_ENTER, SCAN_ENTER);
    error_box(ERR_CANT_WRITE);
    EXPECT_TRUE(shown) << "the second box stays until it is acknowledged";
    expect_screen_back("after both boxes");
}

TEST_F(MessageBoxTest, QuestionBoxLayout) {
    std::string band, title;
    std::vector<std::uint8_t> band_attrs;
    std::uint8_t outside = 0;
    int highlight = -1;
    backend.then([&] {
        band = text(10, 20, 59);
        title = text(7, 35, 43);
        // Takes both ends of the band on rows 9 to 11, six cells in all; column 60, just past the
        // right end, must already have the frame's colour.
        for (int r = 9; r <= 11; ++r) {
            band_attrs.push_back(attr(20, r));
            band_attrs.push_back(attr(59, r));
        }
        outside = attr(60, 10);
        highlight = highlighted_button();
    });
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    EXPECT_EQ(question_box(QUESTION_BUILTIN_HELP), 2);
    EXPECT_EQ(band, " KRONTVIX.HLP not found. Build-in help? ") << "columns 21 to 58";
    EXPECT_EQ(title, " Message ");
    EXPECT_EQ(band_attrs, std::vector<std::uint8_t>(6, 0x1F));
    EXPECT_EQ(outside, 0x7F) << "the frame";
    EXPECT_EQ(highlight, 0) << "Yes";
    expect_screen_back("after the question box");
}

TEST_F(MessageBoxTest, QuestionBoxAnswers) {
    struct Case {
        const char* what;
        std::function<void(HeadlessBackend&)> events;
        int answer;
        bool closes_on_press = false;  // the release comes after the box
    };
    // Wraps a list of keys as a function that queues them. The list is captured by value because
    // the returned function runs after this call has ended.
    auto keys = [](std::vector<platform::KeyEvent> ks) {
        return [ks](HeadlessBackend& b) {
            for (const auto& k : ks) {
                b.key(k.ch, k.scan, k.flags);
            }
        };
    };
    const platform::KeyEvent ENTER{CH_ENTER, SCAN_ENTER, 0}, TAB{CH_TAB, SCAN_TAB, 0}, LEFT{CH_NONE, SCAN_LEFT, 0}, RIGHT{CH_NONE, SCAN_RIGHT, 0},
        UP{CH_NONE, SCAN_UP, 0}, F1{CH_NONE, SCAN_F1, 0};
    // The answers are 0 for Yes, 1 for No and 2 for Cancel, and the highlight starts on Yes. Moves
    // wrap at both ends, so Tab, Tab, Right goes 1, 2, 0. Up and F1 each count as a move to the
    // right, which makes Up, F1, Enter answer 2, and a click that hits no button moves right in
    // the same way.
    const Case cases[] = {
        {"Enter at once", keys({ENTER}), 0},
        {"Tab Enter", keys({TAB, ENTER}), 1},
        {"Tab Tab Enter", keys({TAB, TAB, ENTER}), 2},
        {"Tab wraps", keys({TAB, TAB, TAB, ENTER}), 0},
        {"Left from Yes", keys({LEFT, ENTER}), 2},
        {"Left from No", keys({TAB, LEFT, ENTER}), 0},
        {"Right from Cancel", keys({TAB, TAB, RIGHT, ENTER}), 0},
        {"Right from Yes", keys({RIGHT, ENTER}), 1},
        {"other extended keys move right", keys({UP, F1, ENTER}), 2},
        {"y", keys({{'y', SCAN_Y, 0}}), 0},
        {"N with Shift, Cancel highlighted", keys({TAB, TAB, {'N', SCAN_N, KBD_LEFT_SHIFT}}), 1},
        {"Ctrl+C", keys({{CH_CTRL_C, SCAN_C, KBD_CTRL}}), 2},
        {"Alt+Y", keys({{CH_NONE, SCAN_Y, KBD_ALT}}), 0},
        {"Escape", keys({{CH_ESCAPE, SCAN_ESCAPE, 0}}), 2},
        {"other keys wait", keys({{'q', SCAN_Q, 0}, {' ', SCAN_SPACE, 0}, TAB, ENTER}), 1},
        {"a click on No", [](HeadlessBackend& b) { b.click(38, 13); }, 1},
        {"a click on Cancel", [](HeadlessBackend& b) { b.click(55, 13); }, 2},
        {"a click on the close box", [](HeadlessBackend& b) { b.click(22, 7); }, 2, true},
        {"a click inside moves right", [](HeadlessBackend& b) { b.click(30, 9).key(CH_ENTER, SCAN_ENTER); }, 1},
        {"a click outside moves right", [](HeadlessBackend& b) { b.click(70, 20).click(5, 5).key(CH_ENTER, SCAN_ENTER); }, 2},
        {"a right click moves right", [](HeadlessBackend& b) { b.click(38, 13, 2).key(CH_ENTER, SCAN_ENTER); }, 1},
        {"a press on No released away", [](HeadlessBackend& b) { b.mouse(38, 13, 1).mouse(38, 15, 1).mouse(38, 15, 0).key(CH_ENTER, SCAN_ENTER); }, 1},
    };
    for (const Case& c : cases) {
        c.events(backend);
        EXPECT_EQ(question_box(QUESTION_OVERWRITE), c.answer) << c.what;
        // As with the error box, the release that follows a press on the close box is still queued
        // and has to be read here.
        if (c.closes_on_press) {
            wait_event(WAIT_POLL_ONCE);
        }
        expect_screen_back(c.what);
    }
}

TEST_F(MessageBoxTest, HighlightFollowsTabAndLeft) {
    std::vector<int> seen;
    auto look = [&] { seen.push_back(highlighted_button()); };
    // Five looks surround four keys: two Tabs take the highlight from 0 to 2 and two Lefts bring
    // it back to 0.
    backend.then(look).key(CH_TAB, SCAN_TAB).then(look).key(CH_TAB, SCAN_TAB).then(look).key(CH_NONE, SCAN_LEFT).then(look).key(CH_NONE, SCAN_LEFT).then(look);
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    EXPECT_EQ(question_box(QUESTION_NO_FONT), 2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 1, 0}));
}

// Even with an index of 10 or -1 the box must open, take its usual keys and restore the screen; n
// still answers 1.
TEST_F(MessageBoxTest, IndexOutsideTheTablesShowsNoText) {
    backend.key(CH_ENTER, SCAN_ENTER);
    error_box(10);
    expect_screen_back("error box");
    backend.key('n', SCAN_N);
    EXPECT_EQ(question_box(-1), 1);
    expect_screen_back("question box");
}

}  // namespace

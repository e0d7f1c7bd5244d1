/*
 * Calls the text screen's drawing routines directly and reads the result back from video memory,
 * without running the editor. Cells and printing come first, then boxes with their frames, titles,
 * shadows and extras, and last the saving and restoring of a whole screen. Columns and rows count
 * from 1, and a cell word holds the character in its low byte and the attribute in its high byte.
 * Tests that draw several cases over each other either reset the screen or check only cells that
 * each case writes anew.
 */
#include <cstring>

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace {

using test::Machine;

class Screen : public Machine {};

TEST_F(Screen, CellOperationsReadBackWhatWasWritten) {
    put_cell(1, 1, 'A', 0x1E);
    put_cell_word(80, 25, 0x4F42);
    put_char(40, 12, 'x');
    put_attr(40, 12, 0x70);
    // The pair is in memory order, character first, so it reads back as the word 0x7FDB.
    const std::uint8_t pair[2] = {0xDB, 0x7F};
    put_cell_pair(2, 2, pair);
    EXPECT_EQ(get_char(1, 1), 'A');
    EXPECT_EQ(get_attr(1, 1), 0x1E);
    EXPECT_EQ(get_cell_word(80, 25), 0x4F42);
    EXPECT_EQ(ch(80, 25), 0x42);
    // put_char and put_attr each wrote one half of this cell, and neither may disturb the other's
    // byte.
    EXPECT_EQ(get_cell_word(40, 12), 0x7000 | 'x');
    EXPECT_EQ(get_cell_word(2, 2), 0x7FDB);
    // Cells off the screen are never written and read as 0.
    put_cell(0, 1, 'Z', 0x11);
    // Unchecked, column 81 of row 25 would be at offset 24 * 160 + 80 * 2 = 4000, just past the 25
    // rows, and column 0 of row 1 two bytes before the first cell.
    put_cell(81, 25, 'Z', 0x11);
    put_cell(1, 26, 'Z', 0x11);
    EXPECT_EQ(get_cell_word(0, 1), 0);
    EXPECT_EQ(ch(1, 1), 'A');
}

TEST_F(Screen, PrintAtCentresAndLeavesTheCursorBehindTheText) {
    struct Case {
        const char* text;
        int col;
        int first;
    };
    // Column -1 asks for centring. The expected start is 40 - length / 2 in whole numbers: 20 and
    // 21 characters both start at 30, and 79 start at 1.
    const Case cases[] = {
        {"12345678901234567890", -1, 30},
        {"123456789012345678901", -1, 30},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789", -1, 1},
        {"abc", 7, 7},
    };
    for (const Case& c : cases) {
        platform::set_text_attribute(0x1F);
        print_at(10, c.text, static_cast<std::int16_t>(c.col));
        const int length = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(text(10, c.first, c.first + length - 1), c.text) << c.text;
        EXPECT_EQ(attr(c.first, 10), 0x1F);
        EXPECT_EQ(platform::cursor_col(), c.first + length) << c.text;
        EXPECT_EQ(platform::cursor_row(), 10);
    }
    print_at_xy(5, 3, "xy");
    EXPECT_EQ(text(3, 5, 6), "xy");
}

TEST_F(Screen, ConsoleOutputShowsControlBytesAsGlyphs) {
    // Six bytes must take six cells, columns 10 to 15. Were the line feed or the carriage return
    // obeyed, the text would break up and the cursor would not end at column 16 of row 5.
    const char name[] = {'a', 0x07, 0x0A, 0x1B, 0x0D, 'b', 0};
    print_at(5, name, 10);
    EXPECT_EQ(text(5, 10, 15), std::string(name));
    EXPECT_EQ(platform::cursor_col(), 16);
    EXPECT_EQ(platform::cursor_row(), 5);
}

// The cells a box covers, by what is drawn there.
struct BoxCase {
    const char* what;
    int col, row, width, height;
    const char* title;
    std::uint8_t style;
    // expectations
    int left_frame, right_frame, bottom_row;
};

TEST_F(Screen, DrawBoxGeometry) {
    const BoxCase cases[] = {
        {"map frame", 1, 1, 58, 22, "", FRAME_DOUBLE, 1, 60, 24},
        {"margin", 10, 5, 6, 2, "", FRAME_SINGLE | BOX_MARGIN, 11, 18, 8},
        {"margin and shadow", 10, 5, 6, 2, "", FRAME_SINGLE | BOX_MARGIN | BOX_SHADOW, 11, 18, 8},
        {"dialog", 19, 7, 40, 7, "Message", 0x36, 19, 60, 15},
    };
    for (const BoxCase& c : cases) {
        // Clears what the previous case drew, which could otherwise pass for this one's frame or
        // shadow.
        std::memset(platform::video_memory(), 0, platform::SCREEN_BYTES);
        draw_box(static_cast<std::int16_t>(c.col), static_cast<std::int16_t>(c.row),
                 static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height), 0, 14, c.title,
                 c.style);
        // The style's low part picks the frame set. Entries 0 and 2 are the top corners, 3 the
        // upright side, 4 and 5 the bottom corners.
        const FrameSet& f = frame_sets[c.style & FRAME_MASK];
        EXPECT_EQ(ch(c.left_frame, c.row), f[0]) << c.what;
        EXPECT_EQ(ch(c.right_frame, c.row), f[2]) << c.what;
        EXPECT_EQ(ch(c.left_frame, c.bottom_row), f[4]) << c.what;
        EXPECT_EQ(ch(c.right_frame, c.bottom_row), f[5]) << c.what;
        EXPECT_EQ(ch(c.left_frame, c.row + 1), f[3]) << c.what;
        EXPECT_EQ(ch(c.right_frame, c.bottom_row - 1), f[3]) << c.what;
        EXPECT_EQ(attr(c.left_frame, c.row), 0x0E) << c.what;
        if (c.style & BOX_MARGIN) {
            for (int r = c.row; r <= c.bottom_row; ++r) {
                EXPECT_EQ(ch(c.col, r), ' ') << c.what << " row " << r;
                EXPECT_EQ(ch(c.right_frame + 1, r), ' ') << c.what << " row " << r;
                EXPECT_EQ(attr(c.right_frame + 1, r), 0x0E) << c.what;
            }
        }
        // In the third case the frame ends at column 18 and the margin at 19. The shadow then
        // takes columns 20 and 21 on rows 6 to 9, and columns 12 to 19 on row 9.
        if (c.style & BOX_SHADOW) {
            // Beyond the margin, if any: two columns right, one row below.
            const int shadow_col = c.right_frame + ((c.style & BOX_MARGIN) ? 2 : 1);
            const int shadow_row = c.bottom_row + 1;
            EXPECT_NE(attr(shadow_col, c.row), SHADOW_ATTR) << c.what << ": the top row casts none";
            for (int r = c.row + 1; r <= shadow_row; ++r) {
                EXPECT_EQ(attr(shadow_col, r), SHADOW_ATTR) << c.what << " row " << r;
                EXPECT_EQ(attr(shadow_col + 1, r), SHADOW_ATTR) << c.what << " row " << r;
            }
            EXPECT_NE(attr(c.col + 1, shadow_row), SHADOW_ATTR) << c.what;
            for (int x = c.col + 2; x < shadow_col; ++x) {
                EXPECT_EQ(attr(x, shadow_row), SHADOW_ATTR) << c.what << " column " << x;
            }
        }
    }
}

TEST_F(Screen, DrawBoxLeavesTheInteriorUnlessFilled) {
    put_cell(5, 5, 'q', 0x42);
    draw_box(1, 1, 10, 8, 0, 14, "", FRAME_DOUBLE);
    EXPECT_EQ(get_cell_word(5, 5), 0x4200 | 'q');
    draw_box(1, 1, 10, 8, 1, 15, "", FRAME_DOUBLE | BOX_FILL);
    EXPECT_EQ(ch(5, 5), box_fill_char);
    // The background goes into the high four bits and the ink into the low: 1 and 15 make 0x1F.
    EXPECT_EQ(attr(5, 5), 0x1F);
    // The blank frame set erases a box.
    draw_box(1, 1, 10, 8, 0, 0, "", FRAME_BLANK);
    // The two opposite corners of the frame, (1, 1) and (1 + 10 + 1, 1 + 8 + 1), are now blanks
    // with attribute 0.
    EXPECT_EQ(get_cell_word(1, 1), 0x0020);
    EXPECT_EQ(get_cell_word(12, 10), 0x0020);
}

TEST_F(Screen, DrawBoxTitles) {
    struct Case {
        int width;
        std::string title;
        int first;  // column of the blank before the title
    };
    // With the box at column 1 the blank is at 1 + (width - length) / 2: for 58 and 23 that is 1 +
    // 17 = 18.
    const Case cases[] = {
        {58, std::string(23, '\xC4'), 18},
        {10, "123456789", 1},   // width - 1 characters: (10 - 9) / 2 = 0
        {10, "1234567890", 1},  // width characters start on the corner cell
        {11, "abc", 5},
    };
    for (const Case& c : cases) {
        draw_box(1, 1, static_cast<std::int16_t>(c.width), 3, 0, 14, c.title.c_str(), FRAME_DOUBLE);
        EXPECT_EQ(text(1, c.first, c.first + static_cast<int>(c.title.size())), " " + c.title) << c.title;
        EXPECT_EQ(ch(c.width + 2, 1), 0xBB) << "the top-right corner always shows";
        // Drawing a box has side effects that callers meet: the cursor is hidden and the box's
        // colours stay as the text attribute.
        EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_HIDDEN);
        EXPECT_EQ(platform::text_attribute(), 0x0E);
    }
}

TEST_F(Screen, DrawBoxShadowStopsShortOfTheRightEdge) {
    struct Case {
        int col, width;
        // Whether the second and the first shadow column right of the box and the shadow row below
        // it are drawn.
        bool right_two, right_one, below;
    };
    // S = col + width + 2: the first column right of the box.
    const Case cases[] = {
        {10, 20, true, true, true},     // S = 32
        {57, 20, false, true, true},    // S = 79: one column of shadow
        {58, 20, false, false, false},  // S = 80: no shadow at all
        {60, 20, false, false, false},  // S = 82
    };
    for (const Case& c : cases) {
        // A known character and attribute in every cell let the checks tell a shaded cell from an
        // untouched one and show that shading keeps the character.
        for (int i = 0; i < platform::SCREEN_BYTES; i += 2) {
            platform::video_memory()[i] = 'x';
            platform::video_memory()[i + 1] = 0x1F;
        }
        draw_box(static_cast<std::int16_t>(c.col), 3, static_cast<std::int16_t>(c.width), 4, 7, 15, "",
                 FRAME_DOUBLE | BOX_SHADOW);
        const int s = c.col + c.width + 2;
        // Past column 80 there is no such cell on the row, so those columns are not looked at.
        if (s <= 80) {
            EXPECT_EQ(attr(s, 4) == SHADOW_ATTR, c.right_one) << "S " << s;
            EXPECT_EQ(attr(s, 3), 0x1F) << "the top row casts no shadow";
            EXPECT_EQ(attr(s, 9) == SHADOW_ATTR, c.right_one) << "the right shadow ends on the shadow row";
        }
        if (s + 1 <= 80) {
            EXPECT_EQ(attr(s + 1, 5) == SHADOW_ATTR, c.right_two) << "S " << s;
        }
        // At S = 80 or more the row below goes too, although it would have room. The box covers
        // rows 3 to 8, so its shadow row is 9.
        EXPECT_EQ(attr(c.col + 2, 9) == SHADOW_ATTR, c.below) << "S " << s;
        EXPECT_EQ(attr(c.col + 1, 9), 0x1F) << "the bottom shadow starts two columns right";
        EXPECT_EQ(ch(c.col + 2, 9), 'x') << "characters under the shadow stay";
        EXPECT_EQ(attr(80, 5), 0x1F) << "column 80 is never shaded";
    }
}

TEST_F(Screen, DrawBoxCloseBoxAndScrollBar) {
    // A mark where the closing bracket goes, to prove that the close box is written over it.
    put_cell(14, 1, 'x', 0x07);
    draw_box(10, 1, 20, 1, 7, 15, "", FRAME_DOUBLE | BOX_CLOSE | BOX_SCROLL_BAR);
    EXPECT_EQ(get_cell_word(12, 1), 0x7F00 | 0x5B);
    EXPECT_EQ(get_cell_word(13, 1), 0x7A00 | 0xFE);
    EXPECT_EQ(get_cell_word(14, 1), 0x7F00 | 0x5D);
    // The bar stands on the right side of the frame, column 10 + 20 + 1 = 31. Its arrows use the
    // box's background as ink, so background 7 gives 0x37 here and background 1 gives 0x31 below.
    EXPECT_EQ(get_cell_word(31, 2), 0x3700 | 0x1E) << "height 1 shows the up arrow";

    draw_box(10, 1, 20, 2, 1, 15, "", FRAME_DOUBLE | BOX_SCROLL_BAR);
    EXPECT_EQ(get_cell_word(31, 2), 0x3100 | 0x1E);
    EXPECT_EQ(get_cell_word(31, 3), 0x3100 | 0x1F);

    // Height 4 gives rows 2 to 5: an arrow at each end and two track cells between, with the
    // arrows' two colours swapped.
    draw_box(10, 1, 20, 4, 1, 15, "", FRAME_DOUBLE | BOX_SCROLL_BAR);
    EXPECT_EQ(get_cell_word(31, 3), 0x1300 | 0xB1);
    EXPECT_EQ(get_cell_word(31, 4), 0x1300 | 0xB1);
    EXPECT_EQ(get_cell_word(31, 5), 0x3100 | 0x1F);
}

TEST_F(Screen, SaveAndRestoreKeepCellsAndCursor) {
    static ScreenSave save;
    put_cell(3, 4, 'k', 0x2F);
    move_cursor(12, 7);
    save_screen(&save);
    put_cell(3, 4, 'z', 0x11);
    move_cursor(1, 1);
    cursor_hide();
    // With 0 the cells, the cursor's position and its shape all come back as saved, undoing the
    // cursor_hide above.
    restore_screen(&save, 0);
    EXPECT_EQ(get_cell_word(3, 4), 0x2F00 | 'k');
    EXPECT_EQ(platform::cursor_col(), 12);
    EXPECT_EQ(platform::cursor_row(), 7);
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_UNDERLINE);
    EXPECT_EQ(get_char(75, 25), 0x20) << "no refresh: the clock is untouched";

    backend.set_time(9, 41, 7);
    // With 1 the clock is drawn again from the current time and the cursor ends hidden, whatever
    // shape was saved. Second 7 is odd, when an ordinary pass blanks the colon, yet a refresh
    // shows it.
    restore_screen(&save, 1);
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_HIDDEN);
    EXPECT_EQ(text(25, 75, 79), "09:41");
}

}  // namespace

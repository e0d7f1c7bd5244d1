/*
 * Runs the help viewer and the information box against scripted keys and mouse events, with help
 * files built in a scratch directory. Input and screen checks are queued on the backend first,
 * because show_help and show_information return only once their window has closed. A queued check
 * sees the screen at its place in the script, while checks after the call see the state left
 * behind. The closing script_done check shows that the window did not close before using up its
 * input.
 */
#include <cstring>

#include "dialogs/dialog.h"
#include "files/help.h"
#include "model/level_store.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

class HelpViewer : public test::Machine {
protected:
    test::ScratchDir dir;

    // A help file of n pages; page p shows 'A' + p in every cell of row 2.
    void write_help(int pages, std::size_t extra = 0) {
        // A page is a text screen of 25 rows by 80 cells at two bytes a cell, so 4000 bytes, and
        // row 2 starts at byte 160.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pages) * 4000 + extra, 0);
        for (int p = 0; p < pages; ++p) {
            for (int col = 0; col < 80; ++col) {
                bytes[static_cast<std::size_t>(p * 4000 + 160 + col * 2)] = static_cast<std::uint8_t>('A' + p);
                bytes[static_cast<std::size_t>(p * 4000 + 160 + col * 2 + 1)] = 0x1E;
            }
            // Beyond the shown part: row 23 from column 51 must never reach the screen.
            bytes[static_cast<std::size_t>(p * 4000 + 3620)] = '!';
        }
        dir.write("KRONTVIX.HLP", bytes);
    }

    std::string pages_seen;
    // Queues a look at row 2 that runs when the script gets this far, so call it between the keys
    // and before show_help.
    void note_page() {
        backend.then([&] { pages_seen.push_back(static_cast<char>(ch(10, 2))); });
    }
};

TEST_F(HelpViewer, OnePageShowsOnlyDone) {
    write_help(1);
    backend.then([&] {
        // text takes the row first and then the two end columns, whereas ch and attr take the
        // column first.
        EXPECT_EQ(text(23, 54, 61), "  Done  ") << "button 0 with its blanks";
        EXPECT_NE(text(23, 67, 74), "  Next  ");
        EXPECT_NE(ch(51, 23), '!');
        EXPECT_EQ(attr(10, 2), 0x1E);
    });
    note_page();
    backend.key('n', SCAN_N);
    note_page();
    backend.key(CH_ENTER, SCAN_ENTER);
    show_help();
    EXPECT_EQ(pages_seen, "AA");
    EXPECT_TRUE(backend.script_done());
}

// One note is taken on opening and one after each page turn: N gives B, C and wraps to A, Tab with
// Enter gives B, the second Enter C, and the click wraps to A.
TEST_F(HelpViewer, PagesWrapAroundAndButtonsWork) {
    write_help(3);
    note_page();
    backend.key('N', SCAN_N, platform::KBD_LEFT_SHIFT);
    note_page();
    backend.key('n', SCAN_N);
    note_page();
    backend.key('n', SCAN_N);
    note_page();
    backend.key(CH_TAB, SCAN_TAB).key(CH_ENTER, SCAN_ENTER);  // Tab to Next, Enter pages on
    note_page();
    backend.key(CH_ENTER, SCAN_ENTER);                // Next is still highlighted
    note_page();
    backend.click(68, 23);                // a click on Next
    note_page();
    backend.key(CH_NONE, SCAN_RIGHT).key(CH_ENTER, SCAN_ENTER);  // an extended key moves the highlight back to Done
    show_help();
    EXPECT_EQ(pages_seen, "ABCABCA");
    EXPECT_TRUE(backend.script_done());
}

TEST_F(HelpViewer, ClosingRestoresTheScreen) {
    write_help(2);
    put_cell(40, 12, 'z', 0x4F);
    // Compares 24 rows of 160 bytes; the bottom row is left out.
    const std::vector<std::uint8_t> before(platform::video_memory(), platform::video_memory() + 3840);
    for (auto close : {std::pair<int, int>{'d', SCAN_D}, {'D', SCAN_D}, {CH_ESCAPE, SCAN_ESCAPE}}) {
        backend.key(static_cast<std::uint8_t>(close.first), static_cast<std::uint8_t>(close.second));
        show_help();
        EXPECT_EQ(std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + 3840), before);
    }
    backend.click(55, 23);  // Done
    show_help();
    backend.mouse(4, 1, 1);  // the close box closes on the press
    show_help();
    EXPECT_TRUE(backend.script_done());
}

// 4001 and 3999 are not whole pages and 0 holds none, but 36000 is exactly nine pages, so being a
// multiple of 4000 is not enough.
TEST_F(HelpViewer, InvalidSizesAreRefused) {
    put_cell(5, 20, 'z', 0x4F);
    for (std::size_t size : {4001u, 36000u, 0u, 3999u}) {
        backend.mark_frames();
        dir.write("KRONTVIX.HLP", std::vector<std::uint8_t>(size, 0x41));
        backend.then([&] { EXPECT_EQ(get_cell_word(5, 20), 0x4F00 | 'z') << "nothing drawn but the box"; })
            .key(CH_ENTER, SCAN_ENTER);
        show_help();
        EXPECT_TRUE(backend.frame_shown_with("Not valid file")) << size;
    }
    EXPECT_TRUE(backend.script_done());
}

// 'n' alone ends the first call, while 'y' opens a second box that needs its own Enter.
TEST_F(HelpViewer, MissingFileOffersTheInformationBox) {
    backend.key('n', SCAN_N);
    show_help();
    EXPECT_TRUE(backend.frame_shown_with("KRONTVIX.HLP not found. Build-in help?"));
    EXPECT_FALSE(backend.frame_shown_with("Vorbanix levels editor"));
    backend.mark_frames();
    backend.key('y', SCAN_Y).key(CH_ENTER, SCAN_ENTER);
    show_help();
    EXPECT_TRUE(backend.frame_shown_with("KRONTVIX.HLP not found. Build-in help?"));
    EXPECT_TRUE(backend.frame_shown_with("Vorbanix levels editor, 1994"));
    EXPECT_TRUE(backend.script_done());
}

TEST_F(HelpViewer, InformationBox) {
    std::strcpy(level_store.current_file_name, "LEVELS.DAT");
    // Neither x nor Up may close the box: the O would then stay in the script and script_done
    // would fail.
    backend.then([&] {
        EXPECT_EQ(text(6, 27, 54), "Vorbanix levels editor, 1994");
        EXPECT_EQ(text(8, 35, 46), "Version  1.0");
        EXPECT_EQ(text(12, 32, 55), "Problems: see the README");  // inside the box, pointing to the README
        EXPECT_EQ(text(14, 29, 52), "Current file: LEVELS.DAT");
        EXPECT_EQ(attr(29, 14), 0x70);
    })
        .key('x', SCAN_X)
        .key(CH_NONE, SCAN_UP)
        .key('O', SCAN_O, platform::KBD_LEFT_SHIFT);
    show_information();
    EXPECT_TRUE(backend.script_done());
    for (auto close : {std::pair<int, int>{CH_ESCAPE, SCAN_ESCAPE}, {CH_ENTER, SCAN_ENTER}, {'o', SCAN_O}}) {
        backend.key(static_cast<std::uint8_t>(close.first), static_cast<std::uint8_t>(close.second));
        show_information();
    }
    backend.click(38, 16);
    show_information();
    EXPECT_TRUE(backend.script_done());
}

}  // namespace

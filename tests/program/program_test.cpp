/*
 * Runs the whole program from start to exit and checks how it starts, which levels file it takes
 * and what it leaves behind. A test puts files in a scratch directory, queues keys, clicks and
 * callbacks on the backend, and only then calls run_program, which plays them and returns the exit
 * code. Callbacks see the editor while it runs; screen, cursor, font and files are compared after
 * it has returned. The queued steps must themselves lead to an exit.
 */
#include <cstring>

#include "platform/backend.h"
#include "commands/commands.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "program/program.h"
#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "files/help.h"
#include "menus/menu.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

class Program : public test::Machine {
protected:
    test::ScratchDir dir;

    // Without this file a run would stop first at the question whether to exit, and the queued
    // keys would answer that instead. The 0x3C filling differs from the 0x55 of FONT.FNT, so a
    // test can tell which font was loaded last.
    void SetUp() override { dir.write("KRONTVIX.FNT", std::vector<std::uint8_t>(4096, 0x3C)); }

    // The current file name and level 0's name, seen from inside the editor.
    std::string seen_file;
    std::string seen_level_name;
    // Only queues the steps; the two strings are filled while run_program plays them. They hold
    // copies, so they can be compared after the run, whatever has become of its levels.
    void look_then_quit() {
        backend
            .then([&] {
                seen_file = level_store.current_file_name;
                seen_level_name = level_store.levels[0]->name;
            })
            .key(CH_ESCAPE, SCAN_ESCAPE);
    }
};

// The fixed records are filled before anything is drawn: the first drawing
// of all, the out-of-memory box at the first level buffer, already finds
// every dialog and menu record complete.
TEST_F(Program, RecordsAreCompleteBeforeTheFirstDrawing) {
    Dialog* const dialogs[] = {&error_dialog, &question_dialog, &info_dialog,  &help_dialog,
                               &level_dialog, &name_dialog,     &infotrons_dialog, &glyph_dialog,
                               &chdir_dialog, &save_dialog,     &open_dialog};
    Menu* const menus[] = {&menu_bar, &edit_menu, &colour_bar};
    // The records are spoiled first, so that values left by an earlier run in this process cannot
    // pass for ones that this start filled in.
    for (Dialog* dialog : dialogs) {
        dialog->width = 0;
        dialog->title = "";
    }
    for (Menu* menu : menus) {
        *menu = Menu{};
    }
    exit_handler = nullptr;
    platform::fail_allocation_at(1);
    // The expectations in the callback count only if it is reached; the flag fails the test when
    // the program ends without playing it.
    bool checked = false;
    backend
        .then([&] {
            checked = true;
            for (std::size_t i = 0; i < std::size(dialogs); ++i) {
                EXPECT_GT(dialogs[i]->width, 0) << "dialog " << i;
                EXPECT_STRNE(dialogs[i]->title, "") << "dialog " << i;
            }
            for (std::size_t i = 0; i < std::size(menus); ++i) {
                EXPECT_GT(menus[i]->item_count, 0) << "menu " << i;
                EXPECT_GT(menus[i]->width, 0) << "menu " << i;
            }
            EXPECT_NE(exit_handler, nullptr);
            EXPECT_EQ(text(8, 37, 43), " ERROR ");
        })
        .key(CH_ENTER, SCAN_ENTER);
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(checked);
}

// The menu bar's Exit ends the program as Escape does: the DOS screen back,
// the standard font loaded, nothing saved.
TEST_F(Program, ExitOnTheMenuBarShutsDownAsEscapeDoes) {
    dir.write("FONT.FNT", std::vector<std::uint8_t>(4096, 0x55));
    const std::vector<std::uint8_t> levels = test::sample_levels_file();
    dir.write("LEVELS.DAT", levels);
    std::string bar;
    // This first run only reads the bottom row, so that the click below follows the label wherever
    // the bar puts it.
    backend.then([&] { bar = text(25); }).key(CH_ESCAPE, SCAN_ESCAPE);
    ASSERT_EQ(run_program(), 0);
    const std::size_t exit_col = bar.find("ESC Exit");
    ASSERT_NE(exit_col, std::string::npos) << bar;

    platform::set_text_attribute(0x07);
    print_at(3, "C:\\> krontvix", 1);
    const int before = backend.font_uploads();
    // find counts from 0 and screen columns from 1: a label at index 70 begins in column 71, and
    // the click goes to 72, its second letter.
    backend.click(static_cast<int>(exit_col) + 2, 25);
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(text(3, 1, 13), "C:\\> krontvix");
    // The counter goes on across both runs, hence the difference: one upload for the editor's own
    // font, one for FONT.FNT at the end.
    EXPECT_EQ(backend.font_uploads() - before, 2);
    EXPECT_EQ(backend.font()[0], 0x55) << "FONT.FNT is the last font loaded";
    EXPECT_EQ(dir.read("LEVELS.DAT"), levels) << "nothing is saved";
}

TEST_F(Program, CommandLineChoosesTheLevelsFile) {
    std::vector<std::uint8_t> other = test::sample_levels_file();
    // The length includes the terminating zero, 13 characters and 1 here, 11 and 1 for the other
    // file, so nothing of the sample's name follows the text.
    std::memcpy(other.data() + 1446, "FROM MYLEVELS", 14);
    dir.write("mylevels.dat", other);
    std::vector<std::uint8_t> standard = test::sample_levels_file();
    std::memcpy(standard.data() + 1446, "FROM LEVELS", 12);
    dir.write("LEVELS.DAT", standard);
    struct Case {
        std::vector<std::string> args;
        const char* file;
        const char* level_name;
    };
    // A single name is taken and shown in capitals. Nine characters before the dot are one more
    // than a DOS name holds, and two arguments are one too many; both fall back to LEVELS.DAT.
    const Case cases[] = {
        {{}, "LEVELS.DAT", "FROM LEVELS"},
        {{"mylevels.dat"}, "MYLEVELS.DAT", "FROM MYLEVELS"},
        {{"ABCDEFGHI.DAT"}, "LEVELS.DAT", "FROM LEVELS"},
        {{"mylevels.dat", "x"}, "LEVELS.DAT", "FROM LEVELS"},
    };
    for (const Case& c : cases) {
        look_then_quit();
        EXPECT_EQ(run_program(c.args), 0);
        EXPECT_EQ(seen_file, c.file);
        EXPECT_EQ(seen_level_name, c.level_name);
    }
}

TEST_F(Program, MissingLevelsFileStartsWithEmptyLevelsUnderTheGivenName) {
    backend.key(CH_ENTER, SCAN_ENTER);  // acknowledges the error box
    look_then_quit();
    EXPECT_EQ(run_program({"new.dat"}), 0);
    EXPECT_TRUE(backend.frame_shown_with("Can't read the file"));
    EXPECT_EQ(seen_file, "NEW.DAT");
    EXPECT_EQ(seen_level_name, "");
}

TEST_F(Program, OutOfMemoryReleasesWhatWasAllocatedAndEndsWithZero) {
    // With k = 1 nothing has been allocated yet; with k = 40 the 39 buffers before the failure
    // have to be given back.
    for (int k : {1, 40, 111}) {
        backend.mark_frames();
        for (int i = 0; i < platform::SCREEN_BYTES; ++i) {
            platform::video_memory()[i] = static_cast<std::uint8_t>(i * 7);
        }
        const int before = platform::live_allocations();
        platform::fail_allocation_at(k);
        backend.key(CH_ENTER, SCAN_ENTER);
        EXPECT_EQ(run_program(), 0) << k;
        EXPECT_TRUE(backend.frame_shown_with("Fatal: Not enough memory")) << k;
        EXPECT_EQ(platform::live_allocations(), before) << k;
        for (const LevelRecord* level : level_store.levels) {
            EXPECT_EQ(level, nullptr);
        }
        // Byte 161 was filled with 161 * 7 = 1127, which is 103 in eight bits; the error box has
        // been drawn since, so the value shows that the saved screen was put back.
        EXPECT_EQ(platform::video_memory()[161], static_cast<std::uint8_t>(161 * 7)) << "the DOS screen is back";
        EXPECT_EQ(backend.font_uploads(), 0) << "no font was touched";
    }
}

TEST_F(Program, EscapeRestoresTheScreenAndLoadsTheStandardFont) {
    dir.write("FONT.FNT", std::vector<std::uint8_t>(4096, 0x55));
    const std::vector<std::uint8_t> levels = test::sample_levels_file();
    dir.write("LEVELS.DAT", levels);
    platform::set_text_attribute(0x07);
    print_at(3, "C:\\> krontvix", 1);
    // The first click picks a tile and the second paints it on the map, so Escape leaves with an
    // unsaved change that must not reach LEVELS.DAT.
    backend.click(72, 6).click(20, 10).key(CH_ESCAPE, SCAN_ESCAPE);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(text(3, 1, 13), "C:\\> krontvix");
    // The prompt printed from column 1 is 13 characters long, which left the cursor in column 14.
    EXPECT_EQ(platform::cursor_col(), 14);
    EXPECT_EQ(platform::cursor_row(), 3);
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_UNDERLINE);
    EXPECT_EQ(backend.font_uploads(), 2);
    EXPECT_EQ(backend.font()[0], 0x55) << "FONT.FNT is the last font loaded";
    EXPECT_EQ(dir.read("LEVELS.DAT"), levels) << "nothing is saved";
}

TEST_F(Program, MissingOwnFontAsksWhetherToExit) {
    std::remove(dir.file("KRONTVIX.FNT").c_str());
    // Yes ends the program at once; No goes on with the adapter's font.
    backend.key('y', SCAN_Y);
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(backend.frame_shown_with("Warning: KRONTVIX.FNT not found. Exit?"));
    EXPECT_FALSE(dir.exists("KRONTVIX.ATR")) << "the program ended before the attribute file";

    // After No, Enter acknowledges the error box for LEVELS.DAT, which this directory does not
    // have either.
    backend.key('n', SCAN_N).key(CH_ENTER, SCAN_ENTER);
    look_then_quit();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(backend.font_uploads(), 0);
    EXPECT_TRUE(dir.exists("KRONTVIX.ATR"));
}

}  // namespace

// The window's close button and the stop signals ask the program to end: it
// leaves as Escape does, from the editing screen or from inside a box.
TEST_F(Program, EndRequestLeavesAsEscapeDoesFromAnyScreen) {
    const std::vector<std::uint8_t> levels = test::sample_levels_file();
    struct Case {
        const char* opened;  // what is on screen when the request arrives
        std::function<void()> open;
    };
    const Case cases[] = {
        {"the editing screen", [] {}},
        {"the save dialog", [this] { backend.key(CH_NONE, SCAN_F2); }},
        {"the Edit menu", [this] { backend.key(CH_NONE, SCAN_F4); }},
    };
    for (const Case& c : cases) {
        dir.write("LEVELS.DAT", levels);
        platform::set_text_attribute(0x07);
        print_at(3, "C:\\> krontvix", 1);
        c.open();
        // Queued after the keys of open, the request arrives with the box still on screen. No key
        // closes the box, so the run returns only if the request ends the box's own wait for input
        // too.
        backend.then([] { platform::request_end(); });
        EXPECT_EQ(run_program(), 0) << c.opened;
        EXPECT_TRUE(backend.script_done()) << c.opened;
        EXPECT_EQ(text(3, 1, 13), "C:\\> krontvix") << c.opened << ": the DOS screen is back";
        EXPECT_EQ(dir.read("LEVELS.DAT"), levels) << c.opened << ": nothing is saved";
    }
}

/*
 * Drives the running editor with scripted keys and mouse events and checks the bar on row 25, the
 * Edit menu and the commands they start. A test queues its input on the backend first, then hands
 * its last checks to quit_after, which passes them to run_then_quit. What has to be seen midway,
 * such as an open dialog, is checked in a step queued with then, at its place between the inputs.
 */
#include "platform/backend.h"
#include "commands/commands.h"
#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "menus/menu.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using namespace platform::keys;


class MenuCommands : public test::EditorMachine {
protected:
    // Fixed to level index 0. This overload hides the three-argument one of the base, so the call
    // needs the class name in front to compile.
    std::uint8_t tile(int x, int y) const { return EditorMachine::tile(0, x, y); }
    void quit_after(const std::function<void()>& check) { run_then_quit(check); }
};

TEST_F(MenuCommands, BarIsOnRowTwentyFiveFromTheStart) {
    quit_after([&] {
        EXPECT_EQ(text(25, 1, 56), "  F1 Help  F2 Save  F3 Open  F4 Edit  F5 Key  ESC Exit \xB3");
        EXPECT_EQ(text(25, 58, 74), "Vorbanix editor. ");
        EXPECT_EQ(menu_bar.width, 78);
        EXPECT_EQ(edit_menu.width, 16);
        EXPECT_EQ(edit_menu.height, 10);
        EXPECT_EQ(colour_bar.width, 55);
    });
}

TEST_F(MenuCommands, FillTheMapFromTheEditMenu) {
    backend.click(72, 6);  // palette item 2, tile 2
    backend.key(F4);
    for (int i = 0; i < 5; ++i) {
        backend.key(DOWN);  // over the separator to "Fill the map"
    }
    backend.key(CH_ENTER, SCAN_ENTER);
    quit_after([&] {
        EXPECT_EQ(tile(1, 1), 2);
        EXPECT_EQ(tile(58, 22), 2);
        EXPECT_EQ(tile(0, 0), 0);
        EXPECT_EQ(get_cell_word(30, 10), 0x2AF9) << "the map is redrawn";
        // The filled map is uniform here, so two neighbouring cells match without naming the
        // character.
        EXPECT_EQ(ch(33, 6), ch(34, 6)) << "the Edit menu is gone";
    });
}

TEST_F(MenuCommands, ClearTheMapUsesTileZero) {
    // The fill runs as a step after the palette click and before F4, so that a zero at the end
    // comes from the menu command and not from a map that was empty anyway.
    backend.click(72, 6).then([] { fill_map(-1); }).key(F4);
    for (int i = 0; i < 4; ++i) {
        backend.key(DOWN);
    }
    backend.key(CH_ENTER, SCAN_ENTER);
    quit_after([&] { EXPECT_EQ(tile(30, 10), 0); });
}

TEST_F(MenuCommands, EscapeAndLabelsRunNothing) {
    backend.key(F4).key(CH_ESCAPE, SCAN_ESCAPE);                      // both menus close
    backend.key(F10).key(CH_ESCAPE, SCAN_ESCAPE);                     // the bar closes
    backend.key(F10).key(END).key(CH_ENTER, SCAN_ENTER);         // the label: no command
    backend.key(F4).key(LEFT).key(RIGHT).key(CH_ESCAPE, SCAN_ESCAPE);  // Left and Right do nothing in Edit
    quit_after([&] {
        EXPECT_EQ(menu_depth, 0);
        EXPECT_EQ(text(25, 3, 9), "F1 Help");
        EXPECT_EQ(level_store.current_level, 0);
    });
}

TEST_F(MenuCommands, PressOnEditDraggedToSaveOpensTheSaveDialog) {
    // Press on "F4 Edit" (columns 30-36), drag with the button down to "F2 Save" (columns 12-18),
    // release there: the item under the release decides.
    backend.mouse(32, 25, 1).mouse(14, 25, 1).mouse(14, 25, 0);
    backend.then([&] { EXPECT_TRUE(backend.frame_shown_with(" Save a file ")); }).key(CH_ESCAPE, SCAN_ESCAPE);
    // Nothing is left to check at the end, but the call is still needed to play the script.
    quit_after([] {});
}

// A click on the bar whose press and release come in one read (a
// terminal's) still shows the item highlighted before its dialog opens.
TEST_F(MenuCommands, AQuickClickOnTheBarShowsTheItemHighlighted) {
    // Frames drawn before the click must not count, so the search starts at this index.
    std::size_t first = 0;
    backend.then([&] { first = backend.frames().size(); }).quick_click(14, 25);
    backend.then([&] {
        bool highlighted = false;
        for (std::size_t f = first; f < backend.frames().size(); ++f) {
            // A frame has 160 bytes a row and two a cell, the attribute second: row 25, column 14
            // gives 24 * 160 + 13 * 2 + 1 = 3867.
            highlighted = highlighted || backend.frames()[f][(25 - 1) * 160 + (14 - 1) * 2 + 1] ==
                                             (MENU_ATTR ^ MENU_HIGHLIGHT_XOR);
        }
        EXPECT_TRUE(highlighted);
        EXPECT_TRUE(backend.frame_shown_with(" Save a file "));
    }).key(CH_ESCAPE, SCAN_ESCAPE);
    quit_after([] {});
}

TEST_F(MenuCommands, ClickOnEditOpensItAndAClickOutsideClosesBoth) {
    backend.click(32, 25).then([&] { EXPECT_EQ(text(7, 35, 43), "New level"); }).click(10, 20);
    quit_after([&] {
        EXPECT_EQ(menu_depth, 0);
        EXPECT_NE(text(7, 35, 43), "New level");
    });
}

TEST_F(MenuCommands, PressesOffTheBarsItemsDoNotOpenIt) {
    // Column 56 holds the vertical bar, 60 lies in the label and 80 is the last column of the row.
    backend.click(56, 25).click(60, 25).click(80, 25).key(CH_NONE, SCAN_F5);
    quit_after([&] { EXPECT_EQ(key_mode, KEY_MODE_KEYBOARD) << "F5 reached the editor, so no menu was open"; });
}

TEST_F(MenuCommands, EditMenuCommandsOnTheLevel) {
    backend.key(F4).key(DOWN).key(DOWN).key(DOWN).key(CH_ENTER, SCAN_ENTER);  // Switch gravity
    backend.key(F4).key(CH_NONE, SCAN_UP).key(CH_NONE, SCAN_UP).key(CH_ENTER, SCAN_ENTER).text("Gems").key(CH_ENTER, SCAN_ENTER);  // New name
    backend.key(F10).key(RIGHT).key(CH_ENTER, SCAN_ENTER);  // F10 reopens on Edit; Right, Enter: F5 Key
    quit_after([&] {
        EXPECT_EQ(level_store.levels[0]->gravity, 1);
        EXPECT_STREQ(level_store.levels[0]->name, "Gems");
        EXPECT_EQ(text(3, 71, 73), "ON ");
        EXPECT_EQ(text(1, 19, 22), "Gems");
        EXPECT_EQ(key_mode, KEY_MODE_KEYBOARD);
    });
}

}  // namespace

/*
 * Plays queued mouse and key events into the running editor and then compares the level tiles, the
 * selected item, the cursor and the text screen with what the input should have caused. Input and
 * the steps placed between it run in the order queued, once the final check is handed over. Screen
 * positions count from 1 and map cells from 0, so a click at (10, 5) reaches cell (9, 4). Tests
 * that write tiles directly bypass the drawing, and use that to see whether a later key redraws
 * the map.
 */
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;

class Editor : public test::EditorMachine {
protected:
    // Queuing alone does nothing: this plays the input, runs the check on the resulting state and
    // quits the editor.
    void run(const std::function<void()>& check) { run_then_quit(check); }
};

TEST_F(Editor, StartsOnLevelOneWithItemZeroSelected) {
    run([&] {
        EXPECT_EQ(level_store.current_level, 0);
        EXPECT_EQ(selected_item, 0);
        // text() takes the row first and then the columns, while ch() and attr() take the column
        // first. The level number fills columns 72 to 74, with the arrows for previous at 71 and
        // next at 76, which the later tests click.
        EXPECT_EQ(text(2, 63, 78), "Level \x11 \x1B  1 \x1A \x10");
        EXPECT_EQ(ch(62, 5), 0xDA) << "the marker around item 0";
        EXPECT_EQ(ch(61, 1), 0xC9);
        EXPECT_EQ(ch(80, 24), 0xBC);
        EXPECT_EQ(model_state.map_cursor_col, 1);
        EXPECT_EQ(model_state.map_cursor_row, 1);
    });
}

TEST_F(Editor, MouseDragsPaintEraseAndPickUp) {
    // Item 2 is tile 2; left drag paints it along the way.
    backend.click(72, 6)                                                     // select item 2
        .mouse(10, 5, 1).mouse(11, 5, 1).mouse(12, 5, 1).mouse(12, 5, 0)    // paint (9..11, 4)
        .mouse(11, 5, 2).mouse(11, 6, 2).mouse(11, 6, 0)                     // erase (10,4), paint nothing at (10,5)
        .mouse(20, 8, 3).mouse(20, 8, 0)                                     // both buttons paint
        .click(76, 22)                                                       // item 35, tile 39
        .mouse(10, 5, 4).mouse(10, 10, 4).mouse(10, 10, 0);                  // middle picks tile 2 and paints it
    // Item 35 is selected before the middle button goes down on cell (9, 4), so ending with item 2
    // proves that the tile was picked up from the map and not left selected from before.
    run([&] {
        EXPECT_EQ(tile(0, 9, 4), 2);
        EXPECT_EQ(tile(0, 10, 4), 0) << "erased by the right button";
        EXPECT_EQ(tile(0, 11, 4), 2);
        EXPECT_EQ(tile(0, 10, 5), 0);
        EXPECT_EQ(tile(0, 19, 7), 2) << "left and right together paint";
        EXPECT_EQ(selected_item, 2) << "the middle button picked the tile up";
        EXPECT_EQ(tile(0, 9, 9), 2);
        // A cell word holds the attribute in the high byte and the character in the low one:
        // 0x2AF9 is character 0xF9 in attribute 0x2A. Screen (11, 5) is the erased cell (10, 4), a
        // blank in 0x0F.
        EXPECT_EQ(get_cell_word(10, 5), 0x2AF9) << "the painted cell is drawn";
        EXPECT_EQ(get_cell_word(11, 5), 0x0F20);
    });
}

TEST_F(Editor, MiddleButtonOnATileOutsideThePaletteKeepsTheSelection) {
    // Cell (9, 4), the one under screen position (10, 5), gets a code that no palette item has, so
    // the middle button finds nothing to pick.
    backend.then([&] { level_store.levels[0]->tiles[4 * 60 + 9] = 14; })
        .click(68, 6)  // item 1, tile 3
        .mouse(10, 5, 4).mouse(10, 5, 0);
    run([&] {
        EXPECT_EQ(selected_item, 1);
        EXPECT_EQ(tile(0, 9, 4), 3) << "painted with the selected item";
    });
}

// Items are four to a line, 4 columns and 2 rows apart from (64, 6): column 66 and row 7 fall
// between them, while (65, 8) is the second column of item 4.
TEST_F(Editor, PaletteGapsSelectNothing) {
    backend.click(66, 6).click(70, 7).click(65, 8);
    run([&] { EXPECT_EQ(selected_item, 4) << "only the click on item 4's cells counted"; });
}

TEST_F(Editor, AnyButtonOnAPaletteItemSelectsIt) {
    struct Case {
        std::uint16_t buttons;
        int col, row, item;
    };
    // Buttons are bits: 1 left, 2 right, 4 middle, 3 left and right together. Item 0 comes last,
    // so that selecting it is a change from item 35.
    const Case cases[] = {{2, 72, 6, 2}, {4, 68, 6, 1}, {3, 76, 22, 35}, {1, 64, 6, 0}};
    std::vector<int> selected;
    for (const Case& c : cases) {
        // Records the selection after each click, as a check at the end would see the last one
        // alone.
        backend.click(c.col, c.row, c.buttons).then([&] { selected.push_back(selected_item); });
    }
    run([] {});
    // Stops here if a step did not run, since the loop below indexes both lists together.
    ASSERT_EQ(selected.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(selected[i], cases[i].item) << "buttons " << cases[i].buttons;
    }
}

TEST_F(Editor, PanelSpotsActOnReleaseOverThem) {
    backend.mouse(75, 3, 1).mouse(66, 3, 1).mouse(66, 3, 0)  // Name dragged onto Gravity: toggles
        .mouse(76, 2, 1).mouse(70, 10, 1).mouse(70, 10, 0)   // next level dragged off: nothing
        .click(76, 2).click(76, 2)                            // next, next
        .click(71, 2)                                         // previous
        .click(72, 2);                                        // first digit of the number: no spot
    // What counts is the spot under the release: Gravity toggles although the press was on Name.
    // Next, next and previous then leave level 2, index 1; the release off the panel's spots and
    // the click on the number add nothing.
    run([&] {
        EXPECT_EQ(level_store.levels[0]->gravity, 1);
        EXPECT_EQ(level_store.current_level, 1);
        EXPECT_EQ(text(2, 72, 74), "  2");
        EXPECT_EQ(attr(75, 3), 0x0E) << "highlights are undone";
        EXPECT_EQ(attr(66, 3), 0x0E);
    });
}

TEST_F(Editor, LevelLimitsChangeNothing) {
    // Previous on level 1 stays there, column 78 jumps to the last level, and next on level 111
    // stays there.
    backend.click(71, 2).click(78, 2).click(76, 2);
    run([&] {
        EXPECT_EQ(level_store.current_level, 110);
        EXPECT_EQ(text(2, 72, 74), "111");
    });
}

// The keys before F5 must leave the map and cursor alone. From (1, 1) the Shift moves then carry
// tile 2 to (2, 1), (2, 2) and (3, 3); the space erases the last, End goes to column 58 on row 3,
// and Ctrl+PgUp to row 1.
TEST_F(Editor, KeyboardDrawingMode) {
    const std::uint8_t none = 0;
    backend.key(CH_NONE, SCAN_RIGHT)                          // outside drawing mode: nothing
        .key(CH_ENTER, SCAN_ENTER)
        .key(CH_NONE, SCAN_F5)                             // F5
        .key(CH_NONE, SCAN_RIGHT, KBD_CTRL).key(CH_NONE, SCAN_RIGHT, KBD_CTRL)  // item 2 (tile 2)
        .key(CH_ENTER, SCAN_ENTER)                            // (1,1) := 2
        .key(CH_NONE, SCAN_RIGHT, KBD_LEFT_SHIFT)             // col 2, copy (1,1) -> (2,1)
        .key(CH_NONE, SCAN_DOWN, KBD_LEFT_SHIFT)             // row 2, copy (2,1) -> (2,2)
        .key(CH_NONE, SCAN_PGDN, KBD_LEFT_SHIFT)             // diagonal: (3,3) := (2,2)
        .key(' ', SCAN_SPACE)                            // erase (3,3)
        .key(CH_NONE, SCAN_END)                             // End: col 58
        .key(CH_NONE, SCAN_PGUP, KBD_CTRL);                  // Ctrl+PgUp without Shift: row 1
    run([&] {
        EXPECT_EQ(key_mode, KEY_MODE_KEYBOARD);
        EXPECT_EQ(selected_item, 2);
        EXPECT_EQ(tile(0, 1, 1), 2);
        EXPECT_EQ(tile(0, 2, 1), 2);
        EXPECT_EQ(tile(0, 2, 2), 2);
        EXPECT_EQ(tile(0, 3, 3), none);
        EXPECT_EQ(model_state.map_cursor_col, 58);
        EXPECT_EQ(model_state.map_cursor_row, 1);
        // Screen (3, 3) is cell (2, 2), filled by the Shift+Down.
        EXPECT_EQ(get_cell_word(3, 3), 0x2AF9) << "Shift moves redrew the map";
        EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_UNDERLINE);
    });
}

TEST_F(Editor, ShiftAtTheEdges) {
    backend.key(CH_NONE, SCAN_F5)
        .then([&] {
            level_store.levels[0]->tiles[1 * 60 + 57] = 5;
            // Puts the cursor in the last cell inside the border. The 7 is written without being
            // drawn, so it can appear on the screen only if the blocked Shift+Down still redraws
            // the map.
            model_state.map_cursor_col = 58;
            model_state.map_cursor_row = 22;
            level_store.levels[0]->tiles[22 * 60 + 58] = 7;
        })
        .key(CH_NONE, SCAN_DOWN, KBD_LEFT_SHIFT)  // row 22: nothing, but redraw
        .then([&] { model_state.map_cursor_row = 1; })
        .key(CH_NONE, SCAN_RIGHT, KBD_LEFT_SHIFT)  // col 58 stays; copies 57 into 58
        .key(CH_NONE, SCAN_LEFT, KBD_CTRL).key(CH_NONE, SCAN_HOME, KBD_CTRL).key(CH_NONE, SCAN_LEFT, KBD_CTRL);  // item 0 stays 0
    run([&] {
        // At the right edge the cursor cannot move, yet the tile to its left is copied into its
        // cell: the 5 from column 57 arrives in column 58. At the bottom edge the cell keeps its
        // 7.
        EXPECT_EQ(model_state.map_cursor_col, 58);
        EXPECT_EQ(tile(0, 58, 1), 5);
        EXPECT_EQ(tile(0, 58, 22), 7);
        EXPECT_EQ(get_cell_word(59, 23), 0x6F08) << "the Shift+Down at the edge redrew the map";
        EXPECT_EQ(selected_item, 0);
    });
}

// At row 1 the Shift moves upwards copy nothing (the border row above is
// never written); Ctrl+Down moves as Down; Ctrl+Right on the last item
// keeps it.
TEST_F(Editor, MovesAtTheTopRowAndTheLastItem) {
    backend.key(CH_NONE, SCAN_F5)
        .then([&] {
            model_state.map_cursor_col = 5;
            model_state.map_cursor_row = 1;
            level_store.levels[0]->tiles[1 * 60 + 5] = 9;
        })
        .key(CH_NONE, SCAN_UP, KBD_LEFT_SHIFT)  // Shift+Up
        .key(CH_NONE, SCAN_PGUP, KBD_LEFT_SHIFT)  // Shift+PgUp: up and right
        .key(CH_NONE, SCAN_HOME, KBD_LEFT_SHIFT)  // Shift+Home: up and left
        .then([&] {
            // The diagonal moves are refused whole: with no row above to go to, the column does
            // not change either.
            EXPECT_EQ(model_state.map_cursor_col, 5);
            EXPECT_EQ(model_state.map_cursor_row, 1);
        })
        .key(CH_NONE, SCAN_DOWN, KBD_CTRL)        // Ctrl+Down
        .key(CH_NONE, SCAN_END, KBD_CTRL)        // Ctrl+End: item 35
        .key(CH_NONE, SCAN_RIGHT, KBD_CTRL);       // Ctrl+Right on item 35
    run([&] {
        // The cells (5, 0), (6, 0) and (4, 0) are where Shift+Up, Shift+PgUp and Shift+Home would
        // have copied the 9.
        for (int x = 4; x <= 6; ++x) {
            EXPECT_EQ(tile(0, x, 0), 0) << "border cell " << x;
        }
        EXPECT_EQ(tile(0, 5, 1), 9);
        EXPECT_EQ(model_state.map_cursor_col, 5);
        EXPECT_EQ(model_state.map_cursor_row, 2) << "Ctrl+Down moved as Down";
        EXPECT_EQ(selected_item, 35);
    });
}

TEST_F(Editor, KeyWhileAButtonIsHeldWaitsForTheRelease) {
    // F5 is queued between the press and the drag to the next cell. Handling it at once would
    // change the mode in the middle of the stroke.
    backend.click(72, 6).mouse(10, 5, 1).key(CH_NONE, SCAN_F5).mouse(11, 5, 1).mouse(11, 5, 0);
    run([&] {
        EXPECT_EQ(key_mode, KEY_MODE_KEYBOARD) << "F5 was handled after the paint";
        EXPECT_EQ(tile(0, 9, 4), 2) << "the press painted item 2";
        EXPECT_EQ(tile(0, 10, 4), 2) << "the drag went on painting while F5 waited";
    });
}

TEST_F(Editor, EditsSurviveLevelChanges) {
    // Goes to level 2, paints cell (19, 9) with item 2, then leaves for level 1 and returns; the
    // tile must be in level 2 alone and be drawn again on the way back.
    backend.click(76, 2).click(72, 6).click(20, 10).click(71, 2).click(76, 2);
    run([&] {
        EXPECT_EQ(level_store.current_level, 1);
        EXPECT_EQ(tile(1, 19, 9), 2);
        EXPECT_EQ(get_cell_word(20, 10), 0x2AF9);
        EXPECT_EQ(tile(0, 19, 9), 0);
    });
}

TEST_F(Editor, FillMapLeavesTheBorder) {
    // With -1 the map is filled with the selected item, here tile 2; the later call with 0 gives
    // the tile code itself.
    backend.click(72, 6).then([] { fill_map(-1); });
    run([&] {
        EXPECT_EQ(tile(0, 1, 1), 2);
        EXPECT_EQ(tile(0, 58, 22), 2);
        EXPECT_EQ(tile(0, 0, 0), 0);
        EXPECT_EQ(tile(0, 59, 23), 0);
        // Screen (59, 23) is cell (58, 22), the last one inside the border, so the fill also drew
        // what it wrote.
        EXPECT_EQ(get_cell_word(59, 23), 0x2AF9);
        fill_map(0);
        EXPECT_EQ(tile(0, 30, 10), 0);
    });
}

TEST_F(Editor, EveryClickOfABurstPaints) {
    // 400 clicks on 400 cells arrive in one read, as over a lagging link.
    backend.click(72, 6).then([] {
        for (int row = 3; row < 23; ++row) {
            for (int col = 10; col < 30; ++col) {
                // Mouse events carry pixels, 8 to a cell: column 10 is x 72.
                const auto x = static_cast<std::uint16_t>((col - 1) * 8);
                const auto y = static_cast<std::uint16_t>((row - 1) * 8);
                // Press and release are both delivered inside this one step, before the editor can
                // read any of them, so 800 events have to be held without one being lost or
                // merged.
                platform::deliver_mouse({x, y, 1, 0});
                platform::deliver_mouse({x, y, 0, 0});
            }
        }
    });
    run([&] {
        int painted = 0;
        // The same 20 by 20 cells in map coordinates: rows 3 to 22 are y 2 to 21, and columns 10
        // to 29 are x 9 to 28.
        for (int y = 2; y < 22; ++y) {
            for (int x = 9; x < 29; ++x) {
                painted += tile(0, x, y) == 2 ? 1 : 0;
            }
        }
        EXPECT_EQ(painted, 400);
    });
}

}  // namespace

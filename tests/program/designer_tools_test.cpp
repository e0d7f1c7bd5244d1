// The level designer's tools in the running editor: strokes without gaps,
// blocks with the mouse, the where-am-I line, Ctrl+K's jump, Ctrl+S, undo
// of looks and of Shift drags, the level slots and the play command.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/commands.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "platform/backend.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "support/harness.h"

namespace {

using platform::KBD_ALT;
using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;


// The tests queue input on the backend and put checks between events with then(); the queue is
// played when run_then_quit is called, so the lambdas may capture locals of the test by reference.
// Screen columns and rows count from 1 and map cells from 0, so screen position (5, 5) is cell (4,
// 4).
class DesignerTools : public test::EditorMachine {
protected:
    void ctrl(std::uint8_t ch, std::uint8_t scan) { backend.key(ch, scan, KBD_CTRL); }
    void ctrl_z() { ctrl(CH_CTRL_Z, SCAN_Z); }
    // Writes the code straight into the level, past the editor: no undo step is recorded and
    // nothing is redrawn. A test that looks at the screen afterwards has to call draw_map() or
    // cause a redraw.
    static void set(int level, int x, int y, std::uint8_t code) {
        level_store.levels[static_cast<std::size_t>(level)]->tiles[y * LEVEL_WIDTH + x] = code;
    }
};

// Runs the same path with the left button, which paints tile 2, and with the right, which erases
// to 0. The map is first filled with 5, so that painted, erased and untouched cells can be told
// apart.
TEST_F(DesignerTools, AStrokeOfReportsFiveCellsApartPaintsEveryCellBetween) {
    struct Case {
        std::uint16_t buttons;
        std::uint8_t painted;
    };
    const Case cases[] = {{MOUSE_LEFT, 2}, {MOUSE_RIGHT, 0}};
    backend.click(72, 6);  // item 2, tile 2
    backend.then([] {
        for (int x = 1; x <= 58; ++x) {
            for (int y = 1; y <= 22; ++y) {
                set(0, x, y, 5);
            }
        }
    });
    for (const Case& c : cases) {
        const int row = c.buttons == MOUSE_LEFT ? 5 : 15;
        // Across, then a slant: screen columns 3, 8, ... 23, then down 5 rows.
        for (int col = 3; col <= 23; col += 5) {
            // Reports at columns 3, 8, 13, 18 and 23 reach the cells x = 2, 7, 12, 17 and 22; the
            // four cells between each pair must be filled in by the editor.
            backend.mouse(col, row, c.buttons);
        }
        // The last leg goes from cell (22, y) to (27, y + 5), one row down for each column. The
        // second report, with no button down at the same place, ends the stroke; without it the
        // next case would begin with a button still held.
        backend.mouse(28, row + 5, c.buttons).mouse(28, row + 5, 0);
    }
    backend.then([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.buttons);
            const int y = (c.buttons == MOUSE_LEFT ? 5 : 15) - 1;
            for (int x = 2; x <= 22; ++x) {
                EXPECT_EQ(tile(0, x, y), c.painted) << "x " << x;
            }
            // The cell left of the first report keeps the filling, so the stroke starts exactly
            // where the button went down.
            EXPECT_EQ(tile(0, 1, y), 5);
            EXPECT_EQ(tile(0, 23, y + 1), c.painted) << "the slant has no gap";
            EXPECT_EQ(tile(0, 27, y + 5), c.painted);
            // The slant steps from (22, y) to (23, y + 1) diagonally. The cell straight below the
            // corner must stay 5, or the line would be thicker than one cell.
            EXPECT_EQ(tile(0, 22, y + 1), 5);
        }
    });
    // A stroke is one undo step however many reports it took: this takes back the right button's
    // row and slant together, and cell (12, 14), which no report named, returns to 5.
    ctrl_z();  // the right stroke, whole
    run_then_quit([&] {
        EXPECT_EQ(tile(0, 12, 14), 5);
        EXPECT_EQ(tile(0, 12, 4), 2) << "the left stroke stays";
    });
}

TEST_F(DesignerTools, AStrokeLeavingTheMapIsClippedToIt) {
    backend.click(72, 6);  // tile 2
    // From the map over the panel and back: only map cells are painted.
    backend.mouse(50, 10, 1).mouse(70, 10, 1).mouse(55, 12, 1).mouse(55, 12, 0);
    run_then_quit([&] {
        // Column 50 is x 49 and the map's last cell is x 58, so the leg towards column 70 paints x
        // 49 to 58 on row 9 and stops before the border at x 59.
        for (int x = 49; x <= 58; ++x) {
            EXPECT_EQ(tile(0, x, 9), 2) << x;
        }
        // The report after the pointer has come back paints its own cell: screen (55, 12) is cell
        // (54, 11).
        EXPECT_EQ(tile(0, 54, 11), 2);
        EXPECT_EQ(tile(0, 59, 9), 0) << "the border is no map cell";
        EXPECT_EQ(ch(62, 10), ' ') << "the panel is not painted";
    });
}

TEST_F(DesignerTools, AMouseBlockFollowsThePointerAndIsCopiedAndPastedThere) {
    backend.then([] {
        set(0, 4, 4, 9);
        set(0, 5, 5, 26);
    });
    // A move without buttons sets where the pointer is; Ctrl+B takes the block's first corner from
    // there.
    backend.mouse(5, 5, 0);  // over cell (4, 4)
    ctrl(CH_CTRL_B, SCAN_B);
    backend.idle();  // the key is read before the pointer moves on
    backend.mouse(6, 6, 0).mouse(7, 7, 0);
    backend.then([] {
        EXPECT_EQ(block.follows, 1);
        // The highlight is given in screen positions: the cells (4, 4) to (6, 6) are columns and
        // rows 5 to 7. Pointer moves have to be tracked while the block follows, since no button
        // is held to make them reported.
        EXPECT_EQ(platform::highlight(), (platform::CellRect{5, 5, 7, 7})) << "shown to the pointer";
        EXPECT_TRUE(platform::tracking_pointer_moves());
    });
    backend.click(6, 6);  // fixes the far corner at (5, 5); paints nothing
    // Once the corner is fixed, moving away must not stretch the block; the highlight stays at 5
    // to 6 while the pointer goes to the place for the paste.
    backend.mouse(20, 10, 0).idle();
    backend.then([&] {
        EXPECT_EQ(block.follows, 0);
        EXPECT_EQ(platform::highlight(), (platform::CellRect{5, 5, 6, 6}));
        // Still the 26 put there at the start: the click that fixed the corner was taken by the
        // block and did not paint.
        EXPECT_EQ(tile(0, 5, 5), 26);
    });
    ctrl(CH_CTRL_C, SCAN_C);
    ctrl(CH_CTRL_V, SCAN_V);  // at the pointer, cell (19, 9)
    run_then_quit([&] {
        // The two by two block from (4, 4) lands with its top left cell at (19, 9), so the 26 from
        // (5, 5) goes to (20, 10) and the empty cell (5, 4) to (20, 9). After copying and pasting,
        // no block is marked and the pointer is no longer tracked.
        EXPECT_EQ(clipboard.width, 2);
        EXPECT_EQ(tile(0, 19, 9), 9);
        EXPECT_EQ(tile(0, 20, 10), 26);
        EXPECT_EQ(tile(0, 20, 9), 0);
        EXPECT_EQ(block.marked, 0);
        EXPECT_FALSE(platform::tracking_pointer_moves());
    });
}

// Sets the pointer apart from the block's far corner, to show which of the two each command uses:
// the line takes the pointer, the outline takes the block.
TEST_F(DesignerTools, WithTheMouseALineEndsAtThePointerAndTheOutlineIsTheBlocks) {
    backend.click(68, 6);  // item 1, tile 3
    backend.mouse(5, 5, 0);
    ctrl(CH_CTRL_B, SCAN_B);
    backend.idle();
    backend.click(7, 7);       // block (4, 4) to (6, 6)
    backend.mouse(5, 10, 0);   // the pointer over (4, 9)
    ctrl(CH_CTRL_L, SCAN_L);
    backend.then([&] {
        // The line runs from the block's first corner (4, 4) down to the pointer's cell (4, 9),
        // past the block's last row 6.
        for (int y = 4; y <= 9; ++y) {
            EXPECT_EQ(tile(0, 4, y), 3) << y;
        }
        // A line to the far corner (6, 6) would have crossed (5, 5); the empty cell shows that it
        // went to the pointer.
        EXPECT_EQ(tile(0, 5, 5), 0);
    });
    ctrl(CH_CTRL_E, SCAN_E);
    run_then_quit([&] {
        // Cells of the block's right and bottom sides, none of them on the line drawn before, so
        // the outline alone can have painted them.
        EXPECT_EQ(tile(0, 6, 4), 3);
        EXPECT_EQ(tile(0, 6, 6), 3);
        EXPECT_EQ(tile(0, 5, 6), 3);
        EXPECT_EQ(tile(0, 5, 5), 0) << "inside the outline";
        EXPECT_EQ(block.marked, 1) << "the block stays";
    });
}

TEST_F(DesignerTools, CtrlBAgainDropsAMouseBlockAndOffTheMapMarksNone) {
    backend.mouse(70, 10, 0);
    ctrl(CH_CTRL_B, SCAN_B);
    // Column 70 lies beyond the map, so there is no cell to start a block from and the key leaves
    // nothing marked.
    backend.then([] { EXPECT_EQ(block.marked, 0) << "the pointer is on the panel"; });
    backend.mouse(10, 10, 0);
    ctrl(CH_CTRL_B, SCAN_B);
    backend.mouse(12, 12, 0);
    // The second Ctrl+B comes while the block still follows the pointer and drops it, so the click
    // after it has no corner left to fix.
    ctrl(CH_CTRL_B, SCAN_B);
    backend.click(14, 14);  // an ordinary click again: it paints
    run_then_quit([&] {
        EXPECT_EQ(block.marked, 0);
        EXPECT_EQ(platform::highlight(), platform::CellRect{});
        EXPECT_EQ(tile(0, 13, 13), 0) << "item 0 is the empty tile";
        EXPECT_EQ(selected_item, 0);
    });
}

TEST_F(DesignerTools, ConsecutiveShiftDragsAreOneUndoStep) {
    // Put in directly and so outside the undo history: it is still there at the end, after both
    // undos.
    backend.then([] { set(0, 1, 1, 5); });
    backend.key(0, SCAN_F5);
    // Each Shift move copies the cell being left into the one entered: from (1, 1) the 5 goes to
    // (2, 1), (3, 1) and then (3, 2).
    backend.key(0, SCAN_RIGHT, KBD_LEFT_SHIFT).key(0, SCAN_RIGHT, KBD_LEFT_SHIFT).key(0, SCAN_DOWN, KBD_LEFT_SHIFT);
    // Ctrl+Right changes the selected item, not the map. It stands between the drags so that the
    // next Shift move to (4, 2) opens an undo step of its own.
    backend.key(0, SCAN_RIGHT, KBD_CTRL);  // another key ends the run of drags
    backend.key(0, SCAN_RIGHT, KBD_LEFT_SHIFT);
    backend.then([&] {
        EXPECT_EQ(tile(0, 3, 2), 5);
        EXPECT_EQ(tile(0, 4, 2), 5);
    });
    ctrl_z();
    backend.then([&] {
        EXPECT_EQ(tile(0, 4, 2), 0) << "the last drag alone";
        EXPECT_EQ(tile(0, 3, 2), 5);
    });
    ctrl_z();
    run_then_quit([&] {
        EXPECT_EQ(tile(0, 2, 1), 0) << "the three drags in a row at once";
        EXPECT_EQ(tile(0, 3, 1), 0);
        EXPECT_EQ(tile(0, 3, 2), 0);
        EXPECT_EQ(tile(0, 1, 1), 5);
    });
}

TEST_F(DesignerTools, TheWhereAmILineShowsTheCellItsTileAndTheInfotrons) {
    std::string frame;
    backend.then([&] {
        // Keeps the bottom edge of the frame as drawn at the start, columns 2 to 59 of row 24, to
        // compare with it once the line is switched off.
        frame = text(24, 2, 59);
        set(0, 20, 5, 11);
        set(0, 1, 1, 4);
        set(0, 2, 1, 4);
        level_store.levels[0]->infotrons_needed = 30;
    });
    backend.then([&] { EXPECT_EQ(text(24, 2, 40).find("infotrons"), std::string::npos) << "off at start"; });
    ctrl(CH_CTRL_G, SCAN_G);
    backend.mouse(21, 6, 0);  // over cell (20, 5)
    // A line of n characters starts at column 2 and ends at column n + 1, so the frame must go on
    // at column n + 2. Checking that cell catches leftovers of a longer line shown before.
    const auto shows = [this](const std::string& line) {
        EXPECT_EQ(text(24, 2, 1 + static_cast<int>(line.size())), line);
        EXPECT_EQ(ch(2 + static_cast<int>(line.size()), 24), 0xCD) << "then the frame's edge";
    };
    backend.then([&] { shows(" x 20, y 5: port left  infotrons 2 of 30 "); });
    backend.mouse(70, 6, 0);  // off the map
    // With the pointer off the map the cell's part is dropped and the level's count stays.
    backend.then([&] { shows(" infotrons 2 of 30 "); });
    // In keyboard mode the line follows the drawing cursor, which starts at (1, 1), and no longer
    // the pointer, which is still off the map.
    backend.key(0, SCAN_F5).key(0, SCAN_RIGHT);  // the keyboard cursor at (2, 1)
    backend.then([&] { shows(" x 2, y 1: infotron  infotrons 2 of 30 "); });
    ctrl(CH_CTRL_G, SCAN_G);
    run_then_quit([&] { EXPECT_EQ(text(24, 2, 59), frame) << "the frame's edge again"; });
}

TEST_F(DesignerTools, EnterOnAProblemGoesToItsCell) {
    backend.then([] {
        set(0, 30, 3, 41);  // an unknown code near the top of the map
        set(0, 40, 20, 42);
        level_store.levels[0]->tiles[0] = 6;
        // The codes were written past the editor, so the map must be redrawn before its screen
        // cells can be compared with the looks of 41 and 42.
        draw_map();
    });
    backend.key(CH_CTRL_K, SCAN_K, KBD_CTRL);
    backend.then([&] {
        // No player, no exit, then the two cells: the box leaves them in sight.
        EXPECT_EQ(ch(31, 4), tile_look(41).ch) << "the cell (30, 3) is not covered";
        EXPECT_EQ(ch(41, 21), tile_look(42).ch);
    });
    // Three steps down reach the fourth entry, cell (40, 20), and one up goes back to the third,
    // cell (30, 3), where Enter must jump.
    backend.key(0, SCAN_DOWN).key(0, SCAN_DOWN).key(0, SCAN_DOWN).key(0, SCAN_UP);
    backend.key(CH_ENTER, SCAN_ENTER);
    run_then_quit([&] {
        EXPECT_EQ(key_mode, 1) << "keyboard drawing mode on";
        EXPECT_EQ(model_state.map_cursor_col, 30);
        EXPECT_EQ(model_state.map_cursor_row, 3);
    });
}

TEST_F(DesignerTools, CtrlSSavesAsF2Does) {
    ctrl(CH_CTRL_S, SCAN_S);
    backend.then([&] { EXPECT_TRUE(shown("Save a file")); });
    // Enter accepts the file name offered and y agrees to write over the file that exists.
    backend.key(CH_ENTER, SCAN_ENTER).key('y', SCAN_Y);
    backend.then([] { EXPECT_FALSE(levels_changed()); });
    backend.then([] { set(0, 3, 3, 4); });
    backend.key(0, SCAN_F2).key(CH_ENTER, SCAN_ENTER).key('y', SCAN_Y);
    // Level 1 is the first record and its tiles come first in it, so cell (3, 3) is byte 3 * 60 +
    // 3 = 183 of the file.
    run_then_quit([&] { EXPECT_EQ(dir.read("LEVELS.DAT")[3 * 60 + 3], 4); });
}

TEST_F(DesignerTools, ALookChangeIsAnUndoStepAndTheAttributeFileWaitsForAltF2) {
    test::Bytes atr_before;
    backend.then([&] { atr_before = dir.read("KRONTVIX.ATR"); });
    const std::uint8_t original = builtin_tile_looks[0].attr;
    backend.key(0, SCAN_F4);
    // Six steps down, Enter, one up and Enter again walk the box to the change of the foreground;
    // the count depends on the order of the box's entries.
    for (int i = 0; i < 6; ++i) {
        backend.key(0, SCAN_DOWN);
    }
    backend.key(CH_ENTER, SCAN_ENTER).key(0, SCAN_UP).key(CH_ENTER, SCAN_ENTER);  // Item color: foreground + 1
    // The foreground is the low four bits and wraps within them, leaving the background alone:
    // 0x2F would become 0x20, not 0x30.
    backend.then([&] { EXPECT_EQ(tile_looks[0].attr, (original & 0xF0) | ((original + 1) & 0x0F)); });
    ctrl_z();
    backend.then([&] {
        EXPECT_EQ(tile_looks[0].attr, original);
        EXPECT_EQ(attr(64, 6), original) << "the palette shows it";
    });
    ctrl(CH_CTRL_Y, SCAN_Y);
    // The redo brings the new look back, so the unchanged file is compared while the look in
    // memory differs from it.
    run_then_quit([&] {
        EXPECT_NE(tile_looks[0].attr, original);
        EXPECT_EQ(dir.read("KRONTVIX.ATR"), atr_before) << "only Alt+F2 writes it";
        EXPECT_FALSE(levels_changed()) << "looks are no change of the levels";
    });
}

// ------------------------------------------------------------ the slots ---

class LevelSlots : public test::Machine {
protected:
    // Gives each level a mark that moves with it: i + 1 in the first byte of the name and i in
    // cell (1, 1). The 1 added keeps 0 free for a cleared name. The history is emptied last, so
    // that the operation under test is the first undo step.
    void SetUp() override {
        make_levels();
        for (int i = 0; i < LEVEL_COUNT; ++i) {
            level_store.levels[static_cast<std::size_t>(i)]->name[0] = static_cast<char>(i + 1);
            level_store.levels[static_cast<std::size_t>(i)]->tiles[61] = static_cast<std::uint8_t>(i);
        }
        clear_undo_history();
    }
    // The slots by the mark each level carries; -1 for a cleared one.
    static std::vector<int> marks() {
        std::vector<int> m;
        for (LevelRecord* level : level_store.levels) {
            m.push_back(static_cast<unsigned char>(level->name[0]) - 1);
        }
        return m;
    }
    // Starts from the untouched order, where slot i carries mark i, and puts in the slots that
    // differ; {7, 2} says that slot 7 now holds the level from slot 2.
    static std::vector<int> expected(std::initializer_list<std::pair<int, int>> changes) {
        std::vector<int> m;
        for (int i = 0; i < LEVEL_COUNT; ++i) {
            m.push_back(i);
        }
        for (const auto& [slot, mark] : changes) {
            m[static_cast<std::size_t>(slot)] = mark;
        }
        return m;
    }
};

TEST_F(LevelSlots, EachOperationAndItsUndo) {
    // Slots here count from 0, so level 1 is slot 0. The result is 1, 2, ... 110, 0: each later
    // level moves one slot down and the first ends up last.
    std::vector<int> moved_up;  // level 1 to 111: the others one down
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        moved_up.push_back(i == LEVEL_COUNT - 1 ? 0 : i + 1);
    }
    std::vector<int> moved_down = expected({});  // 100 to 3
    // Taking mark 99 out before putting it in at slot 2 gives 0, 1, 99, 2, 3, ... 98, 100 and on;
    // the slots above 99 are not touched.
    moved_down.erase(moved_down.begin() + 99);
    moved_down.insert(moved_down.begin() + 2, 99);
    LevelRecord other{};
    // marks() takes 1 off the first byte of the name, so 78 is seen as mark 77 in the slot it is
    // put into.
    other.name[0] = 78;
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<int> after;
        // The current level is a slot number that must go on naming the same level: with slot 5
        // current, moving slot 0 to the end makes it 4, and swapping 4 and 8 turns 8 into 4.
        std::int16_t current_before, current_after;
    };
    const Case cases[] = {
        {"copy 3 to 8", [] { copy_level_slot(2, 7); }, expected({{7, 2}}), 7, 7},
        {"move 1 to 111", [] { move_level_slot(0, 110); }, moved_up, 5, 4},
        {"move 100 to 3, the current with it", [] { move_level_slot(99, 2); }, moved_down, 99, 2},
        {"swap 5 and 9", [] { swap_level_slots(4, 8); }, expected({{4, 8}, {8, 4}}), 8, 4},
        {"clear 6", [] { clear_level_slot(5); }, expected({{5, -1}}), 0, 0},
        {"take into 10", [&] { put_level_slot(9, other); }, expected({{9, 77}}), 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before leaves its operation redone, so the levels, marks and undo history are
        // built afresh for each case.
        SetUp();
        level_store.current_level = c.current_before;
        c.run();
        EXPECT_EQ(marks(), c.after);
        EXPECT_EQ(level_store.current_level, c.current_after) << "the current level follows";
        ASSERT_TRUE(undo_step());
        EXPECT_EQ(marks(), expected({})) << "one step undoes it all";
        // Nothing is left to undo, so the operation recorded exactly one step even where it
        // shifted many slots.
        EXPECT_FALSE(undo_step());
        ASSERT_TRUE(redo_step());
        EXPECT_EQ(marks(), c.after);
    }
}

class SlotsInTheEditor : public test::EditorMachine {
protected:
    void SetUp() override {
        std::vector<std::uint8_t> other(LEVELS_FILE_SIZE, 0);
        // Everything else in the file is zero; the Q in the name of record 20, which the list
        // shows as level 21, tells whether the right record was taken.
        other[20 * LEVEL_RECORD_SIZE + offsetof(LevelRecord, name)] = 'Q';
        dir.write("OTHER.DAT", other);
    }
    void alt_l() { backend.key(0, SCAN_L, KBD_ALT); }
};

TEST_F(SlotsInTheEditor, TheListCopiesMovesAndTakesFromAnotherFile) {
    backend.then([] {
        // The lengths 6 and 7 take in the closing zero of each name.
        std::memcpy(level_store.levels[0]->name, "FIRST", 6);
        std::memcpy(level_store.levels[1]->name, "SECOND", 7);
    });
    alt_l();
    backend.then([&] {
        EXPECT_TRUE(shown(" Levels "));
        EXPECT_NE(text(4).find("  1  FIRST"), std::string::npos) << text(4);
        EXPECT_NE(text(5).find("  2  SECOND"), std::string::npos);
    });
    // Copy level 1 to 3, then move level 2 to 5.
    backend.key('c', SCAN_C).key(0, SCAN_DOWN).key(0, SCAN_DOWN).key(CH_ENTER, SCAN_ENTER);
    // The cursor stands on slot 3 after the copy; one up picks slot 2 as the level to move, and
    // three down make slot 5 its target.
    backend.key(0, SCAN_UP).key('m', SCAN_M).key(0, SCAN_DOWN).key(0, SCAN_DOWN).key(0, SCAN_DOWN);
    backend.key(CH_ENTER, SCAN_ENTER);
    // Take level 21 of OTHER.DAT into slot 5 (the cursor is on it after the move).
    backend.key('t', SCAN_T).text("OTHER.DAT").key(CH_ENTER, SCAN_ENTER);
    for (int i = 0; i < 20; ++i) {
        backend.key(0, SCAN_DOWN);
    }
    backend.key(CH_ENTER, SCAN_ENTER);
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    run_then_quit([&] {
        // The copy makes FIRST, SECOND, FIRST. Moving slot 2 to 5 shifts slots 3 to 5 one up, so
        // the copy lands in slot 2, slot 3 is empty and SECOND sits in slot 5, where the level
        // taken from the other file replaces it.
        EXPECT_STREQ(level_store.levels[2]->name, "") << "the copy moved up with the move";
        EXPECT_STREQ(level_store.levels[1]->name, "FIRST");
        EXPECT_EQ(level_store.levels[4]->name[0], 'Q');
        EXPECT_STREQ(level_store.levels[0]->name, "FIRST");
        EXPECT_EQ(level_store.current_level, 0);
        EXPECT_EQ(text(1, 19, 23), "FIRST");
    });
}

// ------------------------------------------------------- the play command ---

class PlayCommand : public test::EditorMachine {
protected:
    // The environment belongs to the whole process, so a command set here would still be found by
    // the test that expects none.
    void TearDown() override {
        unsetenv("KRONTVIX_PLAY");
        unsetenv("XDG_CONFIG_HOME");
    }
    void alt_r() { backend.key(0, SCAN_R, KBD_ALT); }
    // A script that writes its arguments one a line, and exits with `code`.
    std::string recorder(int code) {
        const std::string script = dir.path() + "/record.sh";
        // The quoted "$@" keeps an argument with spaces as one line. The stream is a temporary,
        // closed at the end of this statement, so the script is complete before it is run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << dir.path()
                              << "/args\"\nexit " << code << "\n";
        // A file made by a stream has no execute permission, and the play command could not start
        // it.
        chmod(script.c_str(), 0755);
        return script;
    }
    // Gives an empty string when the script has not run and the file does not exist; the test of a
    // declined save relies on that.
    std::string args() const {
        std::ifstream in(dir.path() + "/args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(PlayCommand, RunsTheCommandOnTheSavedFileAndTheLevel) {
    const std::string config = dir.path() + "/config";
    mkdir(config.c_str(), 0755);
    // mkdir makes one directory at a time, so the parent has to come first.
    mkdir((config + "/krontvix").c_str(), 0755);
    // Covers the quoting of the script's path, %n, %f with and without quotes and %% for a plain
    // percent sign. The second line must not be taken as part of the command.
    std::ofstream(config + "/krontvix/play") << "'" << recorder(0) << "' -level=%n \"%f\" 100%% %f\nsecond line\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    backend.click(76, 2).click(76, 2);  // level 3
    // An unsaved change in level 3, so that the command has to save first and ask its question.
    backend.then([] { level_store.levels[2]->tiles[61] = 4; });
    alt_r();
    backend.key('y', SCAN_Y);  // the save's question: write over LEVELS.DAT
    run_then_quit([&] {
        EXPECT_EQ(args(), "-level=3\n" + dir.path() + "/LEVELS.DAT\n100%\n" + dir.path() + "/LEVELS.DAT\n");
        EXPECT_EQ(dir.read("LEVELS.DAT")[2 * LEVEL_RECORD_SIZE + 61], 4) << "saved first";
        EXPECT_FALSE(shown(" Play "));
    });
}

TEST_F(PlayCommand, AnExitStatusOtherThanZeroShowsInABox) {
    setenv("KRONTVIX_PLAY", (recorder(3) + " %f").c_str(), 1);
    // Nothing was changed and the file is there, so the command runs at once with no question to
    // answer.
    alt_r();
    backend.then([&] {
        EXPECT_TRUE(shown("It ended with exit status 3."));
        EXPECT_EQ(args(), dir.path() + "/LEVELS.DAT\n");
    });
    // Closes the box, so that the editor takes the keys for quitting.
    backend.key(CH_ENTER, SCAN_ENTER);
    run_then_quit([] {});
}

TEST(PlayCommandWords, SplitAsAShellWouldAndThePathPutInWhole) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"  game  -x %f ", {"game", "-x", "/a dir/it's \"x\".dat"}},
        {"'my emu' \"-c mount c '~'\" a\\ b %n", {"my emu", "-c mount c '~'", "a b", "7"}},
        {"emu \"say \\\"hi\\\" \\$x\" --level=%n%%", {"emu", "say \"hi\" $x", "--level=7%"}},
        {"emu %x %", {"emu", "%x", "%"}},
    };
    // Has a space and both kinds of quote. It comes through as one word because the line is split
    // first and the path put in afterwards.
    const std::string path = "/a dir/it's \"x\".dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> words;
        // The cases cover both kinds of quotes, a space after a backslash and escapes inside
        // double quotes. A percent sign with an unknown letter, or at the end of the line, stays
        // as it is.
        ASSERT_TRUE(platform::host::split_command_words(c.line, words));
        for (std::string& w : words) {
            w = platform::host::substitute_word(w, path, 7);
        }
        EXPECT_EQ(words, c.words);
    }
    std::vector<std::string> words;
    // A quote left open or a backslash with nothing after it makes the split fail, so no half
    // command is run.
    for (const char* bad : {"emu 'open", "emu \"open", "emu trailing\\"}) {
        EXPECT_FALSE(platform::host::split_command_words(bad, words)) << bad;
    }
}

TEST_F(PlayCommand, AFileNotWrittenYetIsSavedFirstAndADeclinedSavePlaysNothing) {
    setenv("KRONTVIX_PLAY", (recorder(0) + " %f").c_str(), 1);
    backend.then([&] { std::remove((dir.path() + "/LEVELS.DAT").c_str()); });
    alt_r();  // no question: the file is new
    backend.then([&] {
        EXPECT_EQ(dir.read("LEVELS.DAT").size(), static_cast<std::size_t>(LEVELS_FILE_SIZE));
        EXPECT_EQ(args(), dir.path() + "/LEVELS.DAT\n");
        // Removes the record of the first run, so that an empty args() afterwards can only mean
        // that the script did not run again.
        std::remove((dir.path() + "/args").c_str());
        // Changes cell (1, 1), which makes a save necessary; with the file now in place that save
        // asks before writing.
        level_store.levels[0]->tiles[LEVEL_WIDTH + 1] = 4;
    });
    alt_r();
    backend.key('n', SCAN_N);  // not over the file: the command does not run
    run_then_quit([&] { EXPECT_EQ(args(), ""); });
}

TEST_F(PlayCommand, WithoutOneABoxSaysHowToSetOne) {
    // Points to a directory that does not exist, so that a play command configured by the person
    // running the tests is not picked up.
    setenv("XDG_CONFIG_HOME", (dir.path() + "/nothing").c_str(), 1);
    alt_r();
    backend.then([&] { EXPECT_TRUE(shown("No play command is set. Set one in KRONTVIX_PLAY or on the")); });
    backend.key(CH_ENTER, SCAN_ENTER);
    run_then_quit([] {});
}

}  // namespace

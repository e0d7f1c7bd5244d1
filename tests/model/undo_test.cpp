// The undo history on its own: what a step holds, what the history keeps,
// and when the levels count as saved.

#include <malloc.h>

#include <cstddef>
#include <cstring>

#include "platform/backend.h"
#include "files/levels_file.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

// The strokes go through the undo functions and change the current level, while tile() reads the
// store directly and can look at a level that is not shown.
class UndoHistory : public test::Machine {
protected:
    void SetUp() override { make_levels(); }

    static std::uint8_t tile(int level, int x, int y) {
        return level_store.levels[static_cast<std::size_t>(level)]->tiles[y * LEVEL_WIDTH + x];
    }
    // One stroke: the cells (x, x + 1, ...) of row y set to code.
    static void stroke(int x, int y, int cells, std::uint8_t code) {
        // The pair makes one step of the whole stroke, however many cells it has.
        begin_undo_step();
        for (int i = 0; i < cells; ++i) {
            change_cell(static_cast<std::int16_t>(x + i), static_cast<std::int16_t>(y), code);
        }
        end_undo_step();
    }
    // Counts the steps that could be undone; they are not gone afterwards but wait to be redone.
    static int undo_all() {
        int n = 0;
        while (undo_step()) {
            ++n;
        }
        return n;
    }
};

TEST_F(UndoHistory, StepsThatChangeNothingAreNoSteps) {
    // The cases share one store without a reset, which works because none of them may leave a
    // changed level or a step behind. The one that alters the file name comes last.
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"the same code again", [] { change_cell(5, 5, 0); }},
        {"a cell changed and changed back", [] {
             begin_undo_step();
             change_cell(5, 5, 7);
             change_cell(5, 5, 0);
             end_undo_step();
         }},
        {"an empty pair", [] {
             begin_undo_step();
             end_undo_step();
         }},
        {"a level noted and loaded with what it held", [] {
             begin_undo_step();
             note_level_record(3);
             end_undo_step();
         }},
        {"a file name alone", [] {
             begin_undo_step();
             // A step counts only if a level differs at its end; a new file name without that is
             // dropped with the step.
             note_file_name();
             std::strcpy(level_store.current_file_name, "OTHER.DAT");
             end_undo_step();
         }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_FALSE(undo_step()) << c.what;
        EXPECT_FALSE(levels_changed()) << c.what;
        EXPECT_EQ(undo_history_bytes(), 0u) << c.what;
    }
}

TEST_F(UndoHistory, NestedStepsMakeOneAndACellChangedTwiceKeepsItsFirstValue) {
    begin_undo_step();
    change_cell(1, 1, 4);
    // The inner pair only joins the open step: its end closes nothing, and the outer end makes the
    // single step.
    begin_undo_step();
    change_cell(1, 1, 5);
    change_cell(2, 1, 5);
    end_undo_step();
    EXPECT_FALSE(undo_step()) << "no undo while a step is open";
    end_undo_step();
    EXPECT_TRUE(undo_step());
    // Cell (1, 1) went from 0 to 4 to 5. The undo goes back to 0, not to the 4 in between, and the
    // redo goes straight to 5.
    EXPECT_EQ(tile(0, 1, 1), 0);
    EXPECT_EQ(tile(0, 2, 1), 0);
    EXPECT_FALSE(undo_step());
    EXPECT_TRUE(redo_step());
    EXPECT_EQ(tile(0, 1, 1), 5);
    EXPECT_EQ(tile(0, 2, 1), 5);
    EXPECT_FALSE(redo_step());
}

TEST_F(UndoHistory, EveryStrokeIsUndoneOnItsOwnAndANewChangeDropsTheRedoSteps) {
    constexpr int STROKES = 500;
    for (int i = 0; i < STROKES; ++i) {
        // One new cell per stroke, 58 to a row, so stroke 499 is at (36, 9). The codes run from 1
        // to 30 and never repeat the 0 already there, so each stroke is a real change.
        stroke(1 + i % 58, 1 + i / 58, 1, static_cast<std::uint8_t>(1 + i % 30));
    }
    for (int i = STROKES - 1; i >= 0; --i) {
        ASSERT_TRUE(undo_step());
        EXPECT_EQ(tile(0, 1 + i % 58, 1 + i / 58), 0) << i;
        if (i > 0) {
            EXPECT_NE(tile(0, 1 + (i - 1) % 58, 1 + (i - 1) / 58), 0) << "the stroke before stays";
        }
    }
    EXPECT_FALSE(undo_step());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(redo_step());
    }
    stroke(40, 20, 3, 9);  // drops the 490 steps left to redo
    EXPECT_FALSE(redo_step());
    // The ten redone strokes fill cells 1 to 10 of row 1; cell 11 belonged to the first of the
    // dropped steps.
    EXPECT_EQ(tile(0, 11, 1), 0) << "the dropped steps did not come back";
    // Ten redone strokes and the new one.
    EXPECT_EQ(undo_all(), 11);
}

TEST_F(UndoHistory, UndoShowsTheLevelOfTheStepAndRestoresProperties) {
    level_store.current_level = 4;
    stroke(3, 3, 2, 8);
    toggle_gravity();
    begin_undo_step();
    // Both bytes form one step, so there are three in all: the stroke, the gravity and this pair.
    change_level_byte(offsetof(LevelRecord, name), 'Q');
    change_level_byte(offsetof(LevelRecord, infotrons_needed), 42);
    end_undo_step();
    // Changing the level shown is no step of its own; it only makes the undo below show that it
    // returns to level 4.
    set_current_level(9);

    ASSERT_TRUE(undo_step());
    EXPECT_EQ(level_store.current_level, 4);
    EXPECT_EQ(level_store.levels[4]->name[0], 0);
    EXPECT_EQ(level_store.levels[4]->infotrons_needed, 0);
    EXPECT_EQ(level_store.levels[4]->gravity, 1);
    ASSERT_TRUE(undo_step());
    EXPECT_EQ(level_store.levels[4]->gravity, 0);
    ASSERT_TRUE(undo_step());
    EXPECT_EQ(tile(4, 3, 3), 0);
    set_current_level(0);
    ASSERT_TRUE(redo_step());
    EXPECT_EQ(level_store.current_level, 4);
    EXPECT_EQ(tile(4, 4, 3), 8);
    EXPECT_EQ(ch(5, 4), tile_look(8).ch) << "the map shows the result";
}

TEST_F(UndoHistory, AnOpenBringsBackTheLevelsAndTheFileNameAndStaysOnTheLevelShown) {
    level_store.current_level = 2;
    stroke(1, 1, 1, 3);  // a change on level 2 before the load, in the same step
    begin_undo_step();
    note_file_name();
    // This stroke's own pair lies inside the open step, so it is undone together with the records,
    // while the stroke before begin_undo_step() remains a separate step.
    stroke(2, 1, 1, 3);
    for (std::int16_t i = 0; i < LEVEL_COUNT; ++i) {
        // Noted before the write below, since the step has to hold the record as it was.
        note_level_record(i);
        level_store.levels[static_cast<std::size_t>(i)]->infotrons_needed = static_cast<std::uint8_t>(i + 1);
    }
    std::strcpy(level_store.current_file_name, "OTHER.DAT");
    end_undo_step();
    set_current_level(7);

    ASSERT_TRUE(undo_step());
    EXPECT_EQ(level_store.current_level, 7) << "an open of all levels keeps the level shown";
    EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT");
    EXPECT_EQ(level_store.levels[110]->infotrons_needed, 0);
    EXPECT_EQ(tile(2, 2, 1), 0) << "the change before the load in the step is undone with it";
    EXPECT_EQ(tile(2, 1, 1), 3) << "the step before stays";
    ASSERT_TRUE(redo_step());
    EXPECT_STREQ(level_store.current_file_name, "OTHER.DAT");
    EXPECT_EQ(level_store.levels[110]->infotrons_needed, 111);
    EXPECT_EQ(tile(2, 2, 1), 3);
}

// Before the first open or save the saved levels are all zero, as the
// store is at start: a store that the file could fill only in part counts
// as changed, and its work is kept on the way out.
TEST_F(UndoHistory, BeforeTheFirstOpenTheSavedLevelsAreEmpty) {
    EXPECT_FALSE(levels_changed());
    // Written past the undo functions, so the answer can only come from comparing the contents
    // with the saved ones, not from the history.
    level_store.levels[110]->reserved_1471[64] = 1;
    EXPECT_TRUE(levels_changed());
    level_store.levels[110]->reserved_1471[64] = 0;
    EXPECT_FALSE(levels_changed());
}

TEST_F(UndoHistory, TheLevelsCountAsChangedWhileTheyDifferFromTheSavedOnes) {
    mark_levels_saved();
    EXPECT_FALSE(levels_changed());
    stroke(1, 1, 1, 3);
    EXPECT_TRUE(levels_changed());
    undo_step();
    EXPECT_FALSE(levels_changed()) << "an undo back to the saved levels";
    redo_step();
    mark_levels_saved();
    EXPECT_FALSE(levels_changed());
    undo_step();
    EXPECT_TRUE(levels_changed()) << "an undo past the save";
    // The history now differs from the one at the save, as this new step replaces the redone one,
    // yet the contents are equal again.
    stroke(1, 1, 1, 3);
    EXPECT_FALSE(levels_changed()) << "the same change made again by hand";
    stroke(5, 5, 1, 4);
    undo_step();
    undo_step();
    EXPECT_TRUE(levels_changed());

    // Brings back the saved contents, so that the open stroke alone makes the levels count as
    // changed.
    redo_step();
    begin_undo_step();
    change_cell(9, 9, 2);
    EXPECT_TRUE(levels_changed()) << "a stroke under way";
    end_undo_step();
}

TEST_F(UndoHistory, NoRoomForAStepKeepsTheChangeAndForgetsTheHistory) {
    stroke(1, 1, 1, 3);
    mark_levels_saved();
    platform::fail_allocation_at(1);
    stroke(2, 1, 1, 4);
    EXPECT_EQ(tile(0, 2, 1), 4);
    // The step before is given up as well: undoing it past a change that was not recorded would
    // lead to levels that never existed.
    EXPECT_FALSE(undo_step());
    EXPECT_TRUE(levels_changed());
    // The history starts again from here with this one step, and undoing it leaves the unrecorded
    // 4 in place.
    stroke(3, 1, 1, 5);
    EXPECT_TRUE(undo_step());
    EXPECT_FALSE(undo_step());
    EXPECT_EQ(tile(0, 2, 1), 4);
}

TEST_F(UndoHistory, TheHistoryStaysWithinItsLimitDroppingTheOldestSteps) {
    // Steps of whole levels: each keeps 111 old and new records.
    constexpr int STEPS = 120;
    // Each step writes its own number, counted from 1 because a 0 would change nothing the first
    // time. The value left after undoing everything then tells how many steps had been dropped:
    // with 100 kept it would be 20.
    for (int s = 1; s <= STEPS; ++s) {
        begin_undo_step();
        for (std::int16_t i = 0; i < LEVEL_COUNT; ++i) {
            note_level_record(i);
            level_store.levels[static_cast<std::size_t>(i)]->infotrons_needed = static_cast<std::uint8_t>(s);
        }
        end_undo_step();
        EXPECT_LE(undo_history_bytes(), UNDO_HISTORY_LIMIT);
    }
    const int kept = undo_all();
    EXPECT_GT(kept, 50);
    EXPECT_LT(kept, STEPS);
    EXPECT_EQ(level_store.levels[0]->infotrons_needed, STEPS - kept) << "back to the oldest step kept";
    // The steps undone above still take memory as steps to redo, and these have to go too.
    clear_undo_history();
    EXPECT_EQ(undo_history_bytes(), 0u);
}

// The history counts what the heap gives up for its steps, the allocator's
// size classes and headers included, so that its bound is the memory used:
// a stroke of one cell is a small block, rounded up by the allocator.
TEST_F(UndoHistory, TheHistoryCountsWhatTheHeapHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#else
    clear_undo_history();
    // The bytes in allocated blocks as glibc counts them; the difference at the end is what the
    // steps hold.
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 3000; ++i) {  // strokes of 1 to 3 cells, each a change
        // Only 56 columns, so that a stroke of 3 cells starting at 56 ends at 58, still inside the
        // border.
        const int x = 1 + i % 56;
        const int y = 1 + (i / 56) % 22;
        // The cells are visited more than twice, so the code is made from the present one and
        // always differs from it: 0 gives 1, 38 gives 39 and 39 gives 1.
        stroke(x, y, 1 + i % 3, static_cast<std::uint8_t>(tile(0, x, y) % 39 + 1));
    }
    begin_undo_step();
    note_level_record(5);
    level_store.levels[5]->gravity = 1;
    end_undo_step();
    const std::size_t heap = mallinfo2().uordblks - before;
    // No step was dropped for the limit, so both figures cover the same steps.
    EXPECT_EQ(undo_history_steps(), 3001u);
    // The count may exceed the heap's by up to one percent but must not fall below it, or the
    // limit would not bound the real use.
    EXPECT_GE(undo_history_bytes(), heap);
    EXPECT_LE(undo_history_bytes(), heap + heap / 100);
#endif
}

TEST_F(UndoHistory, NoUndoOrRedoBringsBackABorderTheSaveReplaced) {
    test::ScratchDir dir;
    begin_undo_step();
    note_level_record(0);
    level_store.levels[0]->tiles[0] = 9;    // a border cell, as a file may hold it
    level_store.levels[0]->tiles[61] = 5;   // inside
    end_undo_step();
    ASSERT_TRUE(save_levels("SAVED.DAT"));
    // The save writes the border into the store itself, not only into the file.
    EXPECT_EQ(tile(0, 0, 0), BORDER_TILE);
    ASSERT_TRUE(undo_step());
    EXPECT_EQ(tile(0, 1, 1), 0);
    // The noted old record had 0 here and the new one 9; neither the undo nor the redo may put its
    // own value back over the border.
    EXPECT_EQ(tile(0, 0, 0), BORDER_TILE);
    ASSERT_TRUE(redo_step());
    EXPECT_EQ(tile(0, 1, 1), 5);
    EXPECT_EQ(tile(0, 0, 0), BORDER_TILE);
}

}  // namespace

// Ctrl+Z and Ctrl+Y in the running editor over every kind of change, and
// the recovery copy that every way out with unsaved changes leaves.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/backend.h"
#include "platform/host/host.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using namespace platform::keys;

using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;
using Bytes = std::vector<std::uint8_t>;


// Fixture for whole runs of the editor. The calls on backend only queue keys, mouse reports and
// callbacks; run_then_quit or run_program then plays them. The order of the queued calls is
// therefore the order of events in the run, and a check that must see the running program goes
// into a then callback.
class UndoInTheEditor : public test::EditorMachine {
protected:
    // OTHER.DAT: the sample levels, each needing 200 infotrons.
    void SetUp() override {
        // OTHER.DAT differs from the sample levels in one byte per record, so opening it over the
        // same samples still changes the store and the 200 shows which file is loaded. Record i
        // starts at i * LEVEL_RECORD_SIZE, and the field's offset is added to that.
        Bytes other = test::sample_levels_file();
        for (int i = 0; i < LEVEL_COUNT; ++i) {
            other[static_cast<std::size_t>(i) * LEVEL_RECORD_SIZE + offsetof(LevelRecord, infotrons_needed)] = 200;
        }
        dir.write("OTHER.DAT", other);
    }

    void ctrl_z() { backend.key(CH_CTRL_Z, SCAN_Z, KBD_CTRL); }
    void ctrl_y() { backend.key(CH_CTRL_Y, SCAN_Y, KBD_CTRL); }
    // Opens the menu with F4, steps down and takes the item with Enter. The item is counted from
    // the top with 0 first: 2 is infotrons, 3 gravity, 4 Clear and 5 Fill. An item that opens a
    // dialog leaves it open, so the caller queues the keys that close it.
    void edit_menu_item(int downs) {
        backend.key(F4);
        for (int i = 0; i < downs; ++i) {
            backend.key(DOWN);
        }
        backend.key(CH_ENTER, SCAN_ENTER);
    }

    // The map with its frame and the level panel's lines, as shown.
    static Bytes screen_image() {
        const std::uint8_t* video = platform::video_memory();
        Bytes image;
        // A screen row is 160 bytes, two for each of 80 cells. Rows 1 to 4 are taken whole and the
        // next twenty only to column 60, which gives 4 * 160 + 20 * 120 = 3040 bytes. The bottom
        // row is left out because its clock could change between two images.
        for (int row = 0; row < 24; ++row) {
            const int cols = row < 4 ? 80 : 60;
            image.insert(image.end(), video + row * 160, video + row * 160 + cols * 2);
        }
        return image;
    }
    // Every map cell shows the look of the current level's tile.
    static bool map_shows_store() {
        const std::uint8_t* video = platform::video_memory();
        // The loops cover the inner 58 by 22 cells and skip the border, which is drawn as a frame
        // and not as tiles. Both x and y count from 0 here, so tile (9, 4) is the cell a mouse
        // script calls (10, 5).
        for (int y = 1; y <= 22; ++y) {
            for (int x = 1; x <= 58; ++x) {
                const TileLook& look = tile_look(current_record().tiles[y * LEVEL_WIDTH + x]);
                const std::uint8_t* cell = video + y * 160 + x * 2;
                if (cell[0] != look.ch || cell[1] != look.attr) {
                    return false;
                }
            }
        }
        return true;
    }

    std::vector<std::string> recovery_files() const {
        std::vector<std::string> found;
        // The error code keeps a state directory that does not exist from throwing: the iterator
        // is then at its end at once and the list comes back empty. The order of the paths is
        // unspecified, so the tests use files[0] only after checking that there is exactly one.
        std::error_code ec;
        // The copies, not the records beside them (hidden) or the working copies.
        for (const auto& e : std::filesystem::recursive_directory_iterator(state_dir, ec)) {
            if (e.is_regular_file() && e.path().filename().string()[0] != '.' &&
                e.path().parent_path().filename() != "working") {
                found.push_back(e.path().string());
            }
        }
        return found;
    }
    // A file that cannot be opened reads as empty, so callers that index into the result depend on
    // the file being there.
    static Bytes read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

// Each kind of change, made on level 3: undone from level 1, the store and
// the screen are as before it on the level it changed; redone, as after.
TEST_F(UndoInTheEditor, EveryKindOfChangeIsUndoneAndRedoneOnItsLevel) {
    struct Case {
        const char* what;
        // Called while the script is being built: it queues the input of one change and does not
        // wait for it to happen.
        std::function<void()> change;
        bool all_levels = false;  // an open of all levels stays on the level shown
        // Queued ahead of the first snapshot, so what it draws belongs to the state before the
        // change. The single Ctrl+Z must leave it standing.
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"a mouse stroke", [&] { backend.mouse(10, 5, 1).mouse(11, 5, 1).mouse(11, 6, 1).mouse(11, 6, 0); }},
        {"a stroke of the middle button, then of the right one",
         [&] { backend.mouse(12, 5, 4).mouse(13, 5, 4).mouse(13, 5, 0).mouse(12, 5, 2).mouse(12, 5, 0); }},
        {"Enter in keyboard drawing mode", [&] { backend.key(F5).key(RIGHT).key(CH_ENTER, SCAN_ENTER).key(F5); }},
        {"Space in keyboard drawing mode", [&] { backend.key(F5).key(' ', SCAN_SPACE).key(F5); }},
        {"a Shift move",
         [&] {
             backend.key(F5).key(RIGHT).key(RIGHT).key(DOWN).key(DOWN);
             backend.key(CH_NONE, SCAN_RIGHT, KBD_LEFT_SHIFT).key(F5);
         },
         false, [&] { backend.click(4, 4); }},
        {"Fill the map", [&] { edit_menu_item(5); }},
        {"Clear the map", [&] { edit_menu_item(4); }},
        {"a name through the panel", [&] { backend.click(76, 3).text("Gems").key(CH_ENTER, SCAN_ENTER); }},
        {"infotrons through the Edit menu", [&] { edit_menu_item(2); backend.text("77").key(CH_ENTER, SCAN_ENTER); }},
        {"gravity on the panel", [&] { backend.click(66, 3); }},
        {"gravity in the Edit menu", [&] { edit_menu_item(3); }},
        {"an open of one level", [&] { backend.key(CH_NONE, SCAN_F3, KBD_CTRL).text("OTHER.DAT").key(CH_ENTER, SCAN_ENTER); }},
        {"an open of all levels", [&] { backend.key(F3).text("OTHER.DAT").key(CH_ENTER, SCAN_ENTER); }, true},
    };
    // Each case is a separate run of the program, and the file is written again so that each run
    // loads the same levels.
    for (const Case& c : cases) {
        dir.write("LEVELS.DAT", test::sample_levels_file());
        Bytes store_before, screen_before, store_after, screen_after;
        // Three clicks go from index 0 to index 3, the value current_level is checked against
        // after the undo.
        backend.click(76, 2).click(76, 2).click(76, 2);  // level 4: tile 3 fills its map
        backend.click(72, 6);                            // item 2 (tile 2) in use
        c.prepare();
        // The snapshot is taken when the run reaches this point, after the preparation and before
        // the change. The buffers are captured by reference and outlive the callbacks, because the
        // run ends inside this loop pass.
        backend.then([&] {
            store_before = test::store_bytes();
            screen_before = screen_image();
        });
        c.change();
        backend.then([&] {
            store_after = test::store_bytes();
            screen_after = screen_image();
            // Guards the case itself: if the change did nothing, the undo and redo checks below
            // would pass without proving anything.
            EXPECT_TRUE(store_after != store_before) << c.what << " changed nothing";
        });
        // Leaving the changed level first makes the undo bring it back into view; undone from the
        // same level, a missing switch would go unnoticed.
        backend.click(69, 2);  // level 1
        ctrl_z();
        backend.then([&] {
            EXPECT_TRUE(test::store_bytes() == store_before) << c.what;
            EXPECT_TRUE(map_shows_store()) << c.what;
            // An open of all levels is undone on the level shown, index 0, while screen_before
            // shows index 3. The images cannot match, so the level index and the restored file
            // name are checked instead.
            if (c.all_levels) {
                EXPECT_EQ(level_store.current_level, 0) << c.what;
                EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT") << c.what;
            } else {
                EXPECT_EQ(level_store.current_level, 3) << c.what;
                EXPECT_TRUE(screen_image() == screen_before) << c.what;
            }
        });
        ctrl_y();
        run_then_quit([&] {
            EXPECT_TRUE(test::store_bytes() == store_after) << c.what;
            EXPECT_TRUE(map_shows_store()) << c.what;
            if (!c.all_levels) {
                EXPECT_TRUE(screen_image() == screen_after) << c.what;
            }
        });
    }
}

TEST_F(UndoInTheEditor, NothingToUndoOrARedoDroppedByANewChangeDoesNothing) {
    ctrl_z();
    ctrl_y();
    // The store starts all zero, so an undo or redo that acted on an empty history would show as a
    // difference.
    backend.then([&] { EXPECT_TRUE(test::store_bytes() == Bytes(LEVELS_FILE_SIZE, 0)); });
    backend.click(72, 6).click(10, 5).click(20, 5);  // two strokes
    ctrl_z();
    backend.click(30, 5);  // a new stroke: the undone one cannot come back
    ctrl_y();
    run_then_quit([&] {
        // A click at column c of row 5 draws tile index 4 * 60 + c - 1. The stroke at column 20
        // (259) was undone and stays away, the new one at 30 (269) stands, and the one at 10 (249)
        // was never undone because there was a single Ctrl+Z.
        EXPECT_EQ(current_record().tiles[4 * 60 + 19], 0);
        EXPECT_EQ(current_record().tiles[4 * 60 + 29], 2);
        EXPECT_EQ(current_record().tiles[4 * 60 + 9], 2);
    });
}

TEST_F(UndoInTheEditor, ADialogClosedWithoutAChangeIsNoStep) {
    backend.click(72, 6).click(10, 5);
    backend.click(76, 3).key(CH_ENTER, SCAN_ENTER);                      // the name dialog, Ok on the same name
    edit_menu_item(2);                                       // infotrons, Ok on the same number
    backend.key(CH_ENTER, SCAN_ENTER);
    backend.key(F3).key(CH_ESCAPE, SCAN_ESCAPE);                        // the open dialog cancelled
    // One undo has to reach past all three dialogs to the stroke. Had any of them recorded a step,
    // this would take that step back and leave tile 2 on the map.
    ctrl_z();
    run_then_quit([&] { EXPECT_EQ(current_record().tiles[4 * 60 + 9], 0) << "the stroke was the last step"; });
}

TEST_F(UndoInTheEditor, EscapeWithChangesKeepsARecoveryCopyAndSaysWhere) {
    backend.click(72, 6).mouse(10, 5, 1).mouse(11, 5, 1).mouse(11, 5, 0);
    // The message comes out during the run, so the capture must start before it and be read after
    // it.
    testing::internal::CaptureStderr();
    run_then_quit([] {});
    const std::string said = testing::internal::GetCapturedStderr();
    const std::vector<std::string> files = recovery_files();
    // An assertion, not an expectation, because files[0] is used from here on.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(said, "krontvix: unsaved changes kept in " + files[0] + "\n");
    EXPECT_EQ(std::filesystem::path(files[0]).filename(), "LEVELS.DAT");
    const Bytes copy = read_file(files[0]);
    ASSERT_EQ(copy.size(), static_cast<std::size_t>(LEVELS_FILE_SIZE));
    // The first record starts at offset 0 with its tiles, so a tile index of level 1 is also its
    // offset in the copy. The two cells are those the stroke passed over, columns 10 and 11 of row
    // 5.
    EXPECT_EQ(copy[4 * 60 + 9], 2);
    EXPECT_EQ(copy[4 * 60 + 10], 2);
    EXPECT_EQ(copy[0], BORDER_TILE) << "the copy has the save's border";
    EXPECT_TRUE(dir.read("LEVELS.DAT") == Bytes(LEVELS_FILE_SIZE, 0)) << "the levels file is untouched";
}

// An open over unsaved changes (F3, or a file handed over by the page)
// keeps them in a recovery copy first, says where at the end, and is one
// step that Ctrl+Z takes back; the file opened untouched is nothing unsaved.
TEST_F(UndoInTheEditor, AnOpenOverUnsavedChangesKeepsACopyFirst) {
    const struct {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"F3", [&] { backend.key(F3).text("OTHER.DAT").key(CH_ENTER, SCAN_ENTER); }},
        {"a handed file", [&] { backend.then([] { platform::request_open("OTHER.DAT"); }); }},
    };
    for (const auto& c : cases) {
        dir.write("LEVELS.DAT", Bytes(LEVELS_FILE_SIZE, 0));
        backend.click(72, 6).mouse(10, 5, 1).mouse(10, 5, 0);
        c.open();
        // Checked from inside the run: a copy written only at the end would satisfy the later
        // checks but fail here.
        backend.then([&] {
            EXPECT_EQ(level_store.levels[0]->infotrons_needed, 200) << c.what;
            EXPECT_EQ(recovery_files().size(), 1u) << c.what << ": the copy is there before the end";
        });
        ctrl_z();
        backend.then([&] { EXPECT_EQ(current_record().tiles[4 * 60 + 9], 2) << c.what << ": the stroke is back"; });
        // The redo brings back the opened levels, which are as they are on disk. Ending on the
        // undone state instead would leave the stroke unsaved and call for a copy at the exit.
        ctrl_y();
        testing::internal::CaptureStderr();
        run_then_quit([] {});
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<std::string> files = recovery_files();
        ASSERT_EQ(files.size(), 1u) << c.what << ": nothing unsaved at the end";
        EXPECT_EQ(said, "krontvix: unsaved changes kept in " + files[0] + "\n") << c.what;
        EXPECT_EQ(read_file(files[0])[4 * 60 + 9], 2) << c.what;
        EXPECT_EQ(dir.read("OTHER.DAT")[0], test::sample_levels_file()[0]) << c.what << ": the opened file untouched";
        // Removes the copy's whole directory, with any record beside it, so that the next case
        // again counts from none.
        std::filesystem::remove_all(std::filesystem::path(files[0]).parent_path());
    }
}

TEST_F(UndoInTheEditor, NoCopyWithoutUnsavedChanges) {
    // The last three cases do change the levels and then return to the saved state by undo, by a
    // save or by typing the old name. Having made a change is thus not enough for a copy; the
    // levels must still differ at the end.
    const struct {
        const char* what;
        std::function<void()> script;
    } cases[] = {
        {"no change", [] {}},
        {"a change undone", [&] { backend.click(72, 6).click(10, 5); ctrl_z(); }},
        {"a change saved", [&] { backend.click(72, 6).click(10, 5).key(CH_NONE, SCAN_F2).key(CH_ENTER, SCAN_ENTER).key('y', SCAN_Y); }},
        {"a name given and taken back", [&] {
             backend.click(76, 3).text("X").key(CH_ENTER, SCAN_ENTER).click(76, 3).key(CH_BACKSPACE, SCAN_BACKSPACE).key(CH_ENTER, SCAN_ENTER);
         }},
    };
    for (const auto& c : cases) {
        c.script();
        testing::internal::CaptureStderr();
        run_then_quit([] {});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_TRUE(recovery_files().empty()) << c.what;
    }
}

TEST_F(UndoInTheEditor, EveryWayOutKeepsTheChanges) {
    const struct {
        const char* what;
        // Each of these ends the program by itself, which is why the loop calls run_program and
        // queues no quit.
        std::function<void()> leave;
    } cases[] = {
        {"the menu bar's Exit", [&] { backend.click(50, 25); }},
        {"an end request in a stroke", [&] { backend.mouse(30, 5, 1).then([] { platform::request_end(); }); }},
        {"an end request in a dialog", [&] { backend.key(F3).then([] { platform::request_end(); }); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(state_dir);
        backend.click(72, 6).click(10, 5);
        c.leave();
        testing::internal::CaptureStderr();
        // Exit code 0 goes with work that was kept; the last test expects 1 when it could not be.
        EXPECT_EQ(run_program(), 0) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(recovery_files().size(), 1u) << c.what;
        EXPECT_EQ(read_file(recovery_files()[0])[4 * 60 + 9], 2) << c.what;
        // rfind with position 0 matches only at the start of the text, so this tests for the
        // prefix.
        EXPECT_EQ(said.rfind("krontvix: unsaved changes kept in ", 0), 0u) << c.what;
    }
}

// The dialogs take a name even when no file could have it; the copy's name
// is the name's last component with what a DOS name refuses made '_'.
TEST_F(UndoInTheEditor, TheCopyIsNamedAfterTheCurrentFileAsAFileNameCanBe) {
    // Backslash and colon end a component, so SUB\B.DAT becomes B.DAT, while a forward slash is
    // replaced like any refused character. Each bad byte gives one '_', as the three in A*?|.DAT
    // do, and a dot at the end is dropped.
    const struct {
        const char* current;
        const char* copy;
    } cases[] = {
        {"NOTES.", "NOTES"}, {"/TMP/X.DAT", "_TMP_X.DAT"}, {"SUB\\B.DAT", "B.DAT"},
        {"C:X.DAT", "X.DAT"}, {"A*?|.DAT", "A___.DAT"}, {"\x81\xFF.DAT", "__.DAT"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(state_dir);
        // The name is put straight into the store once the stroke is made, so no dialog has a say
        // in it.
        backend.click(72, 6).click(10, 5).then([&] { std::strcpy(level_store.current_file_name, c.current); });
        testing::internal::CaptureStderr();
        run_then_quit([] {});
        // Ends the capture and drops the text, which other tests check.
        testing::internal::GetCapturedStderr();
        const std::vector<std::string> files = recovery_files();
        ASSERT_EQ(files.size(), 1u) << c.current;
        EXPECT_EQ(std::filesystem::path(files[0]).filename(), c.copy) << c.current;
    }
}

// Work that could be kept nowhere is said, and the exit code tells it.
TEST_F(UndoInTheEditor, ACopyThatCannotBeWrittenIsSaidAndTheProgramEndsWithOne) {
    // A regular file stands where a directory is needed, so nothing can be created below it.
    // Unlike withdrawn permissions, this also stops a run as root.
    const std::string blocked = state_dir + "/file";
    std::ofstream(blocked) << "x";
    platform::set_state_directory((blocked + "/krontvix").c_str());
    backend.click(72, 6).click(10, 5).key(platform::keys::ESCAPE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_program(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "krontvix: unsaved changes could not be kept: " + blocked + "/krontvix: Not a directory\n");
}

}  // namespace

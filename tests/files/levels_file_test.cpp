/*
 * Checks loading and saving of the levels file, which is a plain image of the store: 111 records
 * of 1536 bytes, 170496 in all. Tests fill the store with a marker byte, queue the answers to the
 * boxes they expect, call load_levels or save_levels, and then compare the store and the scratch
 * directory with what should have changed. Injected file faults make reads and writes fail at a
 * chosen point. The answers must be queued before the call, since the boxes are answered while it
 * runs.
 */
#include <cstring>

#include "model/level_store.h"
#include "files/levels_file.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using test::ScratchDir;
using test::store_bytes;

class LevelsFile : public test::Machine {
protected:
    ScratchDir dir;

    void SetUp() override { make_levels(); }

    // Overwrites whole records, names and other fields included, so a byte that no longer has the
    // marker value must have been written by the call under test.
    void mark_store(std::uint8_t value) {
        for (LevelRecord* level : level_store.levels) {
            std::memset(level, value, sizeof(LevelRecord));
        }
    }

    // Expects a pointer to the tiles, which come first in a record, so it works on a record in the
    // file image as well as on the store. Cell (x, y) is at y * 60 + x.
    static bool border_is_six(const std::uint8_t* level) {
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                const bool border = x == 0 || y == 0 || x == 59 || y == 23;
                if (border && level[y * 60 + x] != 6) {
                    return false;
                }
            }
        }
        return true;
    }
};

// The file is written in lower case and loaded in upper case, so the name must be found whatever
// its case. No flags are set here; the test relies on all levels being flagged from the start.
TEST_F(LevelsFile, LoadReadsEveryFlaggedLevel) {
    dir.write("levels.dat", test::sample_levels_file());
    load_levels("LEVELS.DAT");
    EXPECT_EQ(store_bytes(), test::sample_levels_file());
    EXPECT_FALSE(backend.frame_shown_with("Can't read")) << "no box for a good file";
}

TEST_F(LevelsFile, LoadByFlagsReplacesOnlyTheFlaggedLevel) {
    dir.write("X.DAT", test::sample_levels_file());
    mark_store(0xAB);
    level_store.load_flags.fill(0);
    level_store.load_flags[5] = 1;
    load_levels("X.DAT");
    EXPECT_STREQ(level_store.levels[5]->name, "LEVEL 5");
    // Tile 61 is column 1 of row 1, the first cell inside the border.
    EXPECT_EQ(level_store.levels[5]->tiles[61], 5);
    EXPECT_EQ(level_store.levels[4]->tiles[61], 0xAB);
    EXPECT_EQ(level_store.levels[6]->gravity, 0xAB);
}

// The bad sizes are empty, one byte short and one byte long. The files hold 1s and the store 0x11,
// so even one loaded byte would show: the size has to be refused before anything is read.
TEST_F(LevelsFile, LoadRefusesFilesOfTheWrongSizeOrMissing) {
    const struct {
        std::size_t size;
        const char* message;
    } cases[] = {
        {0, "Not valid file"}, {170495, "Not valid file"}, {170497, "Not valid file"}};
    for (const auto& c : cases) {
        backend.mark_frames();
        dir.write("BAD.DAT", std::vector<std::uint8_t>(c.size, 1));
        mark_store(0x11);
        backend.key(CH_ENTER, SCAN_ENTER);
        load_levels("BAD.DAT");
        EXPECT_TRUE(backend.frame_shown_with(c.message)) << c.size;
        EXPECT_EQ(store_bytes(), std::vector<std::uint8_t>(170496, 0x11)) << c.size;
    }
    backend.mark_frames();
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    load_levels("NONE.DAT");
    EXPECT_TRUE(backend.frame_shown_with("Can't read the file"));
    EXPECT_EQ(store_bytes(), std::vector<std::uint8_t>(170496, 0x11));
}

// Reads count from 1 and each level takes one, so the fourth read is level 3. Level 2 must be
// complete and level 4 untouched; level 3 itself is not checked.
TEST_F(LevelsFile, ShortReadStopsAtTheLevelThatFailed) {
    dir.write("LEVELS.DAT", test::sample_levels_file());
    mark_store(0x22);
    platform::FileFaults faults;
    faults.short_read_at = 4;  // the read of level 3
    platform::set_file_faults(faults);
    backend.key(CH_ENTER, SCAN_ENTER);
    load_levels("LEVELS.DAT");
    EXPECT_TRUE(backend.frame_shown_with("Error reading the file"));
    EXPECT_STREQ(level_store.levels[2]->name, "LEVEL 2");
    EXPECT_EQ(level_store.levels[4]->tiles[100], 0x22) << "later levels are not read";
    EXPECT_EQ(level_store.levels[110]->tiles[100], 0x22);
}

TEST_F(LevelsFile, SaveCreatesANewFileWithTheBorderRule) {
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        // The fill runs from 40 to 139 and never equals 6, so a 6 found on the border afterwards
        // was put there by the save.
        std::memset(level_store.levels[static_cast<std::size_t>(i)]->tiles, 40 + i % 100, 1440);
    }
    save_levels("NEW.DAT");
    EXPECT_FALSE(backend.frame_shown_with("Owerwrite")) << "a new file is not asked about";
    ASSERT_EQ(dir.entries(), std::vector<std::string>{"NEW.DAT"});
    const std::vector<std::uint8_t> file = dir.read("NEW.DAT");
    ASSERT_EQ(file.size(), 170496u);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const std::uint8_t* level = file.data() + i * 1536;
        EXPECT_TRUE(border_is_six(level)) << "level " << i;
        EXPECT_EQ(level[61], 40 + i % 100) << "codes of 40 and more inside are kept";
        // Column 58 of row 22 is the last cell inside the border, the corner opposite to tile 61.
        EXPECT_EQ(level[22 * 60 + 58], 40 + i % 100);
        EXPECT_TRUE(border_is_six(level_store.levels[static_cast<std::size_t>(i)]->tiles))
            << "the border stays 6 in the store";
    }
    EXPECT_EQ(file, store_bytes());
}

// The store is marked only once, so every refusal must leave both file and store alone. The 'y'
// case comes last because it replaces the old file that the other cases compare with.
TEST_F(LevelsFile, SaveOverAnExistingFileAsksFirst) {
    const std::vector<std::uint8_t> old = test::sample_levels_file();
    dir.write("levels.dat", old);
    mark_store(0x33);
    struct Case {
        std::uint8_t ch, scan;
        bool written;
    };
    const Case cases[] = {
        {'n', SCAN_N, false}, {CH_ESCAPE, SCAN_ESCAPE, false}, {'c', SCAN_C, false}, {'y', SCAN_Y, true}};
    for (const Case& c : cases) {
        backend.mark_frames();
        backend.key(c.ch, c.scan);
        save_levels("LEVELS.DAT");
        EXPECT_TRUE(backend.frame_shown_with("The file already exist. Owerwrite?"));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"levels.dat"}) << "no second file";
        if (!c.written) {
            EXPECT_EQ(dir.read("levels.dat"), old) << int(c.ch);
            EXPECT_EQ(level_store.levels[0]->tiles[0], 0x33) << "the border rule waits for a yes";
        } else {
            EXPECT_EQ(dir.read("levels.dat"), store_bytes());
        }
    }
    // The saved file loads back as the store was after the save.
    const std::vector<std::uint8_t> saved = store_bytes();
    // Cleared first, so that the match below can only come from the file.
    mark_store(0);
    load_levels("levels.dat");
    EXPECT_EQ(store_bytes(), saved);
}

TEST_F(LevelsFile, SaveCutsALongerFileTo111Levels) {
    dir.write("BIG.DAT", std::vector<std::uint8_t>(170496 + 999, 7));
    backend.key('y', SCAN_Y);
    save_levels("BIG.DAT");
    EXPECT_EQ(dir.read("BIG.DAT").size(), 170496u);
}

// Whatever stage fails, the old file must survive and no second file may remain. The store is not
// rolled back, though: its border is already 6 when the error box appears.
TEST_F(LevelsFile, FailedSaveLeavesTheOldFileByteForByte) {
    const std::vector<std::uint8_t> old = test::sample_levels_file();
    struct Case {
        const char* what;
        platform::FileFaults faults;
        const char* message;
    };
    platform::FileFaults write_fails;
    write_fails.fail_write_at = 30;
    platform::FileFaults short_write;
    short_write.short_write_at = 1;
    platform::FileFaults disk_full;
    // Less than the 170496 bytes needed, so the space runs out partway through the save.
    disk_full.disk_space = 100000;
    platform::FileFaults commit_fails;
    commit_fails.fail_commit = true;
    const Case cases[] = {
        {"write fails", write_fails, "Error writing the file"},
        {"short write", short_write, "Error writing the file"},
        {"disk full", disk_full, "Error writing the file"},
        {"commit fails", commit_fails, "Error writing the file"},
    };
    for (const Case& c : cases) {
        backend.mark_frames();
        dir.write("LEVELS.DAT", old);
        mark_store(0x44);
        platform::set_file_faults(c.faults);
        // The 'y' allows the overwrite and Enter closes the error box.
        backend.key('y', SCAN_Y).key(CH_ENTER, SCAN_ENTER);
        save_levels("LEVELS.DAT");
        platform::clear_file_faults();
        EXPECT_TRUE(backend.frame_shown_with(c.message)) << c.what;
        EXPECT_EQ(dir.read("LEVELS.DAT"), old) << c.what;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"LEVELS.DAT"}) << c.what << ": no temporary left";
        EXPECT_EQ(level_store.levels[3]->tiles[0], 6) << "the border rule was applied in memory";
    }
}

// Here the failure comes before the border rule, so the store keeps its marker, unlike after a
// failed write. One Enter is enough because no existing file has to be asked about.
TEST_F(LevelsFile, SaveThatCannotCreateTheFile) {
    backend.key(CH_ENTER, SCAN_ENTER);
    mark_store(0x55);
    save_levels("NOSUCH\\X.DAT");
    EXPECT_TRUE(backend.frame_shown_with("Can't write the file"));
    EXPECT_EQ(level_store.levels[0]->tiles[0], 0x55) << "the store is unchanged";
    backend.key(CH_ENTER, SCAN_ENTER);
    save_levels("B:\\X.DAT");
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace

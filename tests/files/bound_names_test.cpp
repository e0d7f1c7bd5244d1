// A long-named file opened by its alias is the file that F2 writes, whatever
// appears or goes beside it while the editor runs, and a link put in its
// way is not followed.  Each case starts the editor as the launcher does
// (the host path given on the command line), changes the directory, then
// saves with F2, Enter and y.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/level_store.h"
#include "platform/host/host.h"
#include "platform/pc_keyboard.h"
#include "platform/platform.h"
#include "support/harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace keys = platform::keys;
constexpr platform::KeyEvent YES = platform::pc_key(platform::SCAN_Y);

const Bytes OPENED(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0x00);
const Bytes OTHER(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0x11);

class BoundNames : public test::Machine {
protected:
    test::ScratchDir dir;

    void SetUp() override { dir.write(platform::PROGRAM_FONT_FILE, Bytes(4096, 0)); }

    // Starts the editor on the host path, runs `meanwhile` inside it, saves
    // with F2 and quits.  The name the editor worked under.
    std::string open_change_and_save(const std::string& host_path, const std::function<void()>& meanwhile) {
        std::string dos;
        std::string reason;
        EXPECT_EQ(platform::command_line_file(host_path.c_str(), dos, reason), platform::CommandLineFile::ENTERED)
            << reason;
        backend.then(meanwhile).key(keys::F2).key(keys::ENTER).key(YES).key(keys::ESCAPE);
        EXPECT_EQ(run_program({dos}), 0);
        EXPECT_TRUE(backend.script_done());
        return dos;
    }
    // What a save of the levels as opened writes: the border ring set.
    static Bytes saved_image() {
        Bytes image = OPENED;
        for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
            for (int y = 0; y < LEVEL_HEIGHT; ++y) {
                for (int x = 0; x < LEVEL_WIDTH; ++x) {
                    if (x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1) {
                        image[level * sizeof(LevelRecord) + static_cast<std::size_t>(y * LEVEL_WIDTH + x)] = 6;
                    }
                }
            }
        }
        return image;
    }
};

TEST_F(BoundNames, ASaveThroughAnAliasWritesTheFileItWasOpenedAs) {
    struct Row {
        const char* what;
        std::vector<std::string> before;  // beside the opened file at start
        std::function<void(const test::ScratchDir&)> meanwhile;
        std::vector<std::string> after;  // every name at the end
    };
    const std::vector<Row> rows = {
        {"a backup that sorts first appears", {},
         [](const test::ScratchDir& d) { d.write("My Levels 2024 backup.dat", OTHER); },
         {"KRONTVIX.ATR", "KRONTVIX.FNT", "My Levels 2024 backup.dat", "My Levels 2024.dat"}},
        {"the sibling that held ~1 goes", {"My Levels 2023.dat"},
         [](const test::ScratchDir& d) { ASSERT_EQ(unlink(d.file("My Levels 2023.dat").c_str()), 0); },
         {"KRONTVIX.ATR", "KRONTVIX.FNT", "My Levels 2024.dat"}},
        {"the file itself goes: made again under its long name", {},
         [](const test::ScratchDir& d) { ASSERT_EQ(unlink(d.file("My Levels 2024.dat").c_str()), 0); },
         {"KRONTVIX.ATR", "KRONTVIX.FNT", "My Levels 2024.dat"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dir.clear();
        SetUp();
        platform::reset_host_state();  // each row is a run of its own
        for (const std::string& name : row.before) {
            dir.write(name, OTHER);
        }
        dir.write("My Levels 2024.dat", OPENED);
        const std::string alias = open_change_and_save(dir.file("My Levels 2024.dat"), [&] { row.meanwhile(dir); });
        EXPECT_EQ(alias, row.before.empty() ? "MYLEVE~1.DAT" : "MYLEVE~2.DAT");
        EXPECT_EQ(dir.entries(), row.after);
        EXPECT_EQ(dir.read("My Levels 2024.dat"), saved_image());
        if (dir.exists("My Levels 2024 backup.dat")) {
            EXPECT_EQ(dir.read("My Levels 2024 backup.dat"), OTHER) << "the backup is not written";
        }
    }
}

// New names get free numbers: the listing keeps the aliases it showed and
// gives a newcomer the next one, though it sorts first.
TEST_F(BoundNames, ListedAliasesStayAndNewcomersTakeFreeNumbers) {
    dir.write("my level b.dat", OTHER);
    dir.write("my level c.dat", OTHER);
    const auto listed = [] {
        std::vector<std::string> names;
        platform::FindData found;
        for (bool more = platform::find_first("MYLEVE~*.DAT", 0, found); more; more = platform::find_next(found)) {
            names.emplace_back(found.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(listed(), (std::vector<std::string>{"MYLEVE~1.DAT", "MYLEVE~2.DAT"}));
    dir.write("my level a.dat", OPENED);
    EXPECT_EQ(listed(), (std::vector<std::string>{"MYLEVE~1.DAT", "MYLEVE~2.DAT", "MYLEVE~3.DAT"}));
    const std::int16_t h = platform::file_open("MYLEVE~3.DAT", platform::OPEN_READ);
    ASSERT_GE(h, 0);
    std::uint8_t byte = 0xFF;
    EXPECT_EQ(platform::file_read(h, &byte, 1), 1);
    EXPECT_EQ(byte, 0x00) << "~3 is the newcomer";
    platform::file_close(h);
    // A new run numbers them afresh, in the bytewise order.
    platform::reset_host_state();
    const std::int16_t again = platform::file_open("MYLEVE~1.DAT", platform::OPEN_READ);
    ASSERT_GE(again, 0);
    EXPECT_EQ(platform::file_read(again, &byte, 1), 1);
    EXPECT_EQ(byte, 0x00);
    platform::file_close(again);
}

// In a shared sticky directory another user puts a link to the victim's
// own file where the victim's save could go: beside the opened file, so
// that it would take its alias, or in its place after the victim removed
// it.  The save never writes through the link.
TEST_F(BoundNames, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to plant a link owned by another user";
    }
    const uid_t other = 65534;
    ASSERT_EQ(mkdir(dir.file("private").c_str(), 0700), 0);
    const Bytes profile = {'e', 'x', 'p', 'o', 'r', 't', '\n'};
    struct Row {
        const char* what;
        const char* link_name;
        bool remove_opened_first;
    };
    for (const Row& row : {Row{"beside the opened file", "MY LEVELS 0.dat", false},
                           Row{"in the place of the removed file", "My Levels 2024.dat", true}}) {
        SCOPED_TRACE(row.what);
        const std::string shared = dir.file("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        dir.write("private/.profile", profile);
        dir.write("shared/KRONTVIX.FNT", Bytes(4096, 0));
        platform::reset_host_state();
        dir.write("shared/My Levels 2024.dat", OPENED);
        const std::string link = shared + "/" + row.link_name;
        open_change_and_save(shared + "/My Levels 2024.dat", [&] {
            if (row.remove_opened_first) {
                ASSERT_EQ(unlink((shared + "/My Levels 2024.dat").c_str()), 0);
            }
            ASSERT_EQ(symlink(dir.file("private/.profile").c_str(), link.c_str()), 0);
            ASSERT_EQ(lchown(link.c_str(), other, other), 0);
        });
        EXPECT_EQ(dir.read("private/.profile"), profile) << "the link's target is untouched";
        EXPECT_EQ(dir.read("shared/My Levels 2024.dat"), saved_image()) << "the work is in the file opened";
        struct stat st {};
        if (!row.remove_opened_first) {
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the other user's link stays";
        }
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        dir.clear();
        ASSERT_EQ(mkdir(dir.file("private").c_str(), 0700), 0);
        SetUp();
    }
}

}  // namespace

// Recovery copies in the state directory: each records the file it came
// from, the rotation keeps the newest 20 that the program wrote and removes
// nothing else, whatever the clock says, and editors ending together keep
// all their copies.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "host_test_support.h"
#include "platform/host/host.h"

namespace {

using host_test::HostTempDir;

class HostRecovery : public HostTempDir {
protected:
    void SetUp() override {
        HostTempDir::SetUp();
        state_ = base_ + "/state";
        platform::set_state_directory(state_.c_str());
        put("levels.dat", "the file");
    }
    void TearDown() override {
        platform::set_state_directory("");
        HostTempDir::TearDown();
    }
    // A copy of `text` as the program's end writes it.
    std::string keep(const std::string& text) {
        char report[4200];
        EXPECT_TRUE(platform::write_recovery_file("LEVELS.DAT", text.data(), text.size(), report, sizeof report))
            << report;
        return report;
    }
    std::string state_;
};

TEST_F(HostRecovery, RotationKeepsTheNewestTwentyItWroteAndTouchesNothingElse) {
    // Someone else's: an old build's copy, a folder named like a stamp, a
    // file of the user's in the state directory.
    std::filesystem::create_directories(state_ + "/20200101-000000");
    put(state_ + "/20200101-000000/OLD.DAT", "an older build's copy");
    std::filesystem::create_directories(state_ + "/20200101-000001/photos");
    put(state_ + "/notes.txt", "mine");

    std::vector<std::string> kept;
    for (int i = 0; i < 20; ++i) {
        kept.push_back(keep("copy " + std::to_string(i)));
    }
    // Those were written while the clock ran a year ahead; it is set back now.
    for (const std::string& path : kept) {
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(24 * 365));
    }
    // A user saved a file into the oldest copy's folder.
    const std::string oldest_dir = std::filesystem::path(kept[0]).parent_path();
    put(oldest_dir + "/SAVED.DAT", "saved by the user");

    const std::string newest = keep("the newest");
    EXPECT_TRUE(std::filesystem::exists(newest)) << "the copy just written is kept";
    EXPECT_FALSE(std::filesystem::exists(kept[0])) << "the oldest of its own goes";
    EXPECT_EQ(get(oldest_dir + "/SAVED.DAT"), "saved by the user");
    for (std::size_t i = 1; i < kept.size(); ++i) {
        EXPECT_TRUE(std::filesystem::exists(kept[i])) << i;
    }
    EXPECT_EQ(get(state_ + "/20200101-000000/OLD.DAT"), "an older build's copy");
    EXPECT_TRUE(std::filesystem::is_directory(state_ + "/20200101-000001/photos"));
    EXPECT_EQ(get(state_ + "/notes.txt"), "mine");

    // Listed newest first: its own in the order written, then the others.
    const std::vector<platform::RecoveryCopy> copies = platform::recovery_copies();
    ASSERT_EQ(copies.size(), 22u);
    EXPECT_EQ(copies[0].path(), newest);
    EXPECT_EQ(copies[1].path(), kept[19]);
    EXPECT_EQ(copies[19].path(), kept[1]);
    EXPECT_EQ(copies[0].origin, base_ + "/levels.dat");
    const std::set<std::string> others = {copies[20].path(), copies[21].path()};
    EXPECT_EQ(others, (std::set<std::string>{state_ + "/20200101-000000/OLD.DAT", oldest_dir + "/SAVED.DAT"}));
    EXPECT_EQ(copies[20].origin, "") << "not recorded";
}

TEST_F(HostRecovery, EditorsEndingTogetherKeepEveryCopy) {
    std::vector<pid_t> children;
    for (int child = 0; child < 3; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 8; ++i) {
                char report[4200];
                const std::string text = std::to_string(child) + "-" + std::to_string(i);
                if (!platform::write_recovery_file("LEVELS.DAT", text.data(), text.size(), report, sizeof report)) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<platform::RecoveryCopy> copies = platform::recovery_copies();
    EXPECT_EQ(copies.size(), 20u) << "20 of the 24 kept, none lost to another's rotation";
    std::set<std::string> texts;
    for (const platform::RecoveryCopy& c : copies) {
        texts.insert(get(c.path()).value_or(""));
    }
    EXPECT_EQ(texts.size(), 20u);
    for (int child = 0; child < 3; ++child) {
        EXPECT_TRUE(texts.count(std::to_string(child) + "-7") == 1) << "each editor's last copy is there";
    }
}

}  // namespace

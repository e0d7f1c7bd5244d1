// The real program in a terminal that goes away: after a change, a hang-up
// or a stop signal still leaves a recovery copy, said on standard error, and
// --recover opens it again.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/scratch_dir.h"
#include "terminal_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using terminal_test::PtyChild;

const char* const PROGRAM = KRONTVIX_PROGRAM;

class RecoveryInTheTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(work_);
        std::ofstream(work_ + "/KRONTVIX.FNT", std::ios::binary) << std::string(4096, '\0');
        std::ofstream(work_ + "/LEVELS.DAT", std::ios::binary) << std::string(170496, '\0');
        const char* old = std::getenv("XDG_STATE_HOME");
        had_state_home_ = old != nullptr;
        old_state_home_ = old != nullptr ? old : "";
        setenv("XDG_STATE_HOME", (base_ + "/state").c_str(), 1);
        ASSERT_EQ(chdir(work_.c_str()), 0);  // the scratch directory goes back at the end
    }
    void TearDown() override {
        if (had_state_home_) {
            setenv("XDG_STATE_HOME", old_state_home_.c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }

    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(base_ + "/state", ec)) {
            if (e.is_regular_file() && e.path().filename() == "LEVELS.DAT") {
                found.push_back(e.path().string());
            }
        }
        return found;
    }
    static bool shows_tile_two(const PtyChild& child) {
        return child.screen.cell(10, 5).ch == platform::CP437_TO_UNICODE[0xF9];
    }

    test::ScratchDir scratch_{test::ScratchDir::ENTER, "", "r"};
    const std::string base_ = scratch_.path();
    const std::string work_ = base_ + "/work";
    std::string old_state_home_;
    bool had_state_home_ = false;
};

TEST_F(RecoveryInTheTerminal, ASignalAfterAChangeLeavesACopyThatRecoverOpens) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        PtyChild child({PROGRAM, "--terminal"});
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Level"); }));
        child.send(terminal_test::left_click(72, 6));  // item 2, tile 2
        child.send(terminal_test::left_click(10, 5));  // painted at map cell (9, 4)
        ASSERT_TRUE(child.wait_for([&] { return shows_tile_two(child); })) << signal;
        child.kill_with(signal);
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << signal << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::size_t said = child.output.find("krontvix: unsaved changes kept in " + base_ + "/state/krontvix/");
        ASSERT_NE(said, std::string::npos) << signal;
        EXPECT_GT(said, child.output.rfind("\x1b[?1049l")) << "said once the screen is handed back";
    }
    const std::vector<std::string> kept = copies();
    ASSERT_EQ(kept.size(), 2u);
    for (const std::string& path : kept) {
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(bytes.size(), 170496u);
        EXPECT_EQ(bytes[4 * 60 + 9], 2) << path;
    }

    // The listing, newest first, one copy a line with its time and size.
    FILE* list = popen((std::string(PROGRAM) + " --recover --list").c_str(), "r");
    ASSERT_NE(list, nullptr);
    std::string listed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, list) != nullptr) {
        listed += buffer;
    }
    EXPECT_EQ(pclose(list), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
    EXPECT_NE(listed.find("  170496  " + base_ + "/state/krontvix/"), std::string::npos) << listed;

    PtyChild again({PROGRAM, "--terminal", "--recover"});
    EXPECT_TRUE(again.wait_for([&] { return shows_tile_two(again); })) << "the copy is open";
    again.send(terminal_test::sent::ESCAPE);
    ASSERT_TRUE(WIFEXITED(again.wait_exit()));
    EXPECT_EQ(again.output.find("unsaved changes"), std::string::npos) << "no change, nothing kept";
    EXPECT_EQ(copies().size(), 2u);
}

}  // namespace

// The program as a user meets it: its options from a shell, and
// `cmake --install` under a temporary prefix, after which the installed
// program started from another directory finds its font and help files;
// without them it shows its own boxes and, after the screen is handed back,
// names the places it looked in.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "terminal_test_support.h"

namespace {

namespace fs = std::filesystem;
using terminal_test::PtyChild;

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string command = std::string("'") + KRONTVIX_CMAKE + "' --install '" + KRONTVIX_BUILD_DIR +
                                    "' --prefix '" + prefix_.string() + "' >'" + (base_ / "install.log").string() +
                                    "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (base_ / "install.log");
        fs::create_directory(elsewhere_);
        fs::copy_file(prefix_ / "share/krontvix/SAMPLE.DAT", elsewhere_ / "LEVELS.DAT");
        ASSERT_EQ(chdir(elsewhere_.c_str()), 0);  // the scratch directory goes back at the end
    }

    static void expect_clean_exit(PtyChild& child) {
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    test::ScratchDir scratch_{test::ScratchDir::ENTER, "", "i"};
    const fs::path base_ = scratch_.path();
    const fs::path prefix_ = base_ / "prefix";
    const fs::path elsewhere_ = base_ / "my-levels";
};

TEST_F(InstalledProgram, FindsItsFilesFromAnotherDirectory) {
    PtyChild child({(prefix_ / "bin/krontvix").string(), "--terminal"});
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Gravity"); })) << child.screen.row_text(1);
    EXPECT_FALSE(child.screen.contains("not found"));
    child.send(terminal_test::sent::F1);  // the help pages
    child.settle(300);
    EXPECT_FALSE(child.screen.contains("not found")) << child.screen.row_text(12);
    child.send(terminal_test::sent::ESCAPE);
    child.settle(200);
    child.send(terminal_test::sent::ESCAPE);
    expect_clean_exit(child);
    EXPECT_EQ(child.output.find("missing"), std::string::npos);
}

TEST_F(InstalledProgram, DrawsAPictureWithItsInstalledModule) {
    const std::string command = "'" + (prefix_ / "bin/krontvix").string() +
                                "' --render 1 LEVELS.DAT --output one.png --cell 16x16 2>'" +
                                (base_ / "render.err").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(elsewhere_ / "one.png")) << "the PNG module found in lib/krontvix";
    EXPECT_EQ(fs::file_size(base_ / "render.err"), 0u) << "the tile font found in share/krontvix";
}

TEST_F(InstalledProgram, WithoutItsFilesSaysWhereItLooked) {
    if (fs::exists(fs::path(KRONTVIX_CONFIGURED_DATA_DIR) / "KRONTVIX.FNT")) {
        GTEST_SKIP() << "the program is installed in " << KRONTVIX_CONFIGURED_DATA_DIR << " on this machine";
    }
    fs::remove_all(prefix_ / "share/krontvix");
    PtyChild child({(prefix_ / "bin/krontvix").string(), "--terminal"});
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Warning: KRONTVIX.FNT not found. Exit?"); }));
    child.send("y");
    expect_clean_exit(child);
    // The line comes after the terminal is handed back (the main screen again).
    const std::size_t back = child.output.rfind("\x1b[?1049l");
    const std::size_t line = child.output.find("krontvix: program files missing; looked in the current directory, " +
                                               (prefix_ / "bin").string() + ", " +
                                               (prefix_ / "share/krontvix").string());
    ASSERT_NE(line, std::string::npos) << child.output.substr(child.output.size() > 300 ? child.output.size() - 300 : 0);
    EXPECT_NE(back, std::string::npos);
    EXPECT_GT(line, back);
}

struct OptionCase {
    const char* args;
    int exit_code;
    const char* shown;      // in the output
    const char* not_shown;  // absent from it
};

TEST(ProgramOptions, FromAShell) {
    const std::vector<OptionCase> cases = {
        {"--help", 0, "--terminal", "unknown"},
        {"-h", 0, "Escape               leave at once, without saving", "unknown"},
        {"-V", 0, "krontvix ", "usage"},
        {"--version", 0, "krontvix ", "usage"},
        {"--bogus", 2, "unknown option --bogus", "Keys:"},
        {"-x", 2, "unknown option -x", "Keys:"},
        // After -- a name that looks like an option is a file: the program
        // goes on to want the terminal, which a pipe is not.
        {"--terminal -- -h", 1, "needs a terminal", "usage"},
        {"--terminal -- --version", 1, "needs a terminal", "krontvix 0"},
    };
    for (const OptionCase& c : cases) {
        const std::string command = std::string("'") + KRONTVIX_BUILD_DIR + "/krontvix' " + c.args + " 2>&1 </dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, n);
        }
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.args << "\n" << output;
        EXPECT_NE(output.find(c.shown), std::string::npos) << c.args << "\n" << output;
        EXPECT_EQ(output.find(c.not_shown), std::string::npos) << c.args << "\n" << output;
    }
}

}  // namespace

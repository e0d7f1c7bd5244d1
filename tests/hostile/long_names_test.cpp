// Files with today's names, driven through the real program in a terminal
// as a user would: a directory of long names, blanks, case twins and a name
// that is not UTF-8 is listed by aliases, a file is opened by one, saved
// over another (byte for byte, under its long name), and the program is
// started again by the file's long path.  Paths the command line cannot
// take are refused before the screen is touched.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "save_contents.h"
#include "support/scratch_dir.h"
#include "terminal_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using terminal_test::PtyChild;

const char* const PROGRAM = KRONTVIX_PROGRAM;

using namespace terminal_test::sent;

class LongNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkdir(work_.c_str(), 0755), 0); }

    void write(const std::string& name, const Bytes& bytes) const { scratch_.write("level work/" + name, bytes); }
    Bytes read(const std::string& name) const { return scratch_.read("level work/" + name); }
    std::vector<std::string> names() const { return scratch_.entries("level work"); }

    // Runs the program with these arguments without a terminal; its exit
    // status and what it wrote to standard error.
    static int run_plain(const std::vector<std::string>& args, std::string& errors) {
        int fds[2];
        if (pipe(fds) != 0) {
            return -1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(PROGRAM));
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(PROGRAM, argv.data());
            _exit(127);
        }
        close(fds[1]);
        errors.clear();
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            errors.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::ScratchDir scratch_{test::ScratchDir::ENTER, "", "l"};  // current while the test runs
    const std::string work_ = scratch_.file("level work");
};

TEST_F(LongNames, ListedOpenedSavedAndReopenedByTheirAliases) {
    const Bytes mine = save_contents::version(0);   // levels "OLD 0" ...
    const Bytes twin = save_contents::version(1);   // levels "NEW 0" ...
    write("My Levels 2024.dat", mine);
    write("CASE.DAT", mine);
    write("case.dat", twin);
    write("\xff\xfe odd bytes.dat", mine);
    const std::vector<std::string> before = names();

    PtyChild child({PROGRAM, "--terminal", "level work/My Levels 2024.dat"}, 25, 80, "xterm-256color");
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("OLD 0"); })) << "the file is not loaded";
    child.send(SHIFT_F1);
    EXPECT_TRUE(child.wait_for([&] { return child.screen.contains("Current file: MYLEVE~1.DAT"); }))
        << child.screen.row_text(14);
    child.send(ENTER);
    child.settle(200);

    // The open dialog lists the aliases (sorted) and opens the case twin.
    child.send(F3);
    child.send(DOWN);  // the drop-down list of names
    EXPECT_TRUE(child.wait_for([&] {
        return child.screen.row_text(7).find("CASE.DAT") != std::string::npos &&
               child.screen.row_text(8).find("CASE~1.DAT") != std::string::npos &&
               child.screen.row_text(9).find("KRONTVIX.ATR") != std::string::npos &&
               child.screen.row_text(10).find("MYLEVE~1.DAT") != std::string::npos &&
               child.screen.row_text(11).find("ODDBYT~1.DAT") != std::string::npos;
    })) << child.screen.row_text(7) << "\n" << child.screen.row_text(8) << "\n" << child.screen.row_text(11);
    child.send(ESCAPE);  // the list
    child.settle(200);
    child.send(std::string("case~1.dat") + ENTER);  // the first key replaces the field
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("NEW 0"); })) << "the twin is not loaded";

    // Saved over the long-named file under its alias, after the question.
    child.send(F2);
    child.settle(200);
    child.send(std::string("myleve~1.dat") + ENTER);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Owerwrite?"); }));
    child.send("y");
    child.settle(300);
    child.send(ESCAPE);
    ASSERT_TRUE(WIFEXITED(child.wait_exit()));

    EXPECT_TRUE(read("My Levels 2024.dat") == twin) << "saved byte for byte";
    EXPECT_TRUE(read("CASE.DAT") == mine && read("case.dat") == twin) << "the twins are untouched";
    std::vector<std::string> after = before;
    after.push_back("KRONTVIX.ATR");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names(), after) << "no new name, no temporary";

    // Started again by the long path, from anywhere.
    ASSERT_EQ(chdir("/"), 0);
    PtyChild again({PROGRAM, "--terminal", work_ + "/My Levels 2024.dat"}, 25, 80, "xterm-256color");
    EXPECT_TRUE(again.wait_for([&] { return again.screen.contains("NEW 0"); })) << "the saved file is not loaded";
    again.send(ESCAPE);
    EXPECT_TRUE(WIFEXITED(again.wait_exit()));
}

// The one name on the command line, as a DOS program reads it beside the
// host's paths: a DOS path opens through the DOS names, a name that cannot
// be read gives the box and empty levels under that name, a name with
// characters no file name has is ignored, and every such start ends with 0.
TEST_F(LongNames, TheCommandLineNameIsReadAsDosAndHostNames) {
    write("LEVELS.DAT", save_contents::version(0));  // levels "OLD 0" ...
    ASSERT_EQ(mkdir((work_ + "/SUB").c_str(), 0755), 0);
    write("SUB/X.DAT", save_contents::version(1));  // levels "NEW 0" ...
    write("My Levels 2024.dat", save_contents::version(1));
    ASSERT_EQ(chdir(work_.c_str()), 0);
    const struct {
        std::string arg;
        const char* shown;  // a level name, or the box
        const char* file;   // the information box's current file
    } rows[] = {
        {"SUB\\X.DAT", "NEW 0", "SUB\\X.DAT"},
        {"sub\\x.dat", "NEW 0", "SUB\\X.DAT"},
        {"SUB/X.DAT", "NEW 0", "X.DAT"},
        {"My Levels 2024.dat", "NEW 0", "MYLEVE~1.DAT"},
        {"missing.dat", "Can't read the file", "MISSING.DAT"},
        {"B:\\X.DAT", "Can't read the file", "B:\\X.DAT"},
        {"SUB", "Can't read the file", "SUB"},
        {"*.DAT", "Can't read the file", "*.DAT"},
        {"bad\x01name.dat", "OLD 0", "LEVELS.DAT"},
        {"ABCDEFGHI\\X.DAT", "OLD 0", "LEVELS.DAT"},
        {"ABCDEFGHI.DAT", "Can't read the file", "ABCDEF~1.DAT"},  // a new file only the host can name
        {"A B.DAT", "Can't read the file", "AB~1.DAT"},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(chdir(work_.c_str()), 0);
        PtyChild child({PROGRAM, "--terminal", row.arg}, 25, 80, "xterm-256color");
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains(row.shown); }))
            << row.arg << "\n" << child.screen.row_text(12);
        if (std::string(row.shown) == "Can't read the file") {
            child.send(ENTER);
            ASSERT_TRUE(child.wait_for([&] { return !child.screen.contains(row.shown); })) << row.arg;
        }
        child.send(SHIFT_F1);
        EXPECT_TRUE(child.wait_for([&] {
            return child.screen.contains(std::string("Current file: ") + row.file + " ");
        })) << row.arg << "\n" << child.screen.row_text(14);
        child.send(ENTER);
        child.settle(100);
        child.send(ESCAPE);
        const int status = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.arg;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"KRONTVIX.ATR", "LEVELS.DAT", "My Levels 2024.dat", "SUB"}))
        << "nothing was written but the item looks";
}

// A new long name on the command line: empty levels under its alias, and F2
// creates the file under the long name, with no other name made.
TEST_F(LongNames, ANewLongNameIsCreatedByTheFirstSave) {
    ASSERT_EQ(chdir("/"), 0);
    PtyChild child({PROGRAM, "--terminal", work_ + "/Brand New Levels.dat"}, 25, 80, "xterm-256color");
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Can't read the file"); }));
    child.send(ENTER);
    child.settle(200);
    child.send(F2);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("BRANDN~1.DAT"); })) << child.screen.row_text(7);
    child.send(ENTER);
    child.settle(300);
    child.send(ESCAPE);
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Brand New Levels.dat", "KRONTVIX.ATR"}));
    EXPECT_EQ(read("Brand New Levels.dat").size(), 170496U) << "111 levels";
}

// A host path whose folder is not there cannot be followed; the reason is
// shown with its control bytes escaped, before the screen is touched.
TEST_F(LongNames, PathsTheCommandLineCannotFollowAreRefused) {
    write("levels.dat", save_contents::version(0));
    const struct {
        std::string path;
        const char* reason;
    } rows[] = {
        {"no such dir/LEVELS.DAT", "no such directory"},
        {"no\x1b[2J dir/LEVELS.DAT", "no\\x1b[2J dir/LEVELS.DAT: no such directory"},  // shown, not obeyed
    };
    for (const auto& row : rows) {
        std::string errors;
        EXPECT_EQ(run_plain({"--terminal", row.path}, errors), 2) << row.path;
        EXPECT_NE(errors.find(row.reason), std::string::npos) << row.path << ": " << errors;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"levels.dat"}) << "nothing was written";
}

// A signal that ends the program while the overwrite question is up, and
// one in the middle of writing: no temporary stays behind, the file is as
// it was.
TEST_F(LongNames, NoTemporaryIsLeftWhenASignalEndsTheProgram) {
    const Bytes mine = save_contents::version(0);
    write("LEVELS.DAT", mine);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    for (const int signal : {SIGTERM, SIGHUP}) {
        PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("OLD 0"); }));
        child.send(F2);
        child.settle(200);
        child.send(ENTER);
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Owerwrite?"); }));
        child.kill_with(signal);
        EXPECT_NE(child.wait_exit(), -1) << "the program did not end on signal " << signal;
        EXPECT_EQ(names(), (std::vector<std::string>{"KRONTVIX.ATR", "LEVELS.DAT"})) << "signal " << signal;
        EXPECT_TRUE(read("LEVELS.DAT") == mine);
    }
}

}  // namespace

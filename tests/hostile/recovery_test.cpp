// The real program in a terminal that goes away, or losing its life, with
// unsaved changes: a hang-up, a stop signal, a realtime signal or the double
// hang-up of a closed terminal ends it its own way with a recovery copy,
// said on standard error, that --recover opens again as changes of its
// file; a kill or a crash leaves the working copy that the next start
// offers; a second editor on the file is told; output that cannot be
// written is a failure.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "support/scratch_dir.h"
#include "terminal_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using terminal_test::PtyChild;

// These tests run the built program under a pseudo-terminal or through a shell and judge it by its
// wait status, its collected output and the files it leaves behind. A change is made by sending
// mouse reports that paint one tile, which is then looked for on the emulated screen and at one
// byte of a saved file. The fixture points XDG_STATE_HOME and the current directory into a scratch
// directory before a child starts. Both belong to the whole test process and are inherited by its
// children, so a child started before SetUp() would see the user's own state.
const char* const PROGRAM = KRONTVIX_PROGRAM;

// Gives each test its own work directory and its own state directory side by side under one
// scratch path, so that copies found under state/ can only come from that test.
class RecoveryInTheTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(work_);
        // The data files are all zeros, so the cell painted later starts as tile 0 and a 2 found
        // there comes from the test. The levels file's 170496 bytes are 111 records of 1536 bytes.
        std::ofstream(work_ + "/KRONTVIX.FNT", std::ios::binary) << std::string(4096, '\0');
        std::ofstream(work_ + "/LEVELS.DAT", std::ios::binary) << std::string(170496, '\0');
        const char* old = std::getenv("XDG_STATE_HOME");
        // An unset variable and one set to an empty string are told apart here, because getenv()
        // gives null only for the first and TearDown() must bring back the right one.
        had_state_home_ = old != nullptr;
        old_state_home_ = old != nullptr ? old : "";
        setenv("XDG_STATE_HOME", (base_ + "/state").c_str(), 1);
        ASSERT_EQ(chdir(work_.c_str()), 0);  // the scratch directory goes back at the end
    }
    void TearDown() override {
        if (had_state_home_) {
            setenv("XDG_STATE_HOME", old_state_home_.c_str(), 1);
        } else {
            // Setting an empty value instead would leave the variable defined for later tests in
            // this process.
            unsetenv("XDG_STATE_HOME");
        }
    }

    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        std::error_code ec;
        // The error_code overload makes a state directory that does not exist yet count as no
        // copies instead of throwing.
        for (const auto& e : std::filesystem::recursive_directory_iterator(base_ + "/state", ec)) {
            if (e.is_regular_file() && e.path().filename() == "LEVELS.DAT") {
                found.push_back(e.path().string());
            }
        }
        return found;
    }
    // Screen cells are 1-based, so column 10, row 5 is map cell (9, 4). The tile is recognised by
    // its glyph, code 0xF9 in code page 437, not by its number.
    static bool shows_tile_two(const PtyChild& child) {
        return child.screen.cell(10, 5).ch == platform::CP437_TO_UNICODE[0xF9];
    }

    // Declaration order matters for these three members: base_ is read from scratch_, and work_ is
    // built from base_.
    test::ScratchDir scratch_{test::ScratchDir::ENTER, "", "r"};
    const std::string base_ = scratch_.path();
    const std::string work_ = base_ + "/work";
    std::string old_state_home_;
    bool had_state_home_ = false;
};

TEST_F(RecoveryInTheTerminal, ASignalAfterAChangeLeavesACopyThatRecoverOpens) {
    // Both rounds share one state directory and never save, so the copies add up and two are
    // expected after the loop.
    for (const int signal : {SIGHUP, SIGTERM}) {
        PtyChild child({PROGRAM, "--terminal"});
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Level"); }));
        // These are SGR mouse reports, with M for the press and m for the release. Their
        // coordinates are 1-based, so 10;5 means map cell (9, 4).
        child.send("\x1b[<0;72;6M\x1b[<0;72;6m");  // item 2, tile 2
        child.send("\x1b[<0;10;5M\x1b[<0;10;5m");  // painted at map cell (9, 4)
        // Waiting for the painted tile before the signal makes sure that there is a change to
        // keep; otherwise the signal could overtake the input.
        ASSERT_TRUE(child.wait_for([&] { return shows_tile_two(child); })) << signal;
        child.kill_with(signal);
        const int status = child.wait_exit();
        // A normal exit shows that the program handled the signal, since the default action of
        // both signals would end it as signalled.
        ASSERT_TRUE(WIFEXITED(status)) << signal << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::size_t said = child.output.find("krontvix: unsaved changes kept in " + base_ + "/state/krontvix/");
        ASSERT_NE(said, std::string::npos) << signal;
        // The last switch back from the alternate screen must come before the message, or the
        // message would vanish with that screen. If the switch was never sent, rfind() gives npos,
        // the largest value, and the check fails as well.
        EXPECT_GT(said, child.output.rfind("\x1b[?1049l")) << "said once the screen is handed back";
    }
    const std::vector<std::string> kept = copies();
    ASSERT_EQ(kept.size(), 2u);
    for (const std::string& path : kept) {
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(bytes.size(), 170496u);
        // Tiles are stored a byte each in rows of 60, so cell (9, 4) of the first level is byte 4
        // * 60 + 9 = 249.
        EXPECT_EQ(bytes[4 * 60 + 9], 2) << path;
    }

    // The listing, newest first, one copy a line with its time and size.
    FILE* list = popen((std::string(PROGRAM) + " --recover --list").c_str(), "r");
    ASSERT_NE(list, nullptr);
    std::string listed;
    char buffer[512];
    // fgets() hands over at most 511 characters at a time; a longer line arrives in pieces that
    // are joined here, so the newline count still equals the number of lines.
    while (std::fgets(buffer, sizeof buffer, list) != nullptr) {
        listed += buffer;
    }
    EXPECT_EQ(pclose(list), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
    EXPECT_NE(listed.find("  170496  " + base_ + "/state/krontvix/"), std::string::npos) << listed;

    // The newest copy opens as unsaved changes of the file it came from,
    // from any directory: F2 asks about that file and writes it.
    ASSERT_EQ(chdir(base_.c_str()), 0);
    PtyChild again({PROGRAM, "--terminal", "--recover"});
    EXPECT_TRUE(again.wait_for([&] { return shows_tile_two(again); })) << "the copy is open";
    again.send("\x1bOQ\r");  // F2, Enter on the file's name
    ASSERT_TRUE(again.wait_for([&] { return again.screen.contains("Owerwrite?"); }));
    again.send("y");
    ASSERT_TRUE(again.wait_for([&] { return again.screen.contains("Level"); }));
    // Lets the output go quiet before Escape is sent, so that the key does not run into the redraw
    // after the save.
    again.settle();
    again.send("\x1b");
    ASSERT_TRUE(WIFEXITED(again.wait_exit()));
    EXPECT_EQ(again.output.find("unsaved changes"), std::string::npos) << "saved, nothing kept";
    EXPECT_EQ(copies().size(), 2u) << "the copies stay as they were";
    std::ifstream in(work_ + "/LEVELS.DAT", std::ios::binary);
    const Bytes saved(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(saved.size(), 170496u);
    EXPECT_EQ(saved[4 * 60 + 9], 2) << "the original file has the work";
    // The program was started in base_, so a save that used the bare file name would have left a
    // file here.
    EXPECT_EQ(std::filesystem::exists(base_ + "/LEVELS.DAT"), false) << "nothing written where it started";
}

// Byte offset of map cell (9, 4) in the first level: 249.
constexpr std::size_t PAINTED = 4 * 60 + 9;

// Adds to the fixture the steps that several tests share: painting the tile, waiting for the
// working copy, and finding files by the end of their name.
class UnsavedWork : public RecoveryInTheTerminal {
protected:
    std::string state() const { return base_ + "/state/krontvix"; }
    // Files below a folder of the state directory whose names end so.
    std::vector<std::string> files(const std::string& folder, const std::string& ending) const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            // Hidden files are skipped. An empty ending matches every other name, which is how a
            // test can ask whether a folder holds any visible file at all. The comparison is
            // case-sensitive, so ".dat" does not find LEVELS.DAT.
            if (e.is_regular_file() && name[0] != '.' && name.size() >= ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
                found.push_back(e.path().string());
            }
        }
        return found;
    }
    std::vector<std::string> recovery_copies() const { return files(state(), "LEVELS.DAT"); }
    // A file that cannot be opened gives an empty vector, so index the result only for a file
    // known to exist and be long enough.
    static Bytes read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The editor started, tile 2 painted at map cell (9, 4).
    static void paint(PtyChild& child) {
        // A failed ASSERT leaves only this helper, not the test that called it. The macro also
        // requires the function to return void.
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Level"); }));
        child.send("\x1b[<0;72;6M\x1b[<0;72;6m");
        child.send("\x1b[<0;10;5M\x1b[<0;10;5m");
        ASSERT_TRUE(child.wait_for([&] { return shows_tile_two(child); }));
    }
    // Until the working copy is on the disk: within 7 s of the change.
    bool working_copy_written() const {
        // Polls 70 times at 100 ms, which makes the 7 s, and returns as soon as a file is there.
        for (int i = 0; i < 70; ++i) {
            if (!files(state() + "/working", ".dat").empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    static int run_shell(const std::string& command) {
        const int status = std::system(command.c_str());
        // The shell passes on the exit status of the command. A shell that did not exit normally
        // gives -1, which no real exit status can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(UnsavedWork, AKillOrACrashAfterAChangeLosesNothing) {
    for (const int signal : {SIGKILL, SIGSEGV}) {
        {
            PtyChild child({PROGRAM, "--terminal"});
            paint(child);
            // SIGKILL cannot be caught, so nothing can be written once it is sent; the working
            // copy must already be on the disk.
            ASSERT_TRUE(working_copy_written()) << signal;
            child.kill_with(signal);
            const int status = child.wait_exit();
            ASSERT_TRUE(WIFSIGNALED(status)) << signal << ": " << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            // Only SIGSEGV can be handled, so only there can the program restore the terminal
            // before it dies of the same signal.
            if (signal == SIGSEGV) {
                EXPECT_NE(child.output.rfind("\x1b[?1049l"), std::string::npos) << "the terminal given back";
            }
        }
        PtyChild next({PROGRAM, "--terminal"});
        ASSERT_TRUE(next.wait_for([&] { return next.screen.contains("Unsaved changes of "); })) << signal;
        EXPECT_TRUE(next.screen.contains(". Recover?"));
        next.send("y");
        ASSERT_TRUE(next.wait_for([&] { return shows_tile_two(next); })) << signal;
        next.send("\x1bOQ\r");  // F2, Enter on the file's name
        ASSERT_TRUE(next.wait_for([&] { return next.screen.contains("Owerwrite?"); }));
        next.send("y");
        next.settle();
        next.send("\x1b");
        const int status = next.wait_exit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(next.output.find("unsaved changes"), std::string::npos) << "saved, nothing kept";
        EXPECT_EQ(read(work_ + "/LEVELS.DAT")[PAINTED], 2) << signal;
        // The empty ending asks for any visible file, so neither a copy nor its record may remain
        // after the save.
        EXPECT_TRUE(files(state() + "/working", "").empty()) << "nothing left in working/";
        // Puts the zeros back, so that in the second round tile 2 can only come from the recovered
        // copy and not from the first round's save.
        std::ofstream(work_ + "/LEVELS.DAT", std::ios::binary) << std::string(170496, '\0');
    }
}

TEST_F(UnsavedWork, ARealtimeSignalEndsTheProgramItsOwnWay) {
    PtyChild child({PROGRAM, "--terminal"});
    paint(child);
    // The default action of a realtime signal is to end the process, so the normal exit checked
    // below needs a handler for it.
    child.kill_with(SIGRTMIN + 3);
    const int status = child.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(child.output.rfind("\x1b[?1049l"), std::string::npos) << "the terminal given back";
    EXPECT_NE(child.output.find("krontvix: unsaved changes kept in " + state()), std::string::npos);
    ASSERT_EQ(recovery_copies().size(), 1u);
    EXPECT_EQ(read(recovery_copies()[0])[PAINTED], 2);
}

// A closed terminal: the kernel's hang-up, and two more 0.5 ms apart.
TEST_F(UnsavedWork, HangUpsOfAClosedTerminalKeepTheCopy) {
    PtyChild child({PROGRAM, "--terminal"});
    paint(child);
    // Closing the master side makes the kernel send the first hang-up. No output can be collected
    // from here on, so the test looks at the exit and the copy, not at the message.
    child.close_master();
    child.kill_with(SIGHUP);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    child.kill_with(SIGHUP);
    int status = -1;
    // waitpid() returns 0 while the child still runs, so this waits up to about 3 s. If time runs
    // out, status is still -1, which does not count as a normal exit, and the assertion below
    // fails.
    for (int i = 0; i < 300 && waitpid(child.pid(), &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(recovery_copies().size(), 1u);
    EXPECT_EQ(read(recovery_copies()[0])[PAINTED], 2);
}

TEST_F(UnsavedWork, ASecondEditorOnTheFileIsToldAndGoesOn) {
    PtyChild first({PROGRAM, "--terminal"});
    ASSERT_TRUE(first.wait_for([&] { return first.screen.contains("Level"); }));
    // The screen comes first; the record that tells the others follows it.
    ASSERT_TRUE(first.wait_for([&] { return !files(state() + "/working", ".rec").empty(); }));
    PtyChild second({PROGRAM, "--terminal", "LEVELS.DAT"});
    ASSERT_TRUE(second.wait_for([&] { return second.screen.contains("The file is open in another editor."); }));
    second.send("\r");
    // The box must be gone before painting, so that the clicks reach the map and not the box.
    ASSERT_TRUE(second.wait_for([&] { return !second.screen.contains("another editor"); }));
    paint(second);
    second.send("\x1b");
    second.wait_exit();
    first.send("\x1b");
    first.wait_exit();
}

TEST_F(UnsavedWork, OutputThatCannotBeWrittenIsAFailure) {
    // Every write to /dev/full fails for lack of space. With buffered output the failure may show
    // only at the flush, so the exit status has to take that into account.
    EXPECT_EQ(run_shell(std::string(PROGRAM) + " --help > /dev/full"), 2);
    EXPECT_EQ(run_shell(std::string(PROGRAM) + " --version > /dev/full"), 2);
    // No copy has been made in this test, so the check relies on an empty list still being printed
    // as JSON.
    EXPECT_EQ(run_shell(std::string(PROGRAM) + " --recover --list --json > /dev/full"), 2);
    // The counterpart: the same option with a working output succeeds, so the 2 above comes from
    // the failed write.
    EXPECT_EQ(run_shell(std::string(PROGRAM) + " --help > /dev/null"), 0);
}

// --recover --list and --list --recover: time, size, path and origin, the
// newest first; --json the same as JSON.
TEST_F(UnsavedWork, TheCopiesAreListedWithTheFileTheyCameFrom) {
    {
        PtyChild child({PROGRAM, "--terminal"});
        paint(child);
        // Escape leaves with the change unsaved, and the single copy expected below comes from
        // that.
        child.send("\x1b");
        child.wait_exit();
    }
    ASSERT_EQ(recovery_copies().size(), 1u);
    // A command that cannot be started gives an empty string, which then fails the searches in its
    // output; the exit status is not looked at.
    const auto output = [](const std::string& command) {
        std::string text;
        FILE* out = popen(command.c_str(), "r");
        char buffer[512];
        while (out != nullptr && std::fgets(buffer, sizeof buffer, out) != nullptr) {
            text += buffer;
        }
        if (out != nullptr) {
            pclose(out);
        }
        return text;
    };
    const std::string listed = output(std::string(PROGRAM) + " --recover --list");
    EXPECT_NE(listed.find("  170496  " + recovery_copies()[0] + "  (from " + work_ + "/LEVELS.DAT)\n"),
              std::string::npos)
        << listed;
    // The whole text is compared, times included, so the order of the two options must make no
    // difference at all.
    EXPECT_EQ(output(std::string(PROGRAM) + " --list --recover"), listed);
    const std::string json = output(std::string(PROGRAM) + " --recover --list --json");
    EXPECT_NE(json.find("\"size\": 170496, \"origin\": \"" + work_ + "/LEVELS.DAT\", \"path\": \"" +
                        recovery_copies()[0] + "\"}"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.front(), '[');

    // A file whose path is no UTF-8: its byte as the character of its value.
    const std::string odd = base_ + "/w\xff";
    std::filesystem::create_directory(odd);
    // The program is started inside the odd directory and takes its files from there. The levels
    // file copied is still all zeros, because the earlier change was never saved.
    std::filesystem::copy_file(work_ + "/KRONTVIX.FNT", odd + "/KRONTVIX.FNT");
    std::filesystem::copy_file(work_ + "/LEVELS.DAT", odd + "/LEVELS.DAT");
    ASSERT_EQ(chdir(odd.c_str()), 0);
    {
        PtyChild child({PROGRAM, "--terminal"});
        paint(child);
        child.send("\x1b");
        child.wait_exit();
    }
    ASSERT_EQ(chdir(work_.c_str()), 0);
    const std::string odd_json = output(std::string(PROGRAM) + " --recover --list --json");
    EXPECT_NE(odd_json.find("\"origin\": \"" + base_ + "/w\\u00ff/LEVELS.DAT\""), std::string::npos) << odd_json;
}

}  // namespace

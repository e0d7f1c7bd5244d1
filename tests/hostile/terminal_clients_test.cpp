// The real program in a terminal as the terminals people use drive it: a
// terminal larger than the screen, Escape with the next key right behind
// it, and a button held down on the menu bar.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"
#include "terminal_test_support.h"

namespace {

using terminal_test::PtyChild;

const char* const PROGRAM = KRONTVIX_PROGRAM;

using namespace terminal_test::sent;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The left button pressed or let go at a 1-based cell.
std::string left(bool press, int col, int row) {
    return terminal_test::mouse_report(press ? terminal_test::LEFT_PRESS : terminal_test::LEFT_RELEASE, col, row);
}

class TerminalClients : public ::testing::Test {
protected:
    // Starts the program in a directory without a levels file and puts its
    // "Can't read the file" box away: the editing screen shows.
    void start(PtyChild& child) {
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Can't read the file"); }));
        child.send(ENTER);
        ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("F4 Edit"); }));
        child.settle(150);
    }

    // The screen's rows without the clock, which turns meanwhile.
    static std::string without_clock(const PtyChild& child, int rows) {
        std::string text;
        for (int row = 1; row <= rows; ++row) {
            std::string line = child.screen.row_text(row);
            if (row == 25 && line.size() > 70) {
                line.resize(70);
            }
            text += line + "\n";
        }
        return text;
    }

    test::ScratchDir scratch_{test::ScratchDir::ENTER, "", "c"};
};

// At 200 x 60 the screen sits top left on black; clicks beyond it (below
// the Edit menu's and "ESC Exit"'s columns) are nobody's.
TEST_F(TerminalClients, ALargerTerminalIsBlackBeyondTheScreenAndItsClicksAreDropped) {
    PtyChild child({PROGRAM, "--terminal"}, 60, 200, "xterm-256color");
    start(child);
    const int black = terminal_test::palette_of_vga(0);
    for (const auto& [col, row] : {std::pair{81, 1}, std::pair{200, 25}, std::pair{30, 40}, std::pair{200, 60}}) {
        EXPECT_EQ(child.screen.cell(col, row).bg, black) << col << "," << row;
    }
    const std::string before = without_clock(child, 60);
    child.send(left(true, 30, 40) + left(false, 30, 40));  // under "F4 Edit"
    child.send(left(true, 50, 45) + left(false, 50, 45));  // under "ESC Exit"
    child.send(left(true, 120, 10) + left(false, 120, 10));
    child.settle(300);
    EXPECT_EQ(without_clock(child, 60), before);
    EXPECT_EQ(child.wait_exit(200), -1) << "a click beyond the screen ended the program";

    // A click on the screen still acts: the Edit menu opens.
    child.send(left(true, 31, 25) + left(false, 31, 25));
    EXPECT_TRUE(child.wait_for([&] { return without_clock(child, 25) != before; }));
    child.send(std::string(ESCAPE));
    child.settle(200);
    child.send(std::string(ESCAPE));
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Escape closes the help page and F2, typed 10 ms after it, opens the save
// box: a key within the lone Escape's quiet time is not swallowed.
TEST_F(TerminalClients, EscapeThenF2TenMillisecondsLater) {
    PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
    start(child);
    child.send(F1);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Krontvix help"); }));
    child.settle(150);
    child.send(ESCAPE);
    sleep_ms(10);
    child.send(F2);
    EXPECT_TRUE(child.wait_for([&] {
        return !child.screen.contains("Krontvix help") && child.screen.contains("Cancel");
    })) << child.screen.row_text(1);
}

// A press on "F4 Edit" without a release shows the item highlighted at
// once, whenever in the clock's second it comes.
TEST_F(TerminalClients, AHeldPressOnTheMenuBarShowsItsHighlightAtOnce) {
    PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
    start(child);
    const int idle_bg = child.screen.cell(31, 25).bg;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("press " + std::to_string(k));
        const long long sent = terminal_test::monotonic_ms();
        child.send(left(true, 31, 25));
        ASSERT_TRUE(child.wait_for([&] { return child.screen.cell(31, 25).bg != idle_bg; }, 1500));
        EXPECT_LT(terminal_test::monotonic_ms() - sent, 100);
        child.send(left(false, 5, 5));  // let go over the map: nothing chosen
        child.settle(150);
        child.send(ESCAPE);
        ASSERT_TRUE(child.wait_for([&] { return child.screen.cell(31, 25).bg == idle_bg; }));
        sleep_ms(150 + 280 * k);  // another moment of the clock's second
    }
}

// The CPU time a process has used, in clock ticks (user and system).
long long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoll(field);
        } else if (i == 15) {
            stime = std::stoll(field);
        }
    }
    return utime + stime;
}

// An editor waiting for input sleeps: over two seconds it uses next to no
// CPU, on the editing screen and with a menu open.
TEST_F(TerminalClients, AnIdleEditorSleeps) {
    PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
    start(child);
    for (const char* screen : {"editing", "menu"}) {
        SCOPED_TRACE(screen);
        if (std::string(screen) == "menu") {
            child.send(left(true, 31, 25) + left(false, 31, 25));
            child.settle(200);
        }
        const long long before = cpu_ticks(child.pid());
        ASSERT_GE(before, 0);
        child.settle(2000, 2500);
        const long long used = cpu_ticks(child.pid()) - before;
        EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks over two seconds idle";
    }
}

}  // namespace

// The whole backend in a pseudo-terminal: the demo program runs on it, a
// terminal emulator shows what it sends, and the test types and clicks.

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc_keyboard.h"
#include "scenes.h"
#include "terminal_test_support.h"

namespace {

using terminal_test::PtyChild;
using terminal_test::ReportFile;

const std::string DEMO = KRONTVIX_TERMINAL_DEMO;
const std::string SHELL_TEXT = "user@host:~$ krontvix";

// The emulator starts with a shell's line on its normal screen, so that
// the test can see that screen come back.
void type_shell_line(PtyChild& child) { child.screen.feed(SHELL_TEXT + "\r\n"); }

bool handed_back(const PtyChild& child, bool has_alt_screen = true) {
    return !child.screen.alt_screen && child.screen.mouse_mode == 0 && child.screen.cursor_visible &&
           (!has_alt_screen || child.screen.row_text(1) == SHELL_TEXT);
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits until the report holds `count` lines starting with `word`.
bool wait_records(PtyChild& child, const ReportFile& report, const std::string& word, std::size_t count) {
    return child.wait_for([&] { return report.records(word).size() >= count; });
}

// Whether any SGR sequence in the output picks a colour of the terminal's
// palette (30-37, 40-47, 90-97) rather than an RGB value (38;2 and 48;2).
bool sends_palette_colours(const std::string& out) {
    for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
        const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || out[end] != 'm') {
            continue;
        }
        std::vector<int> p;
        std::size_t i = at + 2;
        while (i < end) {
            const std::size_t semi = std::min(out.find(';', i), end);
            p.push_back(semi > i ? std::stoi(out.substr(i, semi - i)) : 0);
            i = semi + 1;
        }
        for (std::size_t k = 0; k < p.size(); ++k) {
            if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size() && p[k + 1] == 2) {
                k += 4;
            } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 40 && p[k] <= 47) || (p[k] >= 90 && p[k] <= 97)) {
                return true;
            }
        }
    }
    return false;
}

TEST(TerminalPty, ScreensShowCellByCellAndTheTerminalIsHandedBack) {
    struct Terminal {
        const char* term;
        bool alt_screen;
        bool bright_by_bold;
    };
    for (const Terminal& t : {Terminal{"xterm-256color", true, false}, Terminal{"tmux-256color", true, false},
                              Terminal{"screen", true, false}, Terminal{"linux", false, true}}) {
        SCOPED_TRACE(t.term);
        ReportFile report;
        PtyChild child({DEMO, "--scenes", "--report", report.path()}, 25, 80, t.term);
        type_shell_line(child);
        for (int k = 0; k < scenes::STEP_COUNT + 2; ++k) {
            if (k > 0) {
                child.send("n");
            }
            ASSERT_TRUE(wait_records(child, report, "scene", static_cast<std::size_t>(k + 1)));
            const scenes::Scene s = scenes::scene(k);
            std::string why;
            child.wait_for([&] {
                why = child.screen.mismatch(s, t.bright_by_bold);
                if (t.bright_by_bold && why.rfind("cursor shape", 0) == 0) {
                    why.clear();  // the emulator knows no Linux console cursor shapes
                }
                return why.empty();
            });
            ASSERT_EQ(why, "") << "scene " << k;
        }
        EXPECT_EQ(child.screen.alt_screen, t.alt_screen);
        EXPECT_EQ(child.screen.mouse_mode, 2);  // drags reported
        child.send("\x1b");
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(handed_back(child, t.alt_screen));
    }
}

TEST(TerminalPty, AWordWrittenAtOnceArrivesKeyByKey) {
    ReportFile report;
    PtyChild child({DEMO, "--report", report.path()});
    child.settle();
    child.send("levels.dat");
    ASSERT_TRUE(wait_records(child, report, "key", 10));
    child.settle(50);
    EXPECT_TRUE(report.records("dropped").empty());
    const auto keys = report.records("key");
    ASSERT_EQ(keys.size(), 10u);
    const std::string word = "levels.dat";
    std::vector<long long> gaps;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i][0], static_cast<unsigned char>(word[i]));
        if (i > 0) {
            gaps.push_back(keys[i][3] - keys[i - 1][3]);
        }
    }
    // Keys are handed over a few milliseconds apart; a busy machine may read
    // one late and the next at once, so the typical gap is what is checked.
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 3) << "the keys came together, not one after another";
    EXPECT_LT(keys.back()[3] - keys.front()[3], 500);
}

TEST(TerminalPty, EscapeComesAfterQuietAndASplitSequenceIsNoEscape) {
    ReportFile report;
    PtyChild child({DEMO, "--report", report.path()});
    child.settle();
    child.send("\x1b");
    sleep_ms(40);
    child.send("[1;2A");  // Shift+Up in two reads
    ASSERT_TRUE(wait_records(child, report, "key", 1));
    const auto keys = report.records("key");
    EXPECT_EQ(keys[0][0], 0);
    EXPECT_EQ(keys[0][1], platform::SCAN_UP);
    EXPECT_EQ(keys[0][2], 2);  // left Shift

    const long long sent = terminal_test::monotonic_ms();
    child.send("\x1b");
    ASSERT_TRUE(wait_records(child, report, "key", 2));
    const auto escape = report.records("key")[1];
    EXPECT_EQ(escape[0], 27);
    EXPECT_GE(escape[3] - sent, 100);
    EXPECT_LT(escape[3] - sent, 400);
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A terminal that speaks the progressive keyboard protocol answers the
// query: its disambiguate mode goes on, Escape acts at once, and the mode
// is popped again on the way out; it is sent no modifyOtherKeys.  One that
// does not answer gets modifyOtherKeys once its device attributes come.
TEST(TerminalPty, EscapeAtOnceWhereTheTerminalSpeaksTheKeyboardProtocol) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answers" : "silent");
        ReportFile report;
        PtyChild child({DEMO, "--report", report.path()});
        ASSERT_TRUE(child.wait_for([&] { return child.output.find("\x1b[?u\x1b[c") != std::string::npos; }));
        child.settle();
        if (answers) {
            child.send("\x1b[?0u\x1b[?62;22c");
            ASSERT_TRUE(child.wait_for([&] { return child.output.find("\x1b[>1u") != std::string::npos; }));
        } else {
            EXPECT_EQ(child.output.find("\x1b[>4;1m"), std::string::npos) << "modifyOtherKeys before the answer";
            child.send("\x1b[?62;22c");
            ASSERT_TRUE(child.wait_for([&] { return child.output.find("\x1b[>4;1m") != std::string::npos; }));
        }
        const long long sent = terminal_test::monotonic_ms();
        child.send(answers ? "\x1b[27u" : "\x1b");
        ASSERT_TRUE(wait_records(child, report, "key", 1));
        const auto escape = report.records("key")[0];
        EXPECT_EQ(escape[0], 27);
        EXPECT_EQ(escape[1], 0x01);
        if (answers) {
            EXPECT_LT(escape[3] - sent, 60) << "no quiet time for the protocol's Escape";
        } else {
            EXPECT_GE(escape[3] - sent, 100);
        }
        const int status = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::size_t on = child.output.find("\x1b[>1u");
        const std::size_t off = child.output.find("\x1b[<u");
        if (answers) {
            EXPECT_NE(off, std::string::npos);
            EXPECT_GT(off, on);
            EXPECT_EQ(child.output.find("\x1b[>4"), std::string::npos) << "modifyOtherKeys sent to the protocol";
        } else {
            EXPECT_EQ(on, std::string::npos);
            EXPECT_EQ(off, std::string::npos);
            EXPECT_GT(child.output.find("\x1b[>4m"), child.output.find("\x1b[>4;1m")) << "modifyOtherKeys not undone";
        }
    }
}

// The 16 colours go as the VGA's RGB values where 24-bit colour is known
// to work or is asked for, and as the terminal's palette elsewhere; the
// emulator reads each cell's colour back.
TEST(TerminalPty, ColoursAsVgaRgbOrAsThePalette) {
    struct Way {
        const char* name;
        const char* term;
        std::vector<std::string> environment;
        bool vga;
    };
    const Way ways[] = {
        {"nothing said", "xterm-256color", {}, false},
        {"COLORTERM=truecolor", "xterm-256color", {"COLORTERM=truecolor"}, true},
        {"COLORTERM=24bit", "tmux-256color", {"COLORTERM=24bit", "TMUX=/tmp/tmux-0/default,1,0"}, true},
        {"chosen by hand: 16", "xterm-256color", {"COLORTERM=truecolor", "KRONTVIX_COLORS=16"}, false},
        {"chosen by hand: vga", "xterm-256color", {"KRONTVIX_COLORS=vga"}, true},
        {"GNU screen inherits COLORTERM", "screen", {"COLORTERM=truecolor", "STY=1.pts-0.host"}, false},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        ReportFile report;
        PtyChild child({DEMO, "--scenes", "--report", report.path()}, 25, 80, w.term, false, w.environment);
        const scenes::Scene s = scenes::scene(0);
        std::string why;
        EXPECT_TRUE(child.wait_for([&] {
            why = child.screen.mismatch(s, false, w.vga);
            return why.empty();
        })) << why;
        EXPECT_EQ(sends_palette_colours(child.output), !w.vga);
        child.send("\x1b");
        EXPECT_EQ(child.wait_exit(), 0);
    }
}

TEST(TerminalPty, MouseReportsAreQueuedNotSampled) {
    ReportFile report;
    PtyChild child({DEMO, "--report", report.path()});
    child.settle();
    // A click whose press and release come in one read, then a drag.
    child.send("\x1b[<0;10;5M\x1b[<0;10;5m");
    child.send("\x1b[<2;20;8M\x1b[<34;21;8M\x1b[<34;22;9M\x1b[<34;23;9M\x1b[<2;23;9m");
    ASSERT_TRUE(wait_records(child, report, "mouse", 7));
    auto reports = report.records("mouse");
    // The position before any report shows first when a poll came back
    // before the input arrived.
    if (!reports.empty() && reports[0][0] == 0 && reports[0][1] == 0 && reports[0][2] == 0) {
        reports.erase(reports.begin());
    }
    struct Seen {
        int col;
        int row;
        int buttons;
    };
    const std::vector<Seen> expected = {{10, 5, 1}, {10, 5, 0}, {20, 8, 2}, {21, 8, 2},
                                        {22, 9, 2}, {23, 9, 2}, {23, 9, 0}};
    ASSERT_GE(reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& r = reports[i];
        EXPECT_EQ(r[0], (expected[i].col - 1) * 8) << "report " << i;
        EXPECT_EQ(r[1], (expected[i].row - 1) * 8) << "report " << i;
        EXPECT_EQ(r[2], expected[i].buttons) << "report " << i;
    }
}

TEST(TerminalPty, SignalsAndCrashesHandTheTerminalBack) {
    enum class Ends { NORMALLY, BY_THE_SIGNAL, NOT };
    struct Way {
        int signal;
        bool by_key;  // the demo raises it itself (a crash in the logic)
        Ends ends;
    };
    const Way ways[] = {
        {SIGTERM, false, Ends::NORMALLY}, {SIGHUP, false, Ends::NORMALLY},      {SIGINT, false, Ends::NORMALLY},
        {SIGQUIT, false, Ends::NORMALLY}, {SIGXCPU, false, Ends::NORMALLY},     {SIGPROF, false, Ends::NORMALLY},
        {SIGSEGV, true, Ends::BY_THE_SIGNAL}, {SIGSYS, false, Ends::BY_THE_SIGNAL},
        // Signals that mean nothing here leave the program running.
        {SIGPIPE, false, Ends::NOT},      {SIGUSR1, false, Ends::NOT},          {SIGALRM, false, Ends::NOT},
        {SIGXFSZ, false, Ends::NOT},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(strsignal(w.signal));
        ReportFile report;
        PtyChild child({DEMO, "--report", report.path()});
        type_shell_line(child);
        ASSERT_TRUE(child.wait_for([&] { return child.screen.alt_screen && child.screen.contains("Escape ends"); }));
        if (w.by_key) {
            child.send("x");
        } else {
            child.kill_with(w.signal);
        }
        if (w.ends == Ends::NOT) {
            sleep_ms(100);
            EXPECT_TRUE(child.screen.alt_screen);
            child.send("\x1b");
        }
        const int status = child.wait_exit();
        if (w.ends == Ends::BY_THE_SIGNAL) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), w.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_TRUE(handed_back(child)) << "alt " << child.screen.alt_screen << " mouse " << child.screen.mouse_mode
                                        << " row 1: " << child.screen.row_text(1);
    }
}

// A job-control stop gives the shell its terminal back in cooked mode;
// continuing takes it again and redraws the whole screen.
TEST(TerminalPty, StopHandsTheTerminalBackAndContinueTakesItAgain) {
    PtyChild child({DEMO, "--scenes"}, 25, 80, "xterm-256color", true);
    type_shell_line(child);
    const scenes::Scene s = scenes::scene(0);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.alt_screen && child.screen.mismatch(s).empty(); }));
    const auto modes = [&] {
        termios t{};
        EXPECT_EQ(tcgetattr(child.master_fd(), &t), 0);
        return t.c_lflag & (ECHO | ICANON | ISIG);
    };
    child.kill_with(SIGTSTP);
    ASSERT_TRUE(child.wait_for([&] { return child.stopped(); }));
    child.settle();
    EXPECT_TRUE(handed_back(child)) << "row 1: " << child.screen.row_text(1);
    EXPECT_EQ(modes(), static_cast<tcflag_t>(ECHO | ICANON | ISIG)) << "the shell gets a cooked terminal";

    child.kill_with(SIGCONT);
    EXPECT_TRUE(child.wait_for([&] {
        return child.screen.alt_screen && child.screen.mouse_mode != 0 && child.screen.mismatch(s).empty();
    })) << child.screen.mismatch(s);
    EXPECT_EQ(modes(), 0u) << "raw again";
    child.send("\x1b");
    const int status = child.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(handed_back(child));
}

TEST(TerminalPty, StderrWaitsUntilTheScreenIsBack) {
    PtyChild child({DEMO, "--stderr-noise"});
    type_shell_line(child);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Escape ends"); }));
    child.settle();
    EXPECT_EQ(child.output.find("NOISE"), std::string::npos);
    child.send("\x1b");
    child.wait_exit();
    EXPECT_TRUE(handed_back(child));
    EXPECT_TRUE(child.screen.contains("NOISE ON STDERR"));
}

TEST(TerminalPty, ASmallTerminalShowsANoticeActsOnNothingAndAResizeRedrawsAll) {
    ReportFile report;
    PtyChild child({DEMO, "--scenes", "--report", report.path()});
    const scenes::Scene s = scenes::scene(0);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.mismatch(s).empty(); }));
    // The notice fits the width it has, whole.
    child.resize(20, 60);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Krontvix needs at least 80 x 25 (this is 60 x 20)."); }));
    child.resize(20, 14);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.row_text(1).rfind("Needs 80 x 25", 0) == 0; }));
    // Keys typed meanwhile are dropped: the user cannot see what they would do.
    child.send("n");
    child.send("\x1b");
    usleep(300 * 1000);
    child.resize(30, 100);
    EXPECT_TRUE(child.wait_for([&] { return child.screen.mismatch(s).empty(); })) << child.screen.mismatch(s);
    EXPECT_FALSE(child.screen.contains("Needs"));
    EXPECT_TRUE(report.records("key").empty()) << "a key reached the program while the notice showed";
    child.send("n");
    ASSERT_TRUE(wait_records(child, report, "scene", 2));
    const scenes::Scene next = scenes::scene(1);
    EXPECT_TRUE(child.wait_for([&] { return child.screen.mismatch(next).empty(); })) << child.screen.mismatch(next);
}

}  // namespace

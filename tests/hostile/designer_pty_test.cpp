// The designer's mouse tools through a real terminal: the program on a
// pseudo-terminal gets SGR mouse reports as a terminal sends them, and what
// it did is read back from the file it saves.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "terminal_test_support.h"

namespace {

using terminal_test::PtyChild;

const char* const PROGRAM = KRONTVIX_PROGRAM;

// SGR 1006 reports: a press, a motion with the left button held (32), a
// motion with none (35) and a release; columns and rows 1-based.
using terminal_test::left_click;
std::string press(int col, int row) { return terminal_test::mouse_report(terminal_test::LEFT_PRESS, col, row); }
std::string drag(int col, int row) { return terminal_test::mouse_report(terminal_test::LEFT_DRAG, col, row); }
std::string move(int col, int row) { return terminal_test::mouse_report(terminal_test::POINTER_MOVE, col, row); }
std::string release(int col, int row) { return terminal_test::mouse_report(terminal_test::LEFT_RELEASE, col, row); }

class DesignerInTheTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("KRONTVIX.FNT", test::Bytes(4096, 0));
        test::Bytes levels(170496, 0);
        levels[4 * 60 + 4] = 9;  // level 1, cell (4, 4): a port
        levels[5 * 60 + 5] = 4;  // cell (5, 5): an infotron
        dir_.write("LEVELS.DAT", levels);
    }
    // F2, Enter on the name shown, Yes to writing over it, then Escape.
    test::Bytes save_and_leave(PtyChild& child) {
        child.send(terminal_test::sent::F2);
        child.wait_for([&] { return child.screen.contains("Save a file"); });
        child.send(terminal_test::sent::ENTER);
        child.wait_for([&] { return child.screen.contains("Owerwrite?"); });
        child.send("y");
        child.settle(200);
        child.send(terminal_test::sent::ESCAPE);
        const int status = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return dir_.read("LEVELS.DAT");
    }
    static std::uint8_t at(const test::Bytes& file, int x, int y) { return file[static_cast<std::size_t>(y * 60 + x)]; }

    test::ScratchDir dir_{test::ScratchDir::ENTER, "", "d"};
};

TEST_F(DesignerInTheTerminal, AQuickStrokePaintsEveryCellBetweenItsReports) {
    PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Level"); }));
    child.send(left_click(68, 6));  // palette item 1: the player, tile 3
    child.settle();
    // Screen columns 3 to 43 on row 12, reported 10 cells apart.
    std::string stroke = press(3, 12);
    for (int col = 13; col <= 43; col += 10) {
        stroke += drag(col, 12);
    }
    child.send(stroke + release(43, 12));
    child.settle();
    const test::Bytes file = save_and_leave(child);
    ASSERT_EQ(file.size(), 170496u);
    for (int x = 2; x <= 42; ++x) {
        EXPECT_EQ(at(file, x, 11), 3) << "x " << x;
    }
    EXPECT_EQ(at(file, 1, 11), 0);
    EXPECT_EQ(at(file, 43, 11), 0);
}

TEST_F(DesignerInTheTerminal, AMouseBlockIsMarkedFixedCopiedAndPastedAtThePointer) {
    PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains("Level"); }));
    child.send(move(5, 5));  // over cell (4, 4)
    child.settle();
    child.send("\x02");  // Ctrl+B
    ASSERT_TRUE(child.wait_for([&] { return child.output.find("\x1b[?1003h") != std::string::npos; }))
        << "pointer moves are asked for";
    child.send(move(6, 6) + move(7, 7));
    child.settle();
    child.send(left_click(6, 6));  // the far corner at (5, 5)
    child.settle();
    child.send("\x03");  // Ctrl+C
    child.settle();
    child.send(move(31, 11));  // over cell (30, 10)
    child.settle();
    child.send("\x16");  // Ctrl+V
    child.settle();
    const test::Bytes file = save_and_leave(child);
    ASSERT_EQ(file.size(), 170496u);
    EXPECT_EQ(at(file, 30, 10), 9);
    EXPECT_EQ(at(file, 31, 11), 4);
    EXPECT_EQ(at(file, 31, 10), 0);
    EXPECT_EQ(at(file, 5, 5), 4) << "the click that fixed the block painted nothing";
    EXPECT_NE(child.output.find("\x1b[?1003l"), std::string::npos) << "and are no longer asked for";
}

}  // namespace

// Hostile bytes shown by the real program in a terminal: a level name, a
// help page full of control bytes and bytes of 128 and above, and a
// directory name of them that is shown by its alias.  The terminal must receive glyphs only: every ESC starts a
// sequence of the backend's own, no other control byte and no C1 control
// (raw or UTF-8 encoded) is sent, and a terminal emulator shows each byte
// as its code page 437 glyph in its colours.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/scratch_dir.h"
#include "platform/platform.h"
#include "terminal_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::CP437_TO_UNICODE;
using terminal_test::PtyChild;

const char* const PROGRAM = KRONTVIX_PROGRAM;

// 23 bytes, no zero (it would end the name) and no blank glyph, so that
// every byte shows.
const std::string HOSTILE_NAME =
    std::string("\x1b[2J\x07\x0a\x0d\x08\x9b" "31m\x90\x1b]0;x\x07\x7f\x85\xc2\x9b\x01\xe9", 23);
// A directory name of the same kind (no slash, no zero).
const std::string HOSTILE_DIR = "\x1b[H\x07\x9b\x0a\xc2\x85\xfe\x1b";

std::string glyphs_of(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        platform::append_glyph(out, static_cast<std::uint8_t>(c));
    }
    return out;
}

// Empty when the output holds nothing but glyphs and the backend's own
// sequences; else what and where the first offender is.
std::string control_problem(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size()) {
                return "ESC at the very end";
            }
            const auto next = static_cast<unsigned char>(out[i + 1]);
            std::size_t j = i + 2;
            if (next == '[') {  // CSI: parameters, intermediates, one final byte
                while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x30 &&
                       static_cast<unsigned char>(out[j]) <= 0x3F) {
                    ++j;
                }
                while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x20 &&
                       static_cast<unsigned char>(out[j]) <= 0x2F) {
                    ++j;
                }
                if (j >= out.size() || static_cast<unsigned char>(out[j]) < 0x40 ||
                    static_cast<unsigned char>(out[j]) > 0x7E) {
                    return "a CSI without its final byte at " + std::to_string(i);
                }
            } else if (next == '(' || next == ')') {  // character set
                ++j;
            } else if (next < 0x30 || next > 0x7E || next == ']' || next == 'P' || next == 'X' || next == '^' ||
                       next == '_') {
                // Strings (OSC, DCS, ...) are nothing the backend sends.
                return "ESC " + std::to_string(next) + " at " + std::to_string(i);
            }
            i = j - 1;
            continue;
        }
        // The backend's restore begins with CAN, which ends any sequence a
        // signal may have cut short, before it switches the mouse off.
        if (b == 0x18 && out.compare(i + 1, 8, "\x1b[?1006l") == 0) {
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        }
        if (b >= 0x80) {
            std::size_t len = 0;
            char32_t c = 0;
            if (b >= 0xC2 && b <= 0xDF) {
                len = 2;
                c = b & 0x1Fu;
            } else if (b >= 0xE0 && b <= 0xEF) {
                len = 3;
                c = b & 0x0Fu;
            } else if (b >= 0xF0 && b <= 0xF4) {
                len = 4;
                c = b & 0x07u;
            } else {
                return "raw byte " + std::to_string(b) + " at " + std::to_string(i);
            }
            for (std::size_t k = 1; k < len; ++k) {
                if (i + k >= out.size() || (static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) {
                    return "broken UTF-8 at " + std::to_string(i);
                }
                c = (c << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3Fu);
            }
            if (c >= 0x80 && c <= 0x9F) {
                return "a C1 control in UTF-8 at " + std::to_string(i);
            }
            i += len - 1;
        }
    }
    return {};
}

class HostileBytesInTheTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = scratch_.path() + "/" + HOSTILE_DIR;
        ASSERT_EQ(mkdir(work_.c_str(), 0755), 0);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous_ = cwd;
        write("KRONTVIX.FNT", Bytes(4096, 0));
        Bytes levels(170496, 0);
        std::memcpy(levels.data() + 1446, HOSTILE_NAME.data(), HOSTILE_NAME.size());
        write("LEVELS.DAT", levels);
        for (std::size_t i = 0; i < page_.size(); i += 2) {
            page_[i] = static_cast<std::uint8_t>(i / 2);                  // every code, eight times over
            page_[i + 1] = static_cast<std::uint8_t>(0x10 + (i / 2) % 0x6F);  // every background, most foregrounds
        }
        write("KRONTVIX.HLP", page_);
        ASSERT_EQ(chdir(work_.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
    }

    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Where the emulator's cells of the shown part of the help page differ
    // from the page's glyphs and colours; empty when none does.
    std::string page_mismatch(const terminal_test::Emulator& screen) const {
        for (std::size_t cell = 0; cell < 1810; ++cell) {
            const std::uint8_t ch = page_[cell * 2];
            const std::uint8_t attr = page_[cell * 2 + 1];
            const int col = static_cast<int>(cell % 80) + 1;
            const int row = static_cast<int>(cell / 80) + 1;
            const terminal_test::Cell got = screen.cell(col, row);
            const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
            const bool glyph_ok =
                blank ? (got.ch == 0 || got.ch == U' ' || got.ch == 0xA0) : got.ch == CP437_TO_UNICODE[ch];
            const bool colour_ok = got.bg == terminal_test::palette_of_vga((attr >> 4) & 7) &&
                                   (blank || got.fg == terminal_test::palette_of_vga(attr & 15));
            if (!glyph_ok || !colour_ok) {
                return "cell " + std::to_string(col) + "," + std::to_string(row) + " code " + std::to_string(ch);
            }
        }
        return {};
    }

    test::ScratchDir scratch_{test::ScratchDir::STAY, "", "g"};
    std::string work_;
    std::string previous_;
    Bytes page_ = Bytes(4000);
};

TEST_F(HostileBytesInTheTerminal, OnlyGlyphsReachTheTerminal) {
    PtyChild child({PROGRAM, "--terminal"}, 25, 80, "xterm-256color");
    const std::string name = glyphs_of(HOSTILE_NAME);
    ASSERT_TRUE(child.wait_for([&] { return child.screen.contains(name); }))
        << "the level name is not shown as its glyphs";

    child.send(terminal_test::sent::F1);
    std::string why = "nothing shown";
    EXPECT_TRUE(child.wait_for([&] {
        why = page_mismatch(child.screen);
        return why.empty();
    })) << "the help page: " << why;
    child.send(terminal_test::sent::ESCAPE);  // closes the help
    child.settle(300);

    child.send(terminal_test::sent::F2);  // the save dialog shows the directory by its alias
    char dos_path[4096] = {};
    ASSERT_TRUE(platform::current_directory(0, dos_path, sizeof dos_path));
    const std::string line = std::string("C:\\") + dos_path;
    ASSERT_EQ(line.substr(line.size() - 4), "\\H~1");
    EXPECT_TRUE(child.wait_for([&] { return child.screen.contains(line); }))
        << "the directory is not shown by its alias: " << child.screen.row_text(17);
    child.send(terminal_test::sent::ESCAPE);
    child.settle(300);
    EXPECT_TRUE(child.screen.contains(name)) << "the level name survives the redraws";
    child.send(terminal_test::sent::ESCAPE);
    const int status = child.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string problem = control_problem(child.output);
    EXPECT_EQ(problem, "");
    if (!problem.empty()) {
        const std::size_t at = std::stoul(problem.substr(problem.rfind(' ') + 1));
        std::string near;
        for (std::size_t i = at >= 40 ? at - 40 : 0; i < at + 20 && i < child.output.size(); ++i) {
            const auto b = static_cast<unsigned char>(child.output[i]);
            near += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "<" + std::to_string(b) + ">";
        }
        ADD_FAILURE() << "around it: " << near;
    }
}

}  // namespace

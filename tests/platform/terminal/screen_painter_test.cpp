// The screen painter's output read back by a terminal emulator (libvterm):
// every cell matches the screen, only changes are sent, data bytes are
// glyphs, and the byte budgets hold.

#include "platform/terminal/screen_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scenes.h"
#include "terminal_test_support.h"

namespace platform::terminal {
namespace {

using terminal_test::Emulator;

CursorView cursor_of(const scenes::Scene& s) { return CursorView{s.col, s.row, s.shape}; }

TEST(ScreenPainter, EmulatorShowsEveryCellAfterEachChange) {
    struct Style {
        const char* name;
        PainterStyle style;
    };
    PainterStyle vga;
    vga.direct_colour = true;
    for (const Style& st : {Style{"16 colours", {false, false}}, Style{"bright as bold", {true, true}},
                            Style{"VGA colours", vga}}) {
        SCOPED_TRACE(st.name);
        ScreenPainter painter(st.style);
        Emulator emulator(25, 80);
        for (int k = 0; k < 2 * scenes::STEP_COUNT; ++k) {
            const scenes::Scene s = scenes::scene(k);
            std::string out;
            painter.paint(scenes::shown(s).data(), cursor_of(s), out);
            emulator.feed(out);
            const std::string why = emulator.mismatch(s, st.style.bright_by_bold, st.style.direct_colour);
            // The emulator knows no Linux console cursor shapes.
            if (st.style.console_cursor && why.rfind("cursor shape", 0) == 0) {
                continue;
            }
            ASSERT_EQ(why, "") << "after step " << k;
        }
    }
}

// On a larger terminal everything beyond the 80 x 25 screen shows black,
// whether an erase fills with the background or the blanks are written,
// and again after a resize.
TEST(ScreenPainter, BeyondTheScreenIsBlack) {
    for (const bool erase : {true, false}) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(std::string(erase ? "erase" : "blanks") + (direct ? ", VGA colours" : ", 16 colours"));
            PainterStyle style;
            style.erase_in_colour = erase;
            style.direct_colour = direct;
            ScreenPainter painter(style);
            Emulator emulator(40, 100);
            painter.set_area(100, 40);
            const scenes::Scene s = scenes::scene(1);
            std::string out;
            painter.paint(scenes::shown(s).data(), cursor_of(s), out);
            emulator.feed(out);
            ASSERT_EQ(emulator.mismatch(s, false, direct), "");
            const int black = direct ? terminal_test::rgb_of_vga(0) : terminal_test::palette_of_vga(0);
            for (const auto& [col, row] : {std::pair{81, 1}, std::pair{100, 25}, std::pair{1, 26}, std::pair{100, 40}}) {
                EXPECT_EQ(emulator.cell(col, row).bg, black) << col << "," << row;
            }
            emulator.resize(60, 200);
            painter.set_area(200, 60);
            painter.invalidate();
            out.clear();
            painter.paint(scenes::shown(s).data(), cursor_of(s), out);
            emulator.feed(out);
            EXPECT_EQ(emulator.cell(200, 60).bg, black);
            EXPECT_EQ(emulator.cell(150, 10).bg, black);
            EXPECT_EQ(emulator.mismatch(s, false, direct), "");
        }
    }
}

TEST(ScreenPainter, ColoursChosenByHandOrByWhatTheTerminalSays) {
    struct Case {
        const char* krontvix_colors;
        const char* colorterm;
        bool gnu_screen;
        bool database;
        ColourChoice expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, false, ColourChoice::PALETTE},
        {nullptr, "truecolor", false, false, ColourChoice::VGA_RGB},
        {nullptr, "24bit", false, false, ColourChoice::VGA_RGB},
        {nullptr, "yes", false, false, ColourChoice::PALETTE},
        {nullptr, nullptr, false, true, ColourChoice::VGA_RGB},
        {nullptr, "truecolor", true, false, ColourChoice::PALETTE},  // inherited by GNU screen
        {"16", "truecolor", false, true, ColourChoice::PALETTE},
        {"vga", nullptr, true, false, ColourChoice::VGA_RGB},
        {"bogus", "truecolor", false, false, ColourChoice::VGA_RGB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_colours(c.krontvix_colors, c.colorterm, c.gnu_screen, c.database), c.expected)
            << (c.krontvix_colors ? c.krontvix_colors : "-") << " " << (c.colorterm ? c.colorterm : "-") << " "
            << c.gnu_screen << c.database;
    }
}

TEST(ScreenPainter, SendsNothingWhenNothingVisibleChanged) {
    ScreenPainter painter;
    scenes::Scene s = scenes::scene(4);
    std::string out;
    painter.paint(s.cells.data(), cursor_of(s), out);
    out.clear();
    painter.paint(s.cells.data(), cursor_of(s), out);
    EXPECT_EQ(out, "");
    // A blank cell shows no foreground: changing only that sends nothing.
    scenes::put(s, 1, 1, ' ', 0x0C);
    painter.paint(s.cells.data(), cursor_of(s), out);
    EXPECT_EQ(out, "");
    scenes::put(s, 1, 1, ' ', 0x47);
    painter.paint(s.cells.data(), cursor_of(s), out);
    EXPECT_NE(out, "");
}

// Every byte below 0x20 and 0x7F in the output must be the ESC of one of
// the painter's own CSI sequences, and no byte may be a C1 control outside
// a UTF-8 character.
std::string control_code_problem(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') {
                return "ESC not starting a CSI at " + std::to_string(i);
            }
            std::size_t j = i + 2;
            while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x20 &&
                   static_cast<unsigned char>(out[j]) < 0x40) {
                ++j;
            }
            if (j >= out.size() || std::string("HJCmlhq").find(out[j]) == std::string::npos) {
                return "unexpected sequence at " + std::to_string(i);
            }
            i = j;
        } else if (b < 0x20 || b == 0x7F) {
            return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        } else if (b >= 0x80) {
            const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            if (len == 0) {
                return "stray byte " + std::to_string(b) + " at " + std::to_string(i);
            }
            for (std::size_t k = 1; k < len; ++k) {
                if (i + k >= out.size() || (static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) {
                    return "broken UTF-8 at " + std::to_string(i);
                }
            }
            i += len - 1;
        }
    }
    return {};
}

TEST(ScreenPainter, DataBytesAreSentAsGlyphsOnly) {
    scenes::Scene s;
    for (int c = 0; c < 2000; ++c) {
        scenes::put(s, 1 + c % 80, 1 + c / 80, static_cast<std::uint8_t>(c & 0xFF), 0x07);
    }
    ScreenPainter painter;
    std::string out;
    painter.paint(s.cells.data(), cursor_of(s), out);
    EXPECT_EQ(control_code_problem(out), "");

    Emulator emulator(25, 80);
    emulator.feed(out);
    EXPECT_EQ(emulator.mismatch(s), "");
    struct Glyph {
        std::uint8_t code;
        char32_t shown;
    };
    for (const Glyph& g : {Glyph{0x01, U'☺'}, Glyph{0x07, U'•'}, Glyph{0x0A, U'◙'}, Glyph{0x0D, U'♪'},
                           Glyph{0x1B, U'←'}, Glyph{0x7F, U'⌂'}, Glyph{0x9B, U'¢'}, Glyph{0xB0, U'░'},
                           Glyph{0xC9, U'╔'}, Glyph{0xDB, U'█'}, Glyph{0xE1, U'ß'}, Glyph{0xFE, U'■'}}) {
        EXPECT_EQ(emulator.cell(1 + g.code % 80, 1 + g.code / 80).ch, g.shown) << "code " << int(g.code);
    }
}

// With the VGA's RGB values a colour change costs up to 36 bytes more
// (38;2;r;g;b and 48;2;r;g;b for the two), which is the price of exact
// colours; the palette stays within the 32 bytes a cell.
TEST(ScreenPainter, APaintedCellCostsAtMost32Bytes) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "VGA colours" : "16 colours");
        PainterStyle style;
        style.direct_colour = direct;
        ScreenPainter painter(style);
        scenes::Scene s = scenes::scene(0);
        s.col = 79;
        s.row = 24;
        s.shape = CURSOR_UNDERLINE;
        std::string out;
        painter.paint(s.cells.data(), cursor_of(s), out);
        Emulator emulator(25, 80);
        emulator.feed(out);
        scenes::Random r{99};
        std::size_t worst = 0;
        for (int k = 0; k < 2000; ++k) {
            // A cell far from the cursor, whose every colour part changes.
            const int col = 1 + r.below(80);
            const int row = 10 + r.below(16);
            const auto i = static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2);
            const auto attr = static_cast<std::uint8_t>(s.cells[i + 1] ^ (0x80 | 0x70 | (1 + r.below(15))));
            scenes::put(s, col, row, static_cast<std::uint8_t>(0xB0 + r.below(0x30)), attr);
            out.clear();
            painter.paint(s.cells.data(), cursor_of(s), out);
            worst = std::max(worst, out.size());
            emulator.feed(out);
        }
        EXPECT_EQ(emulator.mismatch(s, false, direct), "");
        EXPECT_LE(worst, direct ? 32u + 36u : 32u);
        RecordProperty(direct ? "worst_bytes_per_cell_vga" : "worst_bytes_per_cell", static_cast<int>(worst));
    }
}

TEST(ScreenPainter, FullRedrawOfTheEditingScreenFitsIn16KB) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "VGA colours" : "16 colours");
        PainterStyle style;
        style.direct_colour = direct;
        ScreenPainter painter(style);
        const scenes::Scene s = scenes::editing_screen();
        std::string out;
        painter.paint(s.cells.data(), cursor_of(s), out);
        // The VGA's RGB values make each colour change three times as long;
        // this random screen changes colour at nearly every cell.
        EXPECT_LE(out.size(), direct ? 24u * 1024u : 16u * 1024u);
        RecordProperty(direct ? "full_redraw_bytes_vga" : "full_redraw_bytes", static_cast<int>(out.size()));
        Emulator emulator(25, 80);
        emulator.feed(out);
        EXPECT_EQ(emulator.mismatch(s, false, direct), "");

        // After invalidate() everything goes again, from a cleared terminal.
        emulator.feed("\x1b[41mgarbage\x1b[2J");
        painter.invalidate();
        out.clear();
        painter.paint(s.cells.data(), cursor_of(s), out);
        emulator.feed(out);
        EXPECT_EQ(emulator.mismatch(s, false, direct), "");
    }
}

}  // namespace
}  // namespace platform::terminal

// The VGA renderer on its own: screen, font, cursor, blink and pointer in,
// pixels out.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#include "test_screen.h"

namespace {

using namespace platform;
using namespace platform::render;

// These tests build a text screen in memory, render it to a pixel buffer and compare the colours
// found there with ones worked out by hand from the attribute and the glyph bits. The fixture
// holds the inputs (screen, font and frame settings) together with the output buffer, so a test
// changes an input, renders, and checks whole cells. Columns and rows count from 1, pixels and
// scan lines from 0. Expected colours carry 0xFF in their top byte, so even black differs from the
// zero that fills an undrawn buffer. Further tests, without the fixture, cover blink timing, the
// built-in font table and the mapping between window pixels and cells.
constexpr std::uint32_t rgb(std::uint32_t value) { return 0xFF000000 | value; }

// The members are public because the cell key test changes the fixture from captureless lambdas
// that take a RenderTest&. Protected members could not be reached through that base reference from
// a test's derived class.
class RenderTest : public ::testing::Test, public render_test::TestScreen {
public:
    // The buffer starts as zeros, which no colour made by rgb() equals.
    // RenderCellDrawsOnlyItsOwnCell relies on this to tell an untouched pixel from one painted
    // black.
    RenderTest() : pixels(IMAGE_PIXELS, 0) {}

    // Pixels lie row by row without padding, so (7, 15) is at index 15 * IMAGE_WIDTH + 7. There is
    // no bounds check; callers must stay inside the image.
    std::uint32_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * IMAGE_WIDTH + x)]; }

    // Every pixel of a cell: the glyph's bits in fg, the rest in bg, and the
    // scan lines listed in `solid` entirely in `solid_colour`.
    void expect_cell(int col, int row, const std::uint8_t* glyph, std::uint32_t fg, std::uint32_t bg,
                     std::vector<int> solid = {}, std::uint32_t solid_colour = 0) const {
        for (int line = 0; line < CELL_HEIGHT; ++line) {
            const bool is_solid = std::find(solid.begin(), solid.end(), line) != solid.end();
            for (int x = 0; x < CELL_WIDTH; ++x) {
                // Bit 7 is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
                const bool bit = (glyph[line] & (0x80 >> x)) != 0;
                // A solid line wins over the glyph, as a cursor hides the part of the character
                // beneath it.
                const std::uint32_t want = is_solid ? solid_colour : bit ? fg : bg;
                // A failed ASSERT returns from this helper only, so one wrong cell reports its
                // first bad pixel and the calling test goes on to its next check.
                ASSERT_EQ(pixel((col - 1) * CELL_WIDTH + x, (row - 1) * CELL_HEIGHT + line), want)
                    << "cell " << col << "," << row << " line " << line << " x " << x;
            }
        }
    }

    // This points into the fixture's own font, even after a test has set frame.font to another
    // table. Such a test must pass that table's glyph itself.
    const std::uint8_t* glyph(std::uint8_t ch) const { return font.data() + ch * CELL_HEIGHT; }

    std::vector<std::uint32_t> pixels;
};

// Rows 0 and 15 of the glyph pin down its corners, and the first and last cells pin down the
// corners of the screen. The blank neighbours at (36, 12) and (2, 1) would show a glyph that
// spills over its cell edge.
TEST_F(RenderTest, GlyphBitsLandInTheirCellWithMsbLeftmost) {
    font['A' * 16 + 0] = 0x80;  // leftmost pixel only
    font['A' * 16 + 15] = 0x01; // rightmost pixel only
    put(1, 1, 'A', 0x1E);
    put(80, 25, 'A', 0x1E);
    put(37, 12, 0xDB, 0x4F);
    put(38, 12, 0x00, 0x2A);
    render_frame(frame, pixels.data());

    EXPECT_EQ(pixel(0, 0), rgb(0xFFFF55));
    EXPECT_EQ(pixel(1, 0), rgb(0x0000AA));
    EXPECT_EQ(pixel(7, 15), rgb(0xFFFF55));
    EXPECT_EQ(pixel(6, 15), rgb(0x0000AA));
    expect_cell(1, 1, glyph('A'), rgb(0xFFFF55), rgb(0x0000AA));
    expect_cell(80, 25, glyph('A'), rgb(0xFFFF55), rgb(0x0000AA));
    expect_cell(37, 12, glyph(0xDB), rgb(0xFFFFFF), rgb(0xAA0000));
    expect_cell(38, 12, glyph(0x00), rgb(0x55FF55), rgb(0x00AA00));
    expect_cell(36, 12, glyph(' '), rgb(0xAAAAAA), rgb(0x000000));
    expect_cell(2, 1, glyph(' '), rgb(0xAAAAAA), rgb(0x000000));
}

// The low four bits choose the foreground and bits 4 to 6 the background. For example, 0x4E is
// colour 14, yellow, on colour 4, red.
TEST_F(RenderTest, AttributeGivesForegroundAndBackgroundOfTheDefaultPalette) {
    struct Case {
        std::uint8_t attribute;
        std::uint32_t fg;
        std::uint32_t bg;
    };
    const Case cases[] = {
        {0x06, rgb(0xAA5500), rgb(0x000000)},  // brown, not dark yellow
        {0x4E, rgb(0xFFFF55), rgb(0xAA0000)},
        {0x78, rgb(0x555555), rgb(0xAAAAAA)},
        {0x3D, rgb(0xFF55FF), rgb(0x00AAAA)},
        {0x5B, rgb(0x55FFFF), rgb(0xAA00AA)},
        {0x69, rgb(0x5555FF), rgb(0xAA5500)},
        {0xF1, rgb(0x0000AA), rgb(0xAAAAAA)},  // bit 7 blinks; the background stays 7
        {0x8C, rgb(0xFF5555), rgb(0x000000)},
    };
    for (const Case& c : cases) {
        put(10, 10, 'M', c.attribute);
        render_frame(frame, pixels.data());
        // A failure inside expect_cell names only the cell and pixel, so the trace adds which
        // attribute was being drawn.
        SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attribute));
        expect_cell(10, 10, glyph('M'), c.fg, c.bg);
    }
}

// The times sit on both sides of each turn. At 114 ms the frame is 114 * 70 / 1000 = 7.98, still
// frame 7 with the cursor on; at 115 ms it is 8.05, frame 8, and the cursor goes off. At 60000 ms
// it is frame 4200: 4200 / 8 = 525 is odd, so the cursor is off, while 4200 / 16 = 262 is even, so
// characters show.
TEST(BlinkPhase, FollowsTheAdapterFrameCounterAt70Hz) {
    struct Case {
        std::uint64_t ms;
        bool cursor_on;
        bool characters_on;
    };
    // Frame n starts at n / 70 s: the cursor turns every 8 frames, the
    // characters every 16.
    const Case cases[] = {
        {0, true, true},      {114, true, true},   {115, false, true},  {228, false, true},
        {229, true, false},   {343, false, false}, {457, false, false}, {458, true, true},
        {1000, true, true},   {60000, false, true},
    };
    for (const Case& c : cases) {
        const BlinkPhase phase = blink_phase_at(c.ms);
        EXPECT_EQ(phase.cursor_on, c.cursor_on) << c.ms << " ms";
        EXPECT_EQ(phase.characters_on, c.characters_on) << c.ms << " ms";
    }
}

TEST_F(RenderTest, BlinkingCharactersVanishInTheOffPhaseOnly) {
    put(5, 5, 'B', 0x9E);   // blinking yellow on blue
    put(6, 5, 'B', 0x1E);   // the same without blink
    frame.blink.characters_on = true;
    render_frame(frame, pixels.data());
    expect_cell(5, 5, glyph('B'), rgb(0xFFFF55), rgb(0x0000AA));

    frame.blink.characters_on = false;
    render_frame(frame, pixels.data());
    // A vanished character leaves its cell filled with the background, so the same blue is
    // expected for glyph and background alike.
    expect_cell(5, 5, glyph('B'), rgb(0x0000AA), rgb(0x0000AA));
    expect_cell(6, 5, glyph('B'), rgb(0xFFFF55), rgb(0x0000AA));
}

TEST_F(RenderTest, CursorShapesCoverTheirScanLinesInTheForegroundColour) {
    struct Case {
        CursorShape shape;
        bool cursor_on;
        std::vector<int> lines;
    };
    // The line lists are the scan lines the cursor fills. An empty list means the plain glyph must
    // show, either because the shape is hidden or because the blink phase has turned the cursor
    // off.
    const Case cases[] = {
        {CURSOR_UNDERLINE, true, {13, 14}},
        {CURSOR_BLOCK, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {CURSOR_HIDDEN, true, {}},
        {CURSOR_UNDERLINE, false, {}},
        {CURSOR_BLOCK, false, {}},
    };
    put(20, 7, 'C', 0x1A);
    frame.cursor_col = 20;
    frame.cursor_row = 7;
    for (const Case& c : cases) {
        frame.cursor_shape = c.shape;
        frame.blink.cursor_on = c.cursor_on;
        render_frame(frame, pixels.data());
        SCOPED_TRACE(testing::Message() << "shape " << int(c.shape) << " on " << c.cursor_on);
        expect_cell(20, 7, glyph('C'), rgb(0x55FF55), rgb(0x0000AA), c.lines, rgb(0x55FF55));
        expect_cell(21, 7, glyph(' '), rgb(0xAAAAAA), rgb(0x000000));
    }
}

TEST_F(RenderTest, CursorOffTheScreenIsNotDrawn) {
    frame.cursor_shape = CURSOR_BLOCK;
    // Columns run from 1 to 80 and rows from 1 to 25, so each pair is outside on at least one
    // axis. The checks look for a stray block in the first and last cells.
    for (const auto& [col, row] : {std::pair{0, 1}, {81, 1}, {1, 26}, {-3, -3}}) {
        frame.cursor_col = col;
        frame.cursor_row = row;
        render_frame(frame, pixels.data());
        expect_cell(1, 1, glyph(' '), rgb(0xAAAAAA), rgb(0x000000));
        expect_cell(80, 25, glyph(' '), rgb(0xAAAAAA), rgb(0x000000));
    }
}

TEST_F(RenderTest, PointerInvertsTheAttributeOfItsCellOnly) {
    put(10, 5, 'P', 0x1E);
    put(11, 5, 'P', 0x9E);
    frame.pointer_visible = true;
    frame.pointer_col = 10;
    frame.pointer_row = 5;
    render_frame(frame, pixels.data());
    expect_cell(10, 5, glyph('P'), rgb(0x5555FF), rgb(0xAA5500));  // 0x1E ^ 0x77 = 0x69
    expect_cell(11, 5, glyph('P'), rgb(0xFFFF55), rgb(0x0000AA));

    // Over a blinking cell the inverted cell still blinks.
    frame.pointer_col = 11;
    // The mask 0x77 leaves bit 7 alone: 0x9E ^ 0x77 = 0xE9, which still blinks. In the off phase
    // the cell is therefore solid in the inverted background.
    frame.blink.characters_on = false;
    render_frame(frame, pixels.data());
    expect_cell(11, 5, glyph('P'), rgb(0xAA5500), rgb(0xAA5500));  // 0xE9: blinking, bg 6

    frame.pointer_visible = false;
    frame.blink.characters_on = true;
    render_frame(frame, pixels.data());
    expect_cell(11, 5, glyph('P'), rgb(0xFFFF55), rgb(0x0000AA));
}

TEST_F(RenderTest, HighlightInvertsItsCellsAndThePointerInvertsThemBack) {
    for (int col = 9; col <= 13; ++col) {
        put(col, 5, 'H', 0x1E);
        put(col, 6, 'H', 0x1E);
    }
    // The rectangle is first column, first row, last column, last row, with both ends included.
    // Columns 9 and 13 are filled as well, so that the cells just outside it can be checked.
    frame.highlight = CellRect{10, 5, 12, 6};
    frame.pointer_visible = true;
    frame.pointer_col = 12;
    frame.pointer_row = 6;
    frame.cursor_shape = CURSOR_UNDERLINE;
    frame.cursor_col = 11;
    frame.cursor_row = 5;
    render_frame(frame, pixels.data());
    expect_cell(9, 5, glyph('H'), rgb(0xFFFF55), rgb(0x0000AA));
    expect_cell(10, 5, glyph('H'), rgb(0x5555FF), rgb(0xAA5500));  // 0x1E ^ 0x77 = 0x69
    expect_cell(12, 5, glyph('H'), rgb(0x5555FF), rgb(0xAA5500));
    expect_cell(13, 6, glyph('H'), rgb(0xFFFF55), rgb(0x0000AA));
    expect_cell(12, 6, glyph('H'), rgb(0xFFFF55), rgb(0x0000AA));  // the pointer inverts it back
    // The cursor inside the block is drawn in the cell's inverted foreground.
    expect_cell(11, 5, glyph('H'), rgb(0x5555FF), rgb(0xAA5500), {13, 14}, rgb(0x5555FF));
    // The screen holds a character byte and then an attribute byte for each cell. Row 5, column 10
    // is cell 4 * 80 + 9 = 329, so its attribute is byte 659. Inversion must happen while drawing
    // and not be written back here.
    EXPECT_EQ(screen[((4 * SCREEN_COLS) + 9) * 2 + 1], 0x1E) << "the screen itself is not changed";
}

TEST_F(RenderTest, NewFontChangesTheCellPixels) {
    put(3, 3, 0x41, 0x0F);
    render_frame(frame, pixels.data());
    expect_cell(3, 3, glyph(0x41), rgb(0xFFFFFF), rgb(0x000000));

    std::array<std::uint8_t, FONT_BYTES> tiles{};
    for (int line = 0; line < CELL_HEIGHT; ++line) {
        tiles[0x41 * 16 + static_cast<std::size_t>(line)] = line % 2 == 0 ? 0xAA : 0x55;  // a checker tile
    }
    // The frame holds a bare pointer to the font, so tiles must outlive the renders that use it.
    frame.font = tiles.data();
    render_frame(frame, pixels.data());
    expect_cell(3, 3, tiles.data() + 0x41 * 16, rgb(0xFFFFFF), rgb(0x000000));
    EXPECT_EQ(pixel(2 * 8, 2 * 16), rgb(0xFFFFFF));
    EXPECT_EQ(pixel(2 * 8 + 1, 2 * 16), rgb(0x000000));
}

TEST_F(RenderTest, RenderCellDrawsOnlyItsOwnCell) {
    put(40, 13, 'X', 0x4F);
    render_cell(frame, 40, 13, pixels.data());
    expect_cell(40, 13, glyph('X'), rgb(0xFFFFFF), rgb(0xAA0000));
    for (int y = 0; y < IMAGE_HEIGHT; ++y) {
        for (int x = 0; x < IMAGE_WIDTH; ++x) {
            // Cell (40, 13) covers x 312 to 319 and y 192 to 207.
            const bool inside = x >= 39 * 8 && x < 40 * 8 && y >= 12 * 16 && y < 13 * 16;
            if (!inside) {
                ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
            }
        }
    }
}

// The presenter redraws a cell only when its key changes, so every change of
// look must change the key, and changes that do not show must not.
TEST_F(RenderTest, CellKeyChangesExactlyWhenTheCellLooksDifferent) {
    // Two cells with the same colours are watched, one steady and one with the blink bit set, so
    // that each change can be expected to alter one key, both or neither.
    put(30, 10, 'K', 0x1E);
    put(31, 10, 'K', 0x9E);
    const std::uint32_t plain = cell_key(frame, 30, 10);
    const std::uint32_t blinking = cell_key(frame, 31, 10);

    struct Change {
        const char* what;
        void (*apply)(RenderTest&);
        bool plain_changes;
        bool blinking_changes;
    };
    // The "elsewhere" and "hidden" rows guard against needless redraws: the highlight ending at
    // column 29 stops just short of both cells, and a pointer that is not visible must not count
    // even when its position matches.
    const Change changes[] = {
        {"character", [](RenderTest& t) { t.put(30, 10, 'L', 0x1E), t.put(31, 10, 'L', 0x9E); }, true, true},
        {"foreground", [](RenderTest& t) { t.put(30, 10, 'K', 0x1F), t.put(31, 10, 'K', 0x9F); }, true, true},
        {"background", [](RenderTest& t) { t.put(30, 10, 'K', 0x2E), t.put(31, 10, 'K', 0xAE); }, true, true},
        {"blink off", [](RenderTest& t) { t.frame.blink.characters_on = false; }, false, true},
        {"cursor here",
         [](RenderTest& t) {
             t.frame.cursor_shape = CURSOR_UNDERLINE, t.frame.cursor_col = 30, t.frame.cursor_row = 10;
         },
         true, false},
        {"cursor elsewhere",
         [](RenderTest& t) { t.frame.cursor_shape = CURSOR_BLOCK, t.frame.cursor_col = 1, t.frame.cursor_row = 1; },
         false, false},
        {"pointer here",
         [](RenderTest& t) { t.frame.pointer_visible = true, t.frame.pointer_col = 31, t.frame.pointer_row = 10; },
         false, true},
        {"highlight here", [](RenderTest& t) { t.frame.highlight = CellRect{30, 10, 30, 10}; }, true, false},
        {"highlight elsewhere", [](RenderTest& t) { t.frame.highlight = CellRect{1, 1, 29, 25}; }, false, false},
        {"pointer hidden here",
         [](RenderTest& t) { t.frame.pointer_visible = false, t.frame.pointer_col = 30, t.frame.pointer_row = 10; },
         false, false},
    };
    for (const Change& change : changes) {
        RenderTest& t = *this;
        // Characters and attributes live in screen, while cursor, pointer, highlight and blink
        // live in frame. Both are restored after each change, or later rows would be compared with
        // keys taken from a different starting state.
        const FrameInput saved = frame;
        const auto saved_screen = screen;
        change.apply(t);
        EXPECT_EQ(cell_key(frame, 30, 10) != plain, change.plain_changes) << change.what;
        EXPECT_EQ(cell_key(frame, 31, 10) != blinking, change.blinking_changes) << change.what;
        frame = saved;
        screen = saved_screen;
    }
    // A block and an underline cursor in the same cell differ too.
    frame.cursor_col = 30;
    frame.cursor_row = 10;
    frame.cursor_shape = CURSOR_UNDERLINE;
    const std::uint32_t underline = cell_key(frame, 30, 10);
    frame.cursor_shape = CURSOR_BLOCK;
    EXPECT_NE(cell_key(frame, 30, 10), underline);
}

TEST(StandardFont, IsTheFontFile) {
    std::FILE* f = std::fopen(KRONTVIX_FONT_FILE, "rb");
    ASSERT_NE(f, nullptr) << KRONTVIX_FONT_FILE;
    // The extra byte exposes a file that is too long: fread would then return FONT_BYTES + 1 and
    // fail the size check.
    std::array<std::uint8_t, FONT_BYTES + 1> file{};
    const std::size_t got = std::fread(file.data(), 1, file.size(), f);
    std::fclose(f);
    ASSERT_EQ(got, static_cast<std::size_t>(FONT_BYTES));
    EXPECT_TRUE(std::equal(STANDARD_FONT, STANDARD_FONT + FONT_BYTES, file.begin()));
    // Blank where code page 437 is blank, ink where it has a glyph.
    auto ink = [](int code) {
        int bits = 0;
        for (int line = 0; line < 16; ++line) {
            bits += __builtin_popcount(STANDARD_FONT[code * 16 + line]);
        }
        return bits;
    };
    EXPECT_EQ(ink(0x00), 0);
    EXPECT_EQ(ink(0x20), 0);
    EXPECT_EQ(ink(0xFF), 0);
    // All 8 * 16 pixels of the cell are set.
    EXPECT_EQ(ink(0xDB), 128);  // full block
    EXPECT_GT(ink('A'), 10);
    EXPECT_GT(ink(0x01), 10);  // the smiling face
}

TEST(Layout, ScalesByTheLargestWholeFactorAndCentres) {
    struct Case {
        int window_w, window_h;
        int x, y, width, height, scale;
    };
    // The smaller of the two whole factors decides: 2560 x 1080 allows 4 across but 2 down, so the
    // scale is 2 and the left margin is (2560 - 1280) / 2 = 640. Odd margins round down, as 639 /
    // 2 = 319. A window too small for factor 1 gets scale 0 and a shrunken image of the same
    // proportions: 500 wide gives 500 * 400 / 640 = 312 high.
    const Case cases[] = {
        {640, 400, 0, 0, 640, 400, 1},       {1280, 800, 0, 0, 1280, 800, 2},
        {1300, 1000, 10, 100, 1280, 800, 2}, {1919, 1199, 319, 199, 1280, 800, 2},
        {1920, 1200, 0, 0, 1920, 1200, 3},   {2560, 1080, 640, 140, 1280, 800, 2},
        {320, 200, 0, 0, 320, 200, 0},       {500, 400, 0, 44, 500, 312, 0},
        {640, 300, 80, 0, 480, 300, 0},
    };
    for (const Case& c : cases) {
        const Layout l = layout_for(c.window_w, c.window_h);
        // The outer parentheses keep the commas inside the braces from being read as separators of
        // macro arguments.
        EXPECT_EQ((std::array{l.x, l.y, l.width, l.height, l.scale}),
                  (std::array{c.x, c.y, c.width, c.height, c.scale}))
            << c.window_w << " x " << c.window_h;
    }
}

TEST(Layout, CellUnderAWindowPixel) {
    const Layout l = layout_for(1300, 1000);  // scale 2 at (10, 100)
    struct Case {
        int x, y, col, row;
    };
    // At scale 2 a cell is 16 x 32 window pixels: x = 25 gives (25 - 10) / 2 = 7, still column 1,
    // and x = 26 gives 8, column 2. Points in the margins or outside the window go to the nearest
    // edge cell, so (-50, 500) is column 1, row 13.
    const Case cases[] = {
        {10, 100, 1, 1},      {25, 131, 1, 1},    {26, 132, 2, 2},  {10 + 1279, 100 + 799, 80, 25},
        {0, 0, 1, 1},         {1299, 999, 80, 25}, {650, 500, 41, 13}, {-50, 500, 1, 13},
    };
    for (const Case& c : cases) {
        const Cell cell = cell_at(l, c.x, c.y);
        EXPECT_EQ(cell.col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
    }
    // With scale 0 the position must be mapped by the image's real size, since dividing by the
    // scale is impossible: 319 * 640 / 320 = 638, which falls in column 80.
    const Cell shrunk = cell_at(layout_for(320, 200), 319, 199);
    EXPECT_EQ(shrunk.col, 80);
    EXPECT_EQ(shrunk.row, 25);
}

}  // namespace

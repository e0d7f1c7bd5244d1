// The frame painter: the image it keeps is the renderer's picture of the
// frame, and a paint draws again only the cells whose look changed.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/frame_painter.h"
#include "test_screen.h"

namespace {

using namespace platform;
using namespace platform::render;

// The test screen with the painter that shows it.
class Painted : public render_test::TestScreen {
public:
    // The painter's image is what the renderer draws of the whole frame.
    void expect_image_is_the_frame() {
        std::vector<std::uint32_t> want(IMAGE_PIXELS);
        render_frame(frame, want.data());
        const std::vector<std::uint32_t> got(painter.image(), painter.image() + IMAGE_PIXELS);
        EXPECT_TRUE(got == want) << "the image is not the frame";
    }

    // The rows a paint drew, as "row:first-last" with 1-based rows.
    static std::string changed(const FramePainter::Changes& c) {
        std::string out;
        for (int r = 0; r < SCREEN_ROWS; ++r) {
            if (c.first[static_cast<std::size_t>(r)] != 0) {
                out += (out.empty() ? "" : " ") + std::to_string(r + 1) + ":" +
                       std::to_string(c.first[static_cast<std::size_t>(r)]) + "-" +
                       std::to_string(c.last[static_cast<std::size_t>(r)]);
            }
        }
        return out;
    }

    FramePainter painter;
    FramePainter::Changes changes;
};

class FramePainterTest : public ::testing::Test, public Painted {};

TEST_F(FramePainterTest, TheFirstPaintDrawsEveryCellAndAnUnchangedFrameNone) {
    put(10, 3, 'A', 0x1E);
    ASSERT_TRUE(painter.paint(frame, changes));
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        EXPECT_EQ(changes.first[static_cast<std::size_t>(r)], 1);
        EXPECT_EQ(changes.last[static_cast<std::size_t>(r)], SCREEN_COLS);
    }
    expect_image_is_the_frame();

    EXPECT_FALSE(painter.paint(frame, changes)) << "nothing the frame depends on changed";
    EXPECT_FALSE(changes.any());
}

// Each change draws the cells it touches and no other; the image stays the
// renderer's picture of the frame.
TEST_F(FramePainterTest, AChangeDrawsOnlyTheCellsWhoseLookChanged) {
    struct Case {
        const char* what;
        void (*change)(Painted&);
        const char* drawn;
    };
    const Case cases[] = {
        {"one character", [](Painted& t) { t.put(5, 2, 'x', 0x07); }, "2:5-5"},
        {"an attribute", [](Painted& t) { t.put(80, 25, ' ', 0x70); }, "25:80-80"},
        {"two cells of a row", [](Painted& t) { t.put(9, 7, 'y', 0x07); t.put(3, 7, 'z', 0x07); }, "7:3-9"},
        {"the pointer shown", [](Painted& t) {
             t.frame.pointer_visible = true;
             t.frame.pointer_col = 40;
             t.frame.pointer_row = 12;
         }, "12:40-40"},
        {"the cursor shown", [](Painted& t) {
             t.frame.cursor_shape = CURSOR_UNDERLINE;
             t.frame.cursor_col = 3;
             t.frame.cursor_row = 4;
         }, "4:3-3"},
        {"a highlighted span", [](Painted& t) { t.frame.highlight = CellRect{2, 6, 4, 6}; }, "6:2-4"},
    };
    for (const Case& c : cases) {
        Painted t;
        ASSERT_TRUE(t.painter.paint(t.frame, t.changes));
        c.change(t);
        t.painter.paint(t.frame, t.changes);
        EXPECT_EQ(changed(t.changes), c.drawn) << c.what;
        t.expect_image_is_the_frame();
    }
}

// While something blinks a phase change draws the blinking cells and the
// cursor's; while nothing blinks it draws nothing.
TEST_F(FramePainterTest, ABlinkPhaseDrawsOnlyWhatBlinks) {
    ASSERT_TRUE(painter.paint(frame, changes));
    frame.blink.characters_on = false;
    EXPECT_FALSE(painter.paint(frame, changes)) << "no blinking cell, no cursor";
    EXPECT_FALSE(painter.blinking());

    put(20, 9, 'B', 0x87);
    frame.cursor_shape = CURSOR_BLOCK;
    frame.cursor_col = 60;
    frame.cursor_row = 20;
    painter.paint(frame, changes);
    EXPECT_TRUE(painter.blinking());
    EXPECT_TRUE(painter.cursor_shown());

    frame.blink = {false, true};
    ASSERT_TRUE(painter.paint(frame, changes));
    EXPECT_EQ(changed(changes), "9:20-20 20:60-60");
    expect_image_is_the_frame();
}

TEST_F(FramePainterTest, AnInvalidatedImageIsDrawnWholeAgain) {
    ASSERT_TRUE(painter.paint(frame, changes));
    font[' ' * 16 + 3] ^= 0xFF;  // a new font changes no byte of the screen
    painter.invalidate();
    ASSERT_TRUE(painter.paint(frame, changes));
    EXPECT_EQ(changes.first[0], 1);
    EXPECT_EQ(changes.last[SCREEN_ROWS - 1], SCREEN_COLS);
    expect_image_is_the_frame();
}

}  // namespace

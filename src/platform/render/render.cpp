// The VGA text screen as pixels.

#include "platform/render/render.h"

#include <algorithm>

#include "platform/backend.h"

namespace platform::render {
namespace {

// The cell's look reduced to numbers: glyph, colours and the cursor lines.
struct CellLook {
    std::uint8_t glyph = 0;
    std::uint8_t foreground = 0;   // after blinking
    std::uint8_t background = 0;
    std::uint8_t cursor = 0;       // the CursorShape drawn in this cell, or hidden
    std::uint8_t cursor_colour = 0;
};

// Needs a position on the screen, which both callers check first. A cell that is highlighted and
// also under the pointer has its attribute inverted twice, the second time from the first result.
CellLook look_of(const FrameInput& frame, int col, int row) {
    // Two bytes a cell, character then attribute: column 3 of row 2 on 80 columns is at (80 + 2) *
    // 2 = 164, its attribute at 165.
    const auto offset = static_cast<std::size_t>(((row - 1) * frame.cols + (col - 1)) * 2);
    CellLook look;
    look.glyph = frame.screen[offset];
    std::uint8_t attribute = frame.screen[offset + 1];
    if (frame.highlight.contains(col, row)) {
        attribute = inverted_attribute(attribute);
    }
    if (frame.pointer_visible && col == frame.pointer_col && row == frame.pointer_row) {
        attribute = inverted_attribute(attribute);  // the mouse driver's text pointer
    }
    look.foreground = attribute & 0x0F;
    // Attribute 0x9F gives foreground 15, background 1 and a blinking character.
    look.background = (attribute >> 4) & 0x07;  // bit 7 blinks instead of brightening
    // Taken before blinking hides the character, or the cursor would vanish into the background
    // along with it.
    look.cursor_colour = look.foreground;
    if ((attribute & 0x80) != 0 && !frame.blink.characters_on) {
        look.foreground = look.background;
    }
    if (frame.cursor_shape != CURSOR_HIDDEN && frame.blink.cursor_on && col == frame.cursor_col &&
        row == frame.cursor_row) {
        look.cursor = frame.cursor_shape;
    }
    return look;
}

bool cursor_covers(std::uint8_t cursor, int line) {
    if (cursor == CURSOR_BLOCK) {
        return true;
    }
    return cursor == CURSOR_UNDERLINE && line >= UNDERLINE_FIRST_LINE && line <= UNDERLINE_LAST_LINE;
}

bool on_screen(const FrameInput& frame, int col, int row) {
    return col >= 1 && col <= frame.cols && row >= 1 && row <= frame.rows;
}

}  // namespace

BlinkPhase blink_phase_at(std::uint64_t milliseconds) {
    const std::uint64_t frame = milliseconds * VGA_FRAMES_PER_SECOND / 1000;
    BlinkPhase phase;
    phase.cursor_on = frame % CURSOR_BLINK_FRAMES < CURSOR_BLINK_FRAMES / 2;
    phase.characters_on = frame % CHARACTER_BLINK_FRAMES < CHARACTER_BLINK_FRAMES / 2;
    return phase;
}

// Works in the same whole frames as blink_phase_at, so waking after this delay finds the phase
// flipped. The division rounds up, since one millisecond early would still be the old frame; the
// result is at least 1. Were the rate 70 and the half period 8 frames, 100 ms would be frame 7,
// the change frame 8 at 115 ms, and the result 15.
int ms_to_blink_change(std::uint64_t milliseconds, bool cursor) {
    const std::uint64_t half = (cursor ? CURSOR_BLINK_FRAMES : CHARACTER_BLINK_FRAMES) / 2;
    const std::uint64_t frame = milliseconds * VGA_FRAMES_PER_SECOND / 1000;
    const std::uint64_t next = (frame / half + 1) * half;
    const std::uint64_t at = (next * 1000 + VGA_FRAMES_PER_SECOND - 1) / VGA_FRAMES_PER_SECOND;
    return static_cast<int>(at - milliseconds);
}

// Packs the look so that one integer comparison tells whether a cell must be drawn again. Glyph
// 0x41 in colour 7 on 1 without a cursor gives 0x701741, the top 7 being the cursor colour.
// Whatever render_cell comes to depend on, apart from the font, has to enter the key too, or
// FramePainter will keep stale cells.
std::uint32_t cell_key(const FrameInput& frame, int col, int row) {
    if (!on_screen(frame, col, row)) {
        return 0;
    }
    const CellLook look = look_of(frame, col, row);
    return static_cast<std::uint32_t>(look.glyph) | static_cast<std::uint32_t>(look.foreground) << 8 |
           static_cast<std::uint32_t>(look.background) << 12 | static_cast<std::uint32_t>(look.cursor) << 16 |
           static_cast<std::uint32_t>(look.cursor_colour) << 20;
}

void render_cell(const FrameInput& frame, int col, int row, std::uint32_t* pixels) {
    if (!on_screen(frame, col, row)) {
        return;
    }
    const CellLook look = look_of(frame, col, row);
    const std::uint32_t fg = VGA_PALETTE[look.foreground];
    const std::uint32_t bg = VGA_PALETTE[look.background];
    const std::uint32_t cursor = VGA_PALETTE[look.cursor_colour];
    const std::uint8_t* glyph = frame.font + static_cast<std::size_t>(look.glyph) * CELL_HEIGHT;
    // The row stride follows the frame's own columns, so the buffer must be laid out for
    // frame.cols by frame.rows cells.
    const int image_width = frame.cols * CELL_WIDTH;
    std::uint32_t* line_start =
        pixels + static_cast<std::size_t>((row - 1) * CELL_HEIGHT * image_width + (col - 1) * CELL_WIDTH);
    for (int line = 0; line < CELL_HEIGHT; ++line) {
        std::uint32_t* out = line_start + static_cast<std::size_t>(line * image_width);
        // A cursor line replaces the glyph's pixels entirely.
        if (cursor_covers(look.cursor, line)) {
            for (int x = 0; x < CELL_WIDTH; ++x) {
                out[x] = cursor;
            }
            continue;
        }
        const std::uint8_t bits = glyph[line];
        for (int x = 0; x < CELL_WIDTH; ++x) {
            // The highest bit is the leftmost pixel: 0xC0 lights the first two.
            out[x] = (bits & (0x80 >> x)) != 0 ? fg : bg;
        }
    }
}

void render_frame(const FrameInput& frame, std::uint32_t* pixels) {
    for (int row = 1; row <= frame.rows; ++row) {
        for (int col = 1; col <= frame.cols; ++col) {
            render_cell(frame, col, row, pixels);
        }
    }
}

// Prefers a whole-number scale, so every image pixel becomes an equal square: for the 640 x 400
// image, a 1500 x 900 window gives scale 2, 1280 x 800 at (110, 50).
Layout layout_for(int window_width, int window_height) {
    Layout layout;
    layout.scale = std::min(window_width / IMAGE_WIDTH, window_height / IMAGE_HEIGHT);
    if (layout.scale >= 1) {
        layout.width = IMAGE_WIDTH * layout.scale;
        layout.height = IMAGE_HEIGHT * layout.scale;
    } else if (window_width * IMAGE_HEIGHT <= window_height * IMAGE_WIDTH) {
        // Scale 0 marks a shrunken image. Here width is the tighter side: 320 x 400 gives 320 x
        // 200 at y 100. The minimum of 1 keeps cell_at from dividing by zero.
        layout.scale = 0;
        layout.width = std::max(1, window_width);
        layout.height = std::max(1, window_width * IMAGE_HEIGHT / IMAGE_WIDTH);
    } else {
        layout.scale = 0;
        layout.height = std::max(1, window_height);
        layout.width = std::max(1, window_height * IMAGE_WIDTH / IMAGE_HEIGHT);
    }
    layout.x = std::max(0, (window_width - layout.width) / 2);
    layout.y = std::max(0, (window_height - layout.height) / 2);
    return layout;
}

// Points in the border count as the nearest edge cell. As dx stays below the width, the column
// can't pass SCREEN_COLS; with 80 columns over 1280 pixels, dx 16 is column 2.
Cell cell_at(const Layout& layout, int x, int y) {
    const int dx = std::clamp(x - layout.x, 0, layout.width - 1);
    const int dy = std::clamp(y - layout.y, 0, layout.height - 1);
    return Cell{dx * SCREEN_COLS / layout.width + 1, dy * SCREEN_ROWS / layout.height + 1};
}

}  // namespace platform::render

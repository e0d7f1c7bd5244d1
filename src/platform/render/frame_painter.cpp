/*
 * Gathers the platform's screen state into one frame and redraws just those cells of a kept image
 * that now look different. Each paint first compares the whole frame with the last one, then
 * compares cell keys with those recorded when the cells were last drawn. Callers read the column
 * spans in Changes to learn which parts of the image to present again.
 */
#include "platform/render/frame_painter.h"

#include <algorithm>
#include <cstring>

#include "platform/backend.h"

namespace platform::render {

FrameInput current_frame(const std::uint8_t* font, BlinkPhase blink) {
    FrameInput frame;
    frame.screen = video_memory();
    frame.font = font;
    frame.cursor_col = cursor_col();
    frame.cursor_row = cursor_row();
    frame.cursor_shape = cursor_shape();
    frame.blink = blink;
    frame.pointer_visible = mouse_pointer_visible();
    // Pixels become 1-based cells of 8 x 8: mouse_x() of 639 gives 639 / 8 + 1 = 80.
    frame.pointer_col = mouse_x() / 8 + 1;
    frame.pointer_row = mouse_y() / 8 + 1;
    frame.highlight = highlight();
    return frame;
}

bool FramePainter::Changes::any() const {
    return std::any_of(first.begin(), first.end(), [](int col) { return col != 0; });
}

bool FramePainter::paint(const FrameInput& frame, Changes& changes) {
    changes = Changes{};
    // Most frames of an idle wait show nothing new: a glance at the inputs
    // spares the look-up of every cell.  A blink phase counts only while
    // something blinks, and then only the blinking cells need a look.
    const bool same_screen = std::memcmp(shown_screen_.data(), frame.screen, SCREEN_BYTES) == 0;
    if (!same_screen) {
        std::memcpy(shown_screen_.data(), frame.screen, SCREEN_BYTES);
        blinking_cells_.clear();
        for (int cell = 0; cell < SCREEN_COLS * SCREEN_ROWS; ++cell) {
            if ((frame.screen[cell * 2 + 1] & 0x80) != 0) {
                blinking_cells_.push_back(cell);
            }
        }
    }
    const Shown now{frame.cursor_col,
                    frame.cursor_row,
                    frame.cursor_shape,
                    frame.cursor_shape != CURSOR_HIDDEN && frame.blink.cursor_on,
                    !blinking_cells_.empty() && frame.blink.characters_on,
                    frame.pointer_visible,
                    frame.pointer_col,
                    frame.pointer_row,
                    frame.highlight};
    const bool unchanged = image_valid_ && same_screen;
    if (unchanged && now == shown_) {
        return false;
    }
    // With the old phases put back, equality means nothing but a blink phase moved. The cursor is
    // then still where it was, so no old cursor cell needs wiping.
    Shown steady = now;
    steady.cursor_on = shown_.cursor_on;
    steady.characters_on = shown_.characters_on;
    const bool only_blinking = unchanged && steady == shown_;
    shown_ = now;

    auto look_at = [&](int cell) {
        const int col = cell % SCREEN_COLS + 1;
        const int row = cell / SCREEN_COLS + 1;
        const std::uint32_t key = cell_key(frame, col, row);
        std::uint32_t& drawn = drawn_[static_cast<std::size_t>(cell)];
        // The key leaves out the font, so after invalidate() an equal key must not spare the cell.
        if (image_valid_ && key == drawn) {
            return;
        }
        render_cell(frame, col, row, image_.data());
        drawn = key;
        const auto r = static_cast<std::size_t>(row - 1);
        // Columns start at 1, which leaves 0 free to mean an untouched row; a plain min would keep
        // that 0.
        changes.first[r] = changes.first[r] == 0 ? col : std::min(changes.first[r], col);
        changes.last[r] = std::max(changes.last[r], col);
    };
    if (only_blinking) {
        for (const int cell : blinking_cells_) {
            look_at(cell);
        }
        // A cursor off the screen would index outside drawn_.
        if (frame.cursor_col >= 1 && frame.cursor_col <= SCREEN_COLS && frame.cursor_row >= 1 &&
            frame.cursor_row <= SCREEN_ROWS) {
            look_at((frame.cursor_row - 1) * SCREEN_COLS + frame.cursor_col - 1);
        }
    } else {
        for (int cell = 0; cell < SCREEN_COLS * SCREEN_ROWS; ++cell) {
            look_at(cell);
        }
    }
    // Set only after the loop, because look_at reads it to force every cell. True can come with
    // empty changes, as when the cursor moves during its off phase.
    image_valid_ = true;
    return true;
}

}  // namespace platform::render

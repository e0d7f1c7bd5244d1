// Keeps a 640 x 400 image of the text screen up to date frame by frame,
// drawing again only the cells whose look changed.  The window and the
// browser page present through it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/render.h"

namespace platform::render {

// The frame the platform shows now: the screen memory, the console cursor,
// the mouse pointer and the highlighted cells, in a font and blink phase.
FrameInput current_frame(const std::uint8_t* font, BlinkPhase blink);

class FramePainter {
public:
    // The cells drawn by one paint: for each row (0-based), the first and
    // last changed column (1-based); first is 0 for a row left as it was.
    struct Changes {
        std::array<int, SCREEN_ROWS> first{};
        std::array<int, SCREEN_ROWS> last{};
        bool any() const;
    };

    // Brings the image to the frame.  False when nothing of what the frame
    // depends on changed since the last paint (no cell was looked at).
    bool paint(const FrameInput& frame, Changes& changes);
    // Every cell is drawn again at the next paint (a new font).
    void invalidate() { image_valid_ = false; }

    const std::uint32_t* image() const { return image_.data(); }
    // What the last frame painted shows that blinks.
    bool cursor_shown() const { return shown_.cursor_shape != CURSOR_HIDDEN; }
    bool blinking() const { return !blinking_cells_.empty(); }

private:
    // The inputs of the last frame, besides screen and font.
    struct Shown {
        int cursor_col = 0;
        int cursor_row = 0;
        CursorShape cursor_shape = CURSOR_HIDDEN;
        bool cursor_on = false;
        bool characters_on = false;
        bool pointer_visible = false;
        int pointer_col = 0;
        int pointer_row = 0;
        CellRect highlight;
        bool operator==(const Shown&) const = default;
    };

    std::vector<std::uint32_t> image_ = std::vector<std::uint32_t>(IMAGE_PIXELS);
    std::array<std::uint32_t, SCREEN_COLS * SCREEN_ROWS> drawn_{};  // cell_key of each cell in image_
    Shown shown_;
    std::array<std::uint8_t, SCREEN_BYTES> shown_screen_{};
    std::vector<int> blinking_cells_;  // cells of shown_screen_ whose attribute has bit 7
    bool image_valid_ = false;         // false: every cell is drawn again
};

}  // namespace platform::render

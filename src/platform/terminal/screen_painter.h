// Sends the text screen to a terminal as the difference between the screen
// and what the terminal already shows: for each changed cell a cursor move
// (none when the cursor is already there), the colour change it needs and
// the glyph, all appended to one buffer that goes out in one write.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::terminal {

struct PainterStyle {
    bool bright_by_bold = false;  // 8-colour terminals: bright foregrounds as bold
    bool console_cursor = false;  // Linux console: cursor shape by CSI ? n c instead of CSI n SP q
};

struct CursorView {
    int col = 1;  // 1-based
    int row = 1;
    CursorShape shape = CURSOR_HIDDEN;
};

class ScreenPainter {
public:
    explicit ScreenPainter(PainterStyle style = {}) : style_(style) {}

    // Forget what the terminal shows; the next paint clears it and sends
    // every cell.
    void invalidate() { valid_ = false; }
    bool valid() const { return valid_; }

    // Appends what brings the terminal from what it shows to `screen`
    // (4000 bytes of character and attribute) with the given cursor.
    void paint(const std::uint8_t* screen, const CursorView& cursor, std::string& out);

    // Appends a cleared terminal showing one line of text, cut to `width`.
    void paint_notice(const std::string& text, int width, std::string& out);

private:
    void move_to(int col, int row, std::string& out);  // 0-based
    void set_colours(std::uint8_t attribute, bool blank, std::string& out);

    PainterStyle style_;
    std::array<std::uint8_t, SCREEN_BYTES> shown_{};  // what the terminal shows when valid_
    bool valid_ = false;
    int col_ = -1;  // the terminal's cursor, 0-based; -1 unknown
    int row_ = -1;
    int fg_ = -1;  // the terminal's colours: VGA colour numbers, -1 unknown or default
    int bg_ = -1;
    int blink_ = -1;
    int bold_ = -1;
    int cursor_visible_ = -1;
    CursorShape cursor_shape_ = CURSOR_HIDDEN;  // last shape sent (hidden: none sent yet)
};

}  // namespace platform::terminal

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
    bool direct_colour = false;   // the 16 colours as the VGA's own RGB values, not the terminal's palette
    bool erase_in_colour = true;  // an erase fills with the current background (bce)
};

// How the 16 colours reach a terminal.
enum class ColourChoice : std::uint8_t { PALETTE, VGA_RGB };

// The choice for a terminal: KRONTVIX_COLORS ("16" or "vga") when set to
// one of those, else VGA_RGB where 24-bit colour is known to work
// (COLORTERM truecolor or 24bit, except under GNU screen, which inherits
// it from the outer terminal and shows no such colours; or the terminal
// database says so), else PALETTE.  Null strings are unset variables.
ColourChoice choose_colours(const char* krontvix_colors, const char* colorterm, bool under_gnu_screen,
                            bool database_direct);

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
    // The terminal's size: what lies beyond the 80 x 25 screen is painted
    // black by the next full paint.
    void set_area(int cols, int rows) {
        area_cols_ = cols;
        area_rows_ = rows;
    }
    bool valid() const { return valid_; }

    // Appends what brings the terminal from what it shows to `screen`
    // (4000 bytes of character and attribute) with the given cursor.
    void paint(const std::uint8_t* screen, const CursorView& cursor, std::string& out);

    // Appends a cleared terminal showing one line of text, cut to `width`.
    void paint_notice(const std::string& text, int width, std::string& out);

private:
    void move_to(int col, int row, std::string& out);  // 0-based
    void set_colours(std::uint8_t attribute, bool blank, std::string& out);
    void add_colour(int vga_colour, bool background, std::string& params) const;
    void paint_beyond(std::string& out);

    PainterStyle style_;
    std::array<std::uint8_t, SCREEN_BYTES> shown_{};  // what the terminal shows when valid_
    bool valid_ = false;
    int area_cols_ = SCREEN_COLS;
    int area_rows_ = SCREEN_ROWS;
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

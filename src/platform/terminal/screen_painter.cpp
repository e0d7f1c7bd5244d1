#include "screen_painter.h"

#include <cstring>

#include "platform/cp437.h"

namespace platform::terminal {
namespace {

// ANSI colour number of each VGA colour 0-7 (VGA: blue is 1, red 4).
constexpr int ANSI_OF_VGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Glyphs that show no foreground: their colour and blink do not matter.
bool blank_glyph(std::uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

void append_number(std::string& out, int n) {
    if (n >= 10) {
        append_number(out, n / 10);
    }
    out.push_back(static_cast<char>('0' + n % 10));
}

// Two cells look the same: same bytes, or both blank on the same background.
bool looks_same(const std::uint8_t* a, const std::uint8_t* b) {
    if (a[0] == b[0] && a[1] == b[1]) {
        return true;
    }
    return blank_glyph(a[0]) && blank_glyph(b[0]) && ((a[1] ^ b[1]) & 0x70) == 0;
}

}  // namespace

void ScreenPainter::move_to(int col, int row, std::string& out) {
    if (col == col_ && row == row_) {
        return;
    }
    std::string cup = "\x1b[";
    if (row > 0 || col > 0) {
        append_number(cup, row + 1);
    }
    if (col > 0) {
        cup.push_back(';');
        append_number(cup, col + 1);
    }
    cup.push_back('H');
    if (row == row_ && col_ >= 0 && col > col_) {
        std::string cuf = "\x1b[";
        if (col - col_ > 1) {
            append_number(cuf, col - col_);
        }
        cuf.push_back('C');
        if (cuf.size() < cup.size()) {
            cup = cuf;
        }
    }
    out += cup;
    col_ = col;
    row_ = row;
}

void ScreenPainter::set_colours(std::uint8_t attribute, bool blank, std::string& out) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    const int blink = attribute >> 7;
    std::string params;
    auto add = [&params](int n) {
        if (!params.empty()) {
            params.push_back(';');
        }
        append_number(params, n);
    };
    if (!blank) {
        if (style_.bright_by_bold) {
            const int bold = fg >= 8 ? 1 : 0;
            if (bold != bold_) {
                add(bold != 0 ? 1 : 22);
                bold_ = bold;
            }
            if (fg_ < 0 || (fg & 7) != (fg_ & 7)) {
                add(30 + ANSI_OF_VGA[fg & 7]);
            }
        } else if (fg != fg_) {
            add(fg >= 8 ? 90 + ANSI_OF_VGA[fg - 8] : 30 + ANSI_OF_VGA[fg]);
        }
        fg_ = fg;
        if (blink != blink_) {
            add(blink != 0 ? 5 : 25);
            blink_ = blink;
        }
    }
    if (bg != bg_) {
        add(40 + ANSI_OF_VGA[bg]);
        bg_ = bg;
    }
    if (!params.empty()) {
        out += "\x1b[";
        out += params;
        out.push_back('m');
    }
}

void ScreenPainter::paint(const std::uint8_t* screen, const CursorView& cursor, std::string& out) {
    if (!valid_) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        col_ = 0;
        row_ = 0;
        fg_ = -1;
        bg_ = -1;
        blink_ = 0;
        bold_ = 0;
    }
    const bool unchanged = valid_ && std::memcmp(screen, shown_.data(), shown_.size()) == 0;
    for (int row = 0; row < SCREEN_ROWS && !unchanged; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const auto i = static_cast<std::size_t>((row * SCREEN_COLS + col) * 2);
            if (valid_ && looks_same(&screen[i], &shown_[i])) {
                continue;
            }
            move_to(col, row, out);
            set_colours(screen[i + 1], blank_glyph(screen[i]), out);
            append_glyph(out, screen[i]);
            shown_[i] = screen[i];
            shown_[i + 1] = screen[i + 1];
            // After the last column the terminal waits to wrap: place anew.
            col_ = col + 1 < SCREEN_COLS ? col + 1 : -1;
        }
    }
    valid_ = true;

    const bool visible = cursor.shape != CURSOR_HIDDEN && cursor.col >= 1 && cursor.col <= SCREEN_COLS &&
                         cursor.row >= 1 && cursor.row <= SCREEN_ROWS;
    if (!visible) {
        if (cursor_visible_ != 0) {
            out += "\x1b[?25l";
            cursor_visible_ = 0;
        }
        return;
    }
    move_to(cursor.col - 1, cursor.row - 1, out);
    if (cursor.shape != cursor_shape_) {
        // The VGA cursor blinks: blinking underline or blinking block.
        if (style_.console_cursor) {
            out += cursor.shape == CURSOR_BLOCK ? "\x1b[?6c" : "\x1b[?2c";
        } else {
            out += cursor.shape == CURSOR_BLOCK ? "\x1b[1 q" : "\x1b[3 q";
        }
        cursor_shape_ = cursor.shape;
    }
    if (cursor_visible_ != 1) {
        out += "\x1b[?25h";
        cursor_visible_ = 1;
    }
}

void ScreenPainter::paint_notice(const std::string& text, int width, std::string& out) {
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    out.append(text, 0, width > 0 ? static_cast<std::size_t>(width) : 0);
    valid_ = false;
    cursor_visible_ = 0;
    col_ = -1;
    row_ = -1;
    fg_ = bg_ = blink_ = bold_ = -1;
}

}  // namespace platform::terminal

#include "platform/terminal/screen_painter.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/render/render.h"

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

bool equals(const char* value, const char* text) { return value != nullptr && std::strcmp(value, text) == 0; }

}  // namespace

ColourChoice choose_colours(const char* krontvix_colors, const char* colorterm, bool under_gnu_screen,
                            bool database_direct) {
    if (equals(krontvix_colors, "16")) {
        return ColourChoice::PALETTE;
    }
    if (equals(krontvix_colors, "vga")) {
        return ColourChoice::VGA_RGB;
    }
    const bool said = equals(colorterm, "truecolor") || equals(colorterm, "24bit");
    return (said && !under_gnu_screen) || database_direct ? ColourChoice::VGA_RGB : ColourChoice::PALETTE;
}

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

// One colour's parameters: the VGA's RGB value, or the palette entry that
// stands for it (ANSI numbers it differently: VGA blue is 1, ANSI red).
void ScreenPainter::add_colour(int vga_colour, bool background, std::string& params) const {
    if (!params.empty()) {
        params.push_back(';');
    }
    if (style_.direct_colour) {
        const std::uint32_t rgb = render::VGA_PALETTE[static_cast<std::size_t>(vga_colour)];
        params += background ? "48;2;" : "38;2;";
        append_number(params, static_cast<int>((rgb >> 16) & 0xFF));
        params.push_back(';');
        append_number(params, static_cast<int>((rgb >> 8) & 0xFF));
        params.push_back(';');
        append_number(params, static_cast<int>(rgb & 0xFF));
        return;
    }
    const int ansi = ANSI_OF_VGA[vga_colour & 7];
    if (background) {
        append_number(params, 40 + ansi);
    } else if (style_.bright_by_bold) {
        append_number(params, 30 + ansi);
    } else {
        append_number(params, (vga_colour >= 8 ? 90 : 30) + ansi);
    }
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
                add_colour(fg & 7, false, params);
            }
        } else if (fg != fg_) {
            add_colour(fg, false, params);
        }
        fg_ = fg;
        if (blink != blink_) {
            add(blink != 0 ? 5 : 25);
            blink_ = blink;
        }
    }
    if (bg != bg_) {
        add_colour(bg, true, params);
        bg_ = bg;
    }
    if (!params.empty()) {
        out += "\x1b[";
        out += params;
        out.push_back('m');
    }
}

// Where an erase does not fill with the background, the cells beyond the
// screen are written as black blanks one by one.
void ScreenPainter::paint_beyond(std::string& out) {
    set_colours(0x00, true, out);
    for (int row = 0; row < area_rows_; ++row) {
        const int first = row < SCREEN_ROWS ? SCREEN_COLS : 0;
        if (first >= area_cols_) {
            continue;
        }
        move_to(first, row, out);
        out.append(static_cast<std::size_t>(area_cols_ - first), ' ');
        col_ = -1;  // past the last column the terminal waits to wrap
    }
}

void ScreenPainter::paint(const std::uint8_t* screen, const CursorView& cursor, std::string& out) {
    // What the terminal is known to show in each cell: the screen last
    // sent, or after a clear in black, black blanks, which need not be sent.
    bool known = valid_;
    if (!valid_) {
        out += "\x1b[0m";
        fg_ = -1;
        bg_ = -1;
        blink_ = 0;
        bold_ = 0;
        // A terminal larger than the screen shows black (attribute 0)
        // around it, as a monitor does, whatever its own background.
        if (style_.erase_in_colour) {
            set_colours(0x00, true, out);  // the clear fills with black
            for (std::size_t i = 0; i < shown_.size(); i += 2) {
                shown_[i] = 0x20;
                shown_[i + 1] = 0x00;
            }
            known = true;
        }
        out += "\x1b[H\x1b[2J";
        col_ = 0;
        row_ = 0;
        if (!style_.erase_in_colour && (area_cols_ > SCREEN_COLS || area_rows_ > SCREEN_ROWS)) {
            paint_beyond(out);
        }
    }
    const bool unchanged = valid_ && std::memcmp(screen, shown_.data(), shown_.size()) == 0;
    for (int row = 0; row < SCREEN_ROWS && !unchanged; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const auto i = static_cast<std::size_t>((row * SCREEN_COLS + col) * 2);
            if (known && looks_same(&screen[i], &shown_[i])) {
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

// Shows the window backend on its own: all 256 glyphs, the 16 colours on
// each background, blinking text, the cursor and the mouse pointer, and the
// last key and mouse report.  Escape (or the close button) ends it; Tab
// switches the cursor between underline, block and hidden; F2 uploads the
// font file named with --font (the standard font again without one).
//
//   krontvix_window_demo [--font FILE] [--timing]
//
// --timing prints on stderr how long after main the first frame was shown,
// and after the launch when KRONTVIX_LAUNCH_NS holds the launch time
// (CLOCK_REALTIME nanoseconds, as `date +%s%N` gives it).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/render/standard_font.h"
#include "platform/window/window.h"

namespace {

using platform::video_memory;

// Writes straight into video memory, where a cell is two bytes, the character and then its
// attribute. Columns and rows count from 1, so put(3, 1, ...) starts at byte (0 + 3 - 1) * 2 = 4.
// Text that would run past the last column is cut off instead of wrapping to the next row. The row
// is not checked, so the caller must pass one that is on the screen.
void put(int col, int row, const std::string& text, std::uint8_t attribute) {
    std::uint8_t* screen = video_memory();
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= platform::SCREEN_COLS; ++i) {
        const auto offset = static_cast<std::size_t>(((row - 1) * platform::SCREEN_COLS + col - 1) * 2) + i * 2;
        screen[offset] = static_cast<std::uint8_t>(text[i]);
        screen[offset + 1] = attribute;
    }
}

// Takes a raw byte, so glyph 0 and the control codes can be drawn too. Unlike put() it does no
// clipping: both col and row must lie on the screen.
void put_glyph(int col, int row, std::uint8_t glyph, std::uint8_t attribute) {
    std::uint8_t* screen = video_memory();
    const auto offset = static_cast<std::size_t>(((row - 1) * platform::SCREEN_COLS + col - 1) * 2);
    screen[offset] = glyph;
    screen[offset + 1] = attribute;
}

void draw_demo_screen() {
    // The bar is filled before the two titles are written, since it would otherwise blank them.
    for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
        put_glyph(col, 1, ' ', 0x70);
    }
    put(3, 1, "Window backend demo", 0x70);
    put(50, 1, "Esc ends  Tab cursor  F2 font", 0x70);
    // A double frame around the 256 glyphs, 32 to a row.
    put_glyph(2, 3, 0xC9, 0x1F);
    // Columns 2 and 67 leave 64 columns between them, which is 32 glyphs at two columns each.
    put_glyph(67, 3, 0xBB, 0x1F);
    put_glyph(2, 12, 0xC8, 0x1F);
    put_glyph(67, 12, 0xBC, 0x1F);
    for (int col = 3; col < 67; ++col) {
        put_glyph(col, 3, 0xCD, 0x1F);
        put_glyph(col, 12, 0xCD, 0x1F);
    }
    // The inside is blanked in the frame's colours before the glyphs go in, so that the gaps
    // between them are blue as well.
    for (int row = 4; row < 12; ++row) {
        put_glyph(2, row, 0xBA, 0x1F);
        put_glyph(67, row, 0xBA, 0x1F);
        for (int col = 3; col < 67; ++col) {
            put_glyph(col, row, ' ', 0x1F);
        }
    }
    for (int glyph = 0; glyph < 256; ++glyph) {
        // Every second column stays free to keep neighbouring glyphs apart. Glyph 33 lands at
        // column 4 + 1 * 2 = 6, row 4 + 1 = 5, and glyph 255 at column 66, row 11, the last places
        // inside the frame.
        put_glyph(4 + (glyph % 32) * 2, 4 + glyph / 32, static_cast<std::uint8_t>(glyph), 0x1E);
    }
    // The background is the high half of the attribute and the foreground the low half: background
    // 2 with foreground 14 gives 0x2E, at columns 31 and 32 of row 16. Backgrounds stop at 7
    // because the bit above them makes the cell blink.
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            put_glyph(3 + fg * 2, 14 + bg, 0xFE, static_cast<std::uint8_t>(bg * 16 + fg));
            put_glyph(4 + fg * 2, 14 + bg, 'A', static_cast<std::uint8_t>(bg * 16 + fg));
        }
    }
    // 0x9E is the 0x1E of the next line with the blink bit, 0x80, added.
    put(40, 14, "Blinking yellow on blue", 0x9E);
    put(40, 15, "Steady yellow on blue  ", 0x1E);
    // The label fills columns 40 to 45, so typed characters start at column 46. main() counts on
    // that for the cursor and for the echo.
    put(40, 17, "Type: ", 0x07);
}

void show_status(const std::string& line, int row) {
    std::string padded = line;
    // Padding to a fixed width wipes what a longer earlier line left behind; a line over 40
    // characters is cut.
    padded.resize(40, ' ');
    put(40, row, padded, 0x0A);
}

// Succeeds only if the file holds at least FONT_BYTES bytes; anything after them is ignored. After
// a short read data is already overwritten, so use it only when the result is true.
bool read_file(const char* name, std::vector<std::uint8_t>& data) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) {
        return false;
    }
    data.assign(platform::FONT_BYTES, 0);
    const std::size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    return got == data.size();
}

// Uses the wall clock and not a steady one, because main() subtracts the launch time, which
// another process took from the same clock.
long long realtime_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else, so that reading the arguments and opening the window count
    // towards the first frame.
    const long long main_ns = realtime_ns();
    const char* font_file = nullptr;
    bool timing = false;
    for (int i = 1; i < argc; ++i) {
        // A --font with no name after it fails this test and ends in the usage message.
        if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
            font_file = argv[++i];
        } else if (std::strcmp(argv[i], "--timing") == 0) {
            timing = true;
        } else {
            std::fprintf(stderr, "usage: %s [--font FILE] [--timing]\n", argv[0]);
            return 2;
        }
    }
    std::string error;
    platform::Backend* backend = platform::window::open_backend(error);
    if (backend == nullptr) {
        std::fprintf(stderr, "cannot open a window: %s\n", error.c_str());
        return 1;
    }
    platform::install_backend(backend);
    platform::reset_state();
    draw_demo_screen();
    platform::set_cursor_position(46, 17);
    platform::set_cursor_shape(platform::CURSOR_UNDERLINE);
    platform::MouseRegs regs;
    // The function numbers are those of the DOS mouse driver: 0 resets it and 1 shows the pointer.
    // The reset comes first because it leaves the pointer hidden.
    regs.ax = 0;
    platform::mouse_interrupt(regs);
    regs.ax = 1;
    platform::mouse_interrupt(regs);

    backend->present();
    if (timing) {
        // Read once, so that both figures end at the same moment.
        const long long now = realtime_ns();
        std::fprintf(stderr, "first frame %.1f ms after main", static_cast<double>(now - main_ns) / 1e6);
        if (const char* launch = std::getenv("KRONTVIX_LAUNCH_NS")) {
            std::fprintf(stderr, ", %.1f ms after launch",
                         static_cast<double>(now - std::atoll(launch)) / 1e6);
        }
        std::fputc('\n', stderr);
    }

    int typed = 0;
    // Start values that differ from an ordinary reading make the first pass write the mouse line
    // without waiting for a movement.
    std::uint16_t last_x = 0xFFFF;
    std::uint16_t last_y = 0xFFFF;
    std::uint16_t last_buttons = 0xFFFF;
    for (;;) {
        // As the BIOS wait does: the shift flags first, which makes the keys
        // that have arrived readable, then the key test.
        const std::uint16_t flags = platform::keyboard_flags();
        // Characters are read only when a key is waiting, and one key at most is handled in a
        // pass, so the mouse is polled between keys.
        if (platform::key_waiting()) {
            std::uint8_t ch = platform::read_char();
            std::uint8_t second = 0;
            if (ch == 0) {
                // A key without a character arrives as 0 and a second code. The second must be
                // taken as well, or the next pass would treat it as a key of its own. Its value is
                // not needed, since F2 is recognised by the scan code.
                second = platform::read_char();
            }
            const std::uint8_t scan = platform::last_scan_code();
            char line[64];
            std::snprintf(line, sizeof line, "Key ch %3u scan %02X flags %02X", ch, scan, flags);
            show_status(line, 19);
            (void)second;
            if (ch == 27) {
                platform::end_program(0);
            } else if (ch == 9) {
                // Adding 2 modulo 3 steps back by one without going below zero: 1, 0, 2, then 1
                // again.
                const auto shape = static_cast<platform::CursorShape>((platform::cursor_shape() + 2) % 3);
                platform::set_cursor_shape(shape);
            } else if (ch == 0 && scan == platform::SCAN_F2) {
                std::vector<std::uint8_t> font;
                // The file is read afresh on each F2, so a changed font shows without a restart.
                // If it cannot be read in full, the standard font is uploaded.
                if (font_file != nullptr && read_file(font_file, font)) {
                    platform::upload_font(font.data());
                } else {
                    platform::upload_font(platform::render::STANDARD_FONT);
                }
            } else if (ch >= 32 && typed < 30) {
                put_glyph(46 + typed, 17, ch, 0x0F);
                ++typed;
                platform::set_cursor_position(static_cast<std::int16_t>(46 + typed), 17);
            }
        }
        regs.ax = 3;
        platform::mouse_interrupt(regs);
        // The raw position is compared, and the line is written again only when it or the buttons
        // change.
        if (regs.cx != last_x || regs.dx != last_y || regs.bx != last_buttons) {
            last_x = regs.cx;
            last_y = regs.dx;
            last_buttons = regs.bx;
            char line[64];
            // The position comes in units of 8 to a cell, counted from 0: 100 gives column 100 / 8
            // + 1 = 13.
            std::snprintf(line, sizeof line, "Mouse col %2u row %2u buttons %u", regs.cx / 8 + 1, regs.dx / 8 + 1,
                          regs.bx);
            show_status(line, 20);
        }
    }
}

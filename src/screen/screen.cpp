/*
 * Draws on the 80 x 25 text screen, whose cells are pairs of a character byte and an attribute
 * byte in the platform's video memory. The single-cell routines turn a 1-based column and row into
 * a byte offset and go through the peek and poke routines, which ignore whatever lies off the
 * screen. Texts take another path: they are written at the console cursor in the console's current
 * attribute, so the colours must be set first. Boxes use both paths and compose their titles in
 * the shared text_scratch line.
 */
#include "screen/screen.h"

#include <cstring>

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen_state.h"

// Indexed by the low two style bits, so the order must stay FRAME_BLANK, FRAME_SINGLE,
// FRAME_DOUBLE. The codes are spaces or code page 437 line characters.
const std::array<FrameSet, 3> frame_sets = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
}};

// ------------------------------------------------------- memory access ---

namespace {

// Text video memory: offsets outside the 4000 bytes are dropped on writes
// and read as 0, so no caller can reach past the screen.
bool video_offset_ok(std::uint16_t offset, std::uint16_t size) {
    // The sum is computed as int, so it cannot wrap at 16 bits: 0xFFFF + 1 gives 65536 and is
    // rejected.
    return offset + size <= platform::SCREEN_BYTES;
}

std::uint16_t cell_offset(std::int16_t col, std::int16_t row) {
    if (col < 1 || col > 80 || row < 1 || row > 25) {
        return 0xFFFF;  // no cell: every access below rejects it
    }
    // 160 bytes a row and 2 a cell: column 80, row 25 gives 3840 + 158 = 3998, the last cell.
    return static_cast<std::uint16_t>((row - 1) * 160 + (col - 1) * 2);
}

}  // namespace

std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset) {
    if (segment == VIDEO_SEGMENT && video_offset_ok(offset, 1)) {
        return platform::video_memory()[offset];
    }
    if (segment == BIOS_DATA_SEGMENT && offset == BIOS_SHIFT_FLAGS) {
        return static_cast<std::uint8_t>(platform::keyboard_flags() & 0xFF);
    }
    return 0;
}

std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset) {
    if (segment == VIDEO_SEGMENT && video_offset_ok(offset, 2)) {
        const std::uint8_t* v = platform::video_memory();
        // Low byte first: the character lands in bits 0-7 and the attribute in bits 8-15, the
        // layout poke_word writes back.
        return static_cast<std::uint16_t>(v[offset] | (v[offset + 1] << 8));
    }
    if (segment == BIOS_DATA_SEGMENT && offset == BIOS_SHIFT_FLAGS) {
        return platform::keyboard_flags();
    }
    return 0;
}

void poke_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    if (segment == VIDEO_SEGMENT && video_offset_ok(offset, 1)) {
        platform::video_memory()[offset] = value;
    }
}

void poke_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    if (segment == VIDEO_SEGMENT && video_offset_ok(offset, 2)) {
        std::uint8_t* v = platform::video_memory();
        v[offset] = static_cast<std::uint8_t>(value & 0xFF);
        v[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

// -------------------------------------------------------------- cells ---

void put_char(std::int16_t col, std::int16_t row, std::uint8_t ch) {
    poke_byte(VIDEO_SEGMENT, cell_offset(col, row), ch);
}

void put_attr(std::int16_t col, std::int16_t row, std::uint8_t attr) {
    const std::uint16_t offset = cell_offset(col, row);
    // Without this test the + 1 would wrap 0xFFFF to offset 0, and an off-screen cell would
    // overwrite the character at the top left.
    if (offset != 0xFFFF) {
        poke_byte(VIDEO_SEGMENT, static_cast<std::uint16_t>(offset + 1), attr);
    }
}

void put_cell(std::int16_t col, std::int16_t row, std::uint8_t ch, std::uint8_t attr) {
    put_char(col, row, ch);
    put_attr(col, row, attr);
}

void put_cell_word(std::int16_t col, std::int16_t row, std::uint16_t word) {
    poke_word(VIDEO_SEGMENT, cell_offset(col, row), word);
}

void put_cell_pair(std::int16_t col, std::int16_t row, const std::uint8_t* pair) {
    put_cell(col, row, pair[0], pair[1]);
}

std::uint8_t get_char(std::int16_t col, std::int16_t row) {
    return peek_byte(VIDEO_SEGMENT, cell_offset(col, row));
}

std::uint8_t get_attr(std::int16_t col, std::int16_t row) {
    const std::uint16_t offset = cell_offset(col, row);
    // The same wrap as in put_attr: an off-screen cell must read as 0, not as the byte at offset
    // 0.
    return offset == 0xFFFF ? 0 : peek_byte(VIDEO_SEGMENT, static_cast<std::uint16_t>(offset + 1));
}

std::uint16_t get_cell_word(std::int16_t col, std::int16_t row) {
    return peek_word(VIDEO_SEGMENT, cell_offset(col, row));
}

void put_cells(std::int16_t col, std::int16_t row, const std::uint8_t* cells, std::int16_t count) {
    const std::uint16_t offset = cell_offset(col, row);
    if (offset == 0xFFFF || count <= 0) {
        return;
    }
    const auto bytes = static_cast<std::uint16_t>(count * 2);
    // The run is copied whole or not at all. It may flow from column 80 into the next row, but 3
    // cells from column 79 of row 25 need bytes 3996 to 4001 and are dropped.
    if (video_offset_ok(offset, bytes)) {
        std::memcpy(platform::video_memory() + offset, cells, bytes);
    }
}

// --------------------------------------------------------------- text ---

void set_text_colours(std::uint8_t background, std::uint8_t foreground) {
    // Background in the high four bits, foreground in the low four: 7 and 0 give 0x70. This
    // affects only console writes; the cell routines take their attribute as an argument.
    platform::set_text_attribute(static_cast<std::uint8_t>(background * 16 + foreground));
}

void cursor_hide() { platform::set_cursor_shape(platform::CURSOR_HIDDEN); }
void cursor_normal() { platform::set_cursor_shape(platform::CURSOR_UNDERLINE); }
void cursor_block() { platform::set_cursor_shape(platform::CURSOR_BLOCK); }
void move_cursor(std::int16_t col, std::int16_t row) { platform::set_cursor_position(col, row); }

void print_at(std::int16_t row, const char* text, std::int16_t col) {
    const std::size_t length = std::strlen(text);
    if (col == -1) {
        // Centring: a text of 10 characters starts at (81 - 10) / 2 = 35 and ends in column 44.
        col = static_cast<std::int16_t>(static_cast<std::uint16_t>(81 - length) / 2);
    }
    platform::set_cursor_position(col, row);
    platform::console_write(text, length);
}

void print_at_xy(std::int16_t col, std::int16_t row, const char* text) { print_at(row, text, col); }

// -------------------------------------------------------------- boxes ---

void draw_box_title(std::int16_t row, const char* title, std::int16_t left, std::int16_t width) {
    const std::size_t length = std::strlen(title);
    if (length == 0) {
        return;
    }
    cursor_hide();
    // The composed text never exceeds the scratch line; longer titles are cut.
    const std::size_t room = TEXT_SCRATCH_SIZE - 3;
    // The 3 bytes kept back are the space on each side and the closing zero. The title must not
    // itself lie in text_scratch, because the copy would then overlap its source.
    const std::size_t shown = length < room ? length : room;
    text_scratch[0] = ' ';
    std::memcpy(text_scratch + 1, title, shown);
    text_scratch[shown + 1] = ' ';
    text_scratch[shown + 2] = 0;
    // Centres the title between the frame corners. With width 20 and a title of 6 the offset is 7:
    // the leading space falls on left + 7 and the title on left + 8 to left + 13, leaving 7 cells
    // on either side.
    const auto offset = static_cast<std::uint16_t>(static_cast<std::uint16_t>(width - length) / 2);
    print_at(row, text_scratch, static_cast<std::int16_t>(left + offset));
}

void draw_box(std::int16_t col, std::int16_t row, std::int16_t width, std::int16_t height,
              std::uint8_t background, std::uint8_t foreground, const char* title, std::uint8_t style) {
    // Width and height count the inside cells only. The frame adds one cell on each side, and a
    // margin one more blank column at the left and right, which moves the frame itself to col + 1.
    const int m = (style & BOX_MARGIN) ? 1 : 0;
    const auto attr = static_cast<std::uint8_t>(background * 16 + foreground);
    // A mask value of 3 names no set; the remainder turns it into the blank frame instead of
    // reading past the array.
    const FrameSet& f = frame_sets[(style & FRAME_MASK) % 3];
    const int left = col + m;

    cursor_hide();

    if (style & BOX_SHADOW) {
        // s is the first column right of the box. For column 10, row 5, width 20, height 3 and no
        // margin it is 32: the lower shadow covers columns 12 to 31 of row 10, the side shadow
        // columns 32 and 33 of rows 6 to 10.
        const int s = col + width + 2 * m + 2;
        // A box reaching too far right gets no shadow at all, not even below. With s at 79 the
        // side shadow is one column wide, so column 80 is never shaded.
        if (s < 80) {
            for (int x = col + 2; x <= s - 1; ++x) {
                // Only the attribute changes, so the text under the shadow stays in place.
                put_attr(c16(x), c16(row + height + 2), SHADOW_ATTR);
            }
            for (int y = row + 1; y <= row + height + 2; ++y) {
                put_attr(c16(s), c16(y), SHADOW_ATTR);
                if (s < 79) {
                    put_attr(c16(s + 1), c16(y), SHADOW_ATTR);
                }
            }
        }
    }

    // The title goes through the console, which must carry the box colours by then.
    set_text_colours(background, foreground);

    if (m) {
        put_cell(col, row, 0x20, attr);
    }
    put_cell(c16(left), row, f[0], attr);
    for (int x = left + 1; x <= left + width; ++x) {
        put_cell(c16(x), row, f[1], attr);
    }
    draw_box_title(row, title, c16(left), width);
    put_cell(c16(left + width + 1), row, f[2], attr);
    if (m) {
        put_cell(c16(left + width + 2), row, 0x20, attr);
    }

    // Drawn after the title, so the close mark wins where the two meet. The brackets keep the
    // frame's attribute; only the middle character gets foreground 10.
    if (style & BOX_CLOSE) {
        put_char(c16(left + 2), row, 0x5B);
        put_cell(c16(left + 3), row, 0xFE, static_cast<std::uint8_t>(background * 16 + 10));
        put_char(c16(left + 4), row, 0x5D);
    }

    for (int i = 0; i < height; ++i) {
        const auto y = c16(row + 1 + i);
        if (m) {
            put_cell(col, y, 0x20, attr);
        }
        put_cell(c16(left), y, f[3], attr);
        // Without BOX_FILL the inside keeps whatever was on the screen.
        if (style & BOX_FILL) {
            for (int x = left + 1; x <= left + width; ++x) {
                put_cell(c16(x), y, box_fill_char, attr);
            }
        }
        // The bar takes the place of the right frame side: an arrow in the first and last row, the
        // track between. At height 1 the first test wins and only the up arrow is drawn.
        if (style & BOX_SCROLL_BAR) {
            if (i == 0) {
                put_cell(c16(left + width + 1), y, 0x1E, static_cast<std::uint8_t>(0x30 + background));
            } else if (i == height - 1) {
                put_cell(c16(left + width + 1), y, 0x1F, static_cast<std::uint8_t>(0x30 + background));
            } else {
                put_cell(c16(left + width + 1), y, 0xB1, static_cast<std::uint8_t>(background * 16 + 3));
            }
        } else {
            put_cell(c16(left + width + 1), y, f[3], attr);
        }
        if (m) {
            put_cell(c16(left + width + 2), y, 0x20, attr);
        }
    }

    const auto bottom = c16(row + height + 1);
    if (m) {
        put_cell(col, bottom, 0x20, attr);
    }
    put_cell(c16(left), bottom, f[4], attr);
    for (int x = left + 1; x <= left + width; ++x) {
        put_cell(c16(x), bottom, f[1], attr);
    }
    put_cell(c16(left + width + 1), bottom, f[5], attr);
    if (m) {
        put_cell(c16(left + width + 2), bottom, 0x20, attr);
    }
}

// -------------------------------------------------------- screen save ---

void save_screen(ScreenSave* save) {
    std::memcpy(save->cells.data(), platform::video_memory(), save->cells.size());
    save->saved_col = platform::cursor_col();
    save->saved_row = platform::cursor_row();
}

void restore_screen(ScreenSave* save, std::int16_t refresh) {
    std::memcpy(platform::video_memory(), save->cells.data(), save->cells.size());
    platform::set_cursor_position(save->saved_col, save->saved_row);
    // The cursor's shape is not part of the save, so it comes back as the underline whatever it
    // was before.
    cursor_normal();
    if (refresh != 0) {
        wait_event(WAIT_REFRESH_ONLY);
    }
}

// -------------------------------------------------------------- clock ---

void draw_clock_colon(std::int16_t visible) {
    // The hidden colon is a space in the clock's attribute, so the cell keeps its colour while
    // blinking.
    put_cell(77, 25, visible != 0 ? 0x3A : 0x20, CLOCK_ATTR);
}

void draw_clock_digit(std::int16_t col, std::int16_t row, std::int16_t digit) {
    // Expects a single digit: 7 becomes 0x37, while 10 would show a colon.
    put_cell(col, row, static_cast<std::uint8_t>(0x30 + digit), CLOCK_ATTR);
}

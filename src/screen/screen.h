// Cells of the 80 x 25 colour text screen, texts, framed boxes, whole-screen
// saves and the clock cells.  Columns and rows are 1-based.
#pragma once

#include <array>
#include <cstdint>

// A computed column, row or count in the 16-bit width the records keep.
constexpr std::int16_t c16(int v) { return static_cast<std::int16_t>(v); }

// ------------------------------------------------------- memory access ---

constexpr std::uint16_t VIDEO_SEGMENT = 0xB800;
constexpr std::uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr std::uint16_t BIOS_SHIFT_FLAGS = 0x0017;

std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset);
void poke_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
void poke_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

// -------------------------------------------------------------- cells ---

void put_char(std::int16_t col, std::int16_t row, std::uint8_t ch);
void put_attr(std::int16_t col, std::int16_t row, std::uint8_t attr);
void put_cell(std::int16_t col, std::int16_t row, std::uint8_t ch, std::uint8_t attr);
void put_cell_word(std::int16_t col, std::int16_t row, std::uint16_t word);
void put_cell_pair(std::int16_t col, std::int16_t row, const std::uint8_t* pair);
std::uint8_t get_char(std::int16_t col, std::int16_t row);
std::uint8_t get_attr(std::int16_t col, std::int16_t row);
std::uint16_t get_cell_word(std::int16_t col, std::int16_t row);

// Copies count cells (character, attribute pairs) to the screen from (col, row).
void put_cells(std::int16_t col, std::int16_t row, const std::uint8_t* cells, std::int16_t count);

// --------------------------------------------------------------- text ---

// The size of the program-wide line buffer text_scratch (screen_state.h)
// for composing texts before they are drawn.
constexpr int TEXT_SCRATCH_SIZE = 160;

// Moves the console cursor to (col, row) and writes the text in the console's
// current attribute; col -1 centres the text on the row.
void print_at(std::int16_t row, const char* text, std::int16_t col);
void print_at_xy(std::int16_t col, std::int16_t row, const char* text);

// Console colours and cursor, as the logic sets them.
void set_text_colours(std::uint8_t background, std::uint8_t foreground);
void cursor_hide();
void cursor_normal();
void cursor_block();
void move_cursor(std::int16_t col, std::int16_t row);

// -------------------------------------------------------------- boxes ---

constexpr std::uint8_t FRAME_BLANK = 0x00;
constexpr std::uint8_t FRAME_SINGLE = 0x01;
constexpr std::uint8_t FRAME_DOUBLE = 0x02;
constexpr std::uint8_t FRAME_MASK = 0x03;
constexpr std::uint8_t BOX_SHADOW = 0x04;
constexpr std::uint8_t BOX_MARGIN = 0x08;
constexpr std::uint8_t BOX_FILL = 0x10;
constexpr std::uint8_t BOX_CLOSE = 0x20;
constexpr std::uint8_t BOX_SCROLL_BAR = 0x40;

// Frame characters: top-left, horizontal, top-right, vertical, bottom-left,
// bottom-right.
using FrameSet = std::array<std::uint8_t, 6>;
extern const std::array<FrameSet, 3> frame_sets;

// The character that fills the inside of a box.
constexpr std::uint8_t box_fill_char = 0x20;

constexpr std::uint8_t SHADOW_ATTR = 0x08;
constexpr std::uint8_t CLOCK_ATTR = 0x70;

void draw_box(std::int16_t col, std::int16_t row, std::int16_t width, std::int16_t height,
              std::uint8_t background, std::uint8_t foreground, const char* title, std::uint8_t style);
void draw_box_title(std::int16_t row, const char* title, std::int16_t left, std::int16_t width);

// -------------------------------------------------------- screen save ---

struct ScreenSave {
    std::array<std::uint8_t, 4000> cells{};
    std::int16_t saved_col = 1;
    std::int16_t saved_row = 1;
    bool operator==(const ScreenSave&) const = default;
};

void save_screen(ScreenSave* save);
void restore_screen(ScreenSave* save, std::int16_t refresh);


// -------------------------------------------------------------- clock ---

void draw_clock_colon(std::int16_t visible);
void draw_clock_digit(std::int16_t col, std::int16_t row, std::int16_t digit);

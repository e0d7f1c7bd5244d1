// Screens shared by the terminal demo and the tests: a fixed sequence of
// changes to an 80 x 25 screen and its cursor, made from a seeded generator
// so that both sides can build the same screen without talking.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform.h"

namespace scenes {

using Screen = std::array<std::uint8_t, platform::SCREEN_BYTES>;

struct Scene {
    Screen cells{};
    int col = 1;
    int row = 1;
    platform::CursorShape shape = platform::CURSOR_HIDDEN;
    platform::CellRect highlight;  // presented inverted; not in `cells`
};

// What the terminal is to show: the cells with the highlighted ones inverted.
inline Screen shown(const Scene& s) {
    Screen out = s.cells;
    for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
        for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
            if (s.highlight.contains(col, row)) {
                out[static_cast<std::size_t>(((row - 1) * platform::SCREEN_COLS + (col - 1)) * 2 + 1)] ^= 0x77;
            }
        }
    }
    return out;
}

struct Random {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

inline void put(Scene& s, int col, int row, std::uint8_t ch, std::uint8_t attr) {
    const auto i = static_cast<std::size_t>(((row - 1) * platform::SCREEN_COLS + (col - 1)) * 2);
    s.cells[i] = ch;
    s.cells[i + 1] = attr;
}

inline void text(Scene& s, int col, int row, const char* t, std::size_t n, std::uint8_t attr) {
    for (std::size_t k = 0; k < n && col + static_cast<int>(k) <= platform::SCREEN_COLS; ++k) {
        put(s, col + static_cast<int>(k), row, static_cast<std::uint8_t>(t[k]), attr);
    }
}

inline void random_cells(Scene& s, Random& r, int count) {
    for (int k = 0; k < count; ++k) {
        put(s, 1 + r.below(80), 1 + r.below(25), static_cast<std::uint8_t>(r.below(256)),
            static_cast<std::uint8_t>(r.below(256)));
    }
}

constexpr int STEP_COUNT = 9;

// Step k of the sequence.
inline void apply_step(int k, Scene& s) {
    Random r{static_cast<std::uint32_t>(k * 7919 + 1)};
    s.highlight = {};
    switch (k % STEP_COUNT) {
    case 0:  // everything at random, blink included
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                put(s, col, row, static_cast<std::uint8_t>(r.below(256)), static_cast<std::uint8_t>(r.below(256)));
            }
        }
        s.shape = platform::CURSOR_HIDDEN;
        break;
    case 1: {  // a name holding control codes
        static const char name[] = "level \x1b[2J\x07\x9b" "31m\x0a\x0d\x08\x00 end";
        text(s, 3, 3, name, sizeof name - 1, 0x1E);
        s.col = 5;
        s.row = 3;
        s.shape = platform::CURSOR_UNDERLINE;
        break;
    }
    case 2:
        random_cells(s, r, 30);
        break;
    case 3:
        for (int row = 10; row < 18; ++row) {
            for (int col = 10; col < 30; ++col) {
                put(s, col, row, 0xB1, 0x4F);
            }
        }
        s.col = 80;
        s.row = 25;
        s.shape = platform::CURSOR_BLOCK;
        break;
    case 4:  // a blank screen with a framed box
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                put(s, col, row, ' ', 0x07);
            }
        }
        for (int col = 20; col <= 60; ++col) {
            put(s, col, 8, 0xCD, 0x1F);
            put(s, col, 16, 0xCD, 0x1F);
        }
        for (int row = 9; row < 16; ++row) {
            put(s, 20, row, 0xBA, 0x1F);
            put(s, 60, row, 0xBA, 0x1F);
        }
        s.shape = platform::CURSOR_HIDDEN;
        break;
    case 5:
        random_cells(s, r, 200);
        s.col = 1;
        s.row = 1;
        s.shape = platform::CURSOR_UNDERLINE;
        break;
    case 6:  // every glyph, and blanks whose foreground changes
        for (int c = 0; c < 256; ++c) {
            put(s, 1 + c % 32, 1 + c / 32, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c == 0 ? 7 : c));
        }
        for (int col = 1; col <= 80; ++col) {
            put(s, col, 20, ' ', static_cast<std::uint8_t>(0x30 | (col & 15)));
        }
        break;
    case 7:
        random_cells(s, r, 2);
        s.shape = platform::CURSOR_HIDDEN;
        break;
    case 8:  // a highlighted block with the cursor inside it
        random_cells(s, r, 20);
        s.highlight = platform::CellRect{12, 4, 40, 15};
        s.col = 20;
        s.row = 9;
        s.shape = platform::CURSOR_UNDERLINE;
        break;
    default:
        break;
    }
}

// The screen after steps 0..k.
inline Scene scene(int k) {
    Scene s;
    for (int i = 0; i <= k; ++i) {
        apply_step(i, s);
    }
    return s;
}

// A screen like the editor's: a framed 60 x 24 map of tiles in a handful
// of colours, the item palette and level panel at the right, a bar below.
inline Scene editing_screen() {
    Scene s;
    Random r{12345};
    struct Look {
        std::uint8_t ch;
        std::uint8_t attr;
        int weight;
    };
    static const Look looks[] = {{0xB0, 0x02, 40}, {' ', 0x00, 25}, {0x04, 0x0C, 8}, {0xB2, 0x08, 8},
                                 {0x0F, 0x0E, 5},  {0x01, 0x0D, 4}, {0xDB, 0x07, 6}, {0x1E, 0x0B, 4}};
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            put(s, col, row, ' ', 0x07);
        }
    }
    for (int row = 2; row <= 23; ++row) {
        for (int col = 2; col <= 59; ++col) {
            int w = r.below(100);
            for (const Look& l : looks) {
                if (w < l.weight) {
                    put(s, col, row, l.ch, l.attr);
                    break;
                }
                w -= l.weight;
            }
        }
    }
    for (int col = 1; col <= 60; ++col) {
        put(s, col, 1, 0xDB, 0x08);
        put(s, col, 24, 0xDB, 0x08);
    }
    for (int row = 1; row <= 24; ++row) {
        put(s, 1, row, 0xDB, 0x08);
        put(s, 60, row, 0xDB, 0x08);
    }
    for (int row = 1; row <= 24; ++row) {
        put(s, 61, row, 0xBA, 0x1F);
        put(s, 80, row, 0xBA, 0x1F);
    }
    for (int item = 0; item < 36; ++item) {
        const Look& l = looks[item % 8];
        const int col = 63 + (item % 4) * 4;
        const int row = 2 + item / 4;
        put(s, col, row, l.ch, l.attr);
        put(s, col + 1, row, l.ch, l.attr);
    }
    static const char panel[] = "Level 001  Name";
    text(s, 63, 14, panel, sizeof panel - 1, 0x1E);
    static const char level[] = "WAREHOUSE OF GEARS";
    text(s, 62, 15, level, sizeof level - 1, 0x1B);
    static const char bar[] = " File  Edit  Options  Help                                                12:34 ";
    text(s, 1, 25, bar, sizeof bar - 1, 0x70);
    return s;
}

}  // namespace scenes

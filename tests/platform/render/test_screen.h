// A screen of blanks in light grey on black and a font whose glyphs all
// differ, so a cell drawn from the wrong glyph or row shows; the frame over
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/render/render.h"

namespace render_test {

struct TestScreen {
    TestScreen() {
        for (std::size_t i = 0; i < screen.size(); i += 2) {
            screen[i] = ' ';
            screen[i + 1] = 0x07;
        }
        for (std::size_t i = 0; i < font.size(); ++i) {
            font[i] = static_cast<std::uint8_t>(i * 37 + i / 16 * 11 + 1);
        }
        frame.screen = screen.data();
        frame.font = font.data();
    }

    void put(int col, int row, std::uint8_t ch, std::uint8_t attribute) {
        const auto offset = static_cast<std::size_t>(((row - 1) * platform::SCREEN_COLS + col - 1) * 2);
        screen[offset] = ch;
        screen[offset + 1] = attribute;
    }

    std::array<std::uint8_t, platform::SCREEN_BYTES> screen{};
    std::array<std::uint8_t, platform::FONT_BYTES> font{};
    platform::render::FrameInput frame;
};

}  // namespace render_test

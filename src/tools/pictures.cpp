/*
 * Draws level records into 32-bit pixel buffers. A level is first rendered unscaled as a screen of
 * text cells, its title band as a second screen of one row, and draw_level then samples both into
 * the final picture. The contact sheet runs draw_level on several threads and copies the results
 * into places that do not overlap. The unscaled size functions serve both paths, so the sheet's
 * spacing follows the size of the pictures.
 */
#include "tools/pictures.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "model/map_view.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"

namespace tools {
namespace {

namespace w = platform::render;

constexpr int MAP_WIDTH = LEVEL_WIDTH * w::CELL_WIDTH;    // 480
constexpr int MAP_HEIGHT = LEVEL_HEIGHT * w::CELL_HEIGHT;  // 384

// One row of text cells, `cols` wide: the level's number and its name's
// bytes, drawn as their glyphs.
void draw_band(const LevelRecord& level, int number, int cols, std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(cols) * 2);
    std::string text = " " + std::to_string(number) + "  ";
    text.append(level.name, static_cast<std::size_t>(level_name_length(level)));
    for (int c = 0; c < cols; ++c) {
        // Two bytes a cell, character then attribute. Text longer than the band is cut at cols,
        // and a shorter one is filled up with spaces so that the blue runs the full width.
        cells[static_cast<std::size_t>(c) * 2] = c < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(c)]) : ' ';
        cells[static_cast<std::size_t>(c) * 2 + 1] = TITLE_ATTRIBUTE;
    }
    w::FrameInput frame;
    frame.screen = cells.data();
    frame.font = w::STANDARD_FONT;
    frame.cols = cols;
    frame.rows = 1;
    pixels.resize(static_cast<std::size_t>(cols * w::CELL_WIDTH * w::CELL_HEIGHT));
    w::render_frame(frame, pixels.data());
}

}  // namespace

int picture_width(const PictureStyle& style) { return MAP_WIDTH * (style.square ? 2 : 1); }
int picture_height(const PictureStyle& style) { return MAP_HEIGHT + (style.title ? w::CELL_HEIGHT : 0); }

void draw_level(const LevelRecord& level, int number, const std::uint8_t* font, const PictureStyle& style,
                Picture& picture) {
    std::uint8_t cells[LEVEL_WIDTH * LEVEL_HEIGHT * 2];
    for (int i = 0; i < LEVEL_WIDTH * LEVEL_HEIGHT; ++i) {
        const TileLook& look = tile_look(level.tiles[i]);
        cells[i * 2] = look.ch;
        cells[i * 2 + 1] = look.attr;
    }
    w::FrameInput frame;
    frame.screen = cells;
    frame.font = font;
    frame.cols = LEVEL_WIDTH;
    frame.rows = LEVEL_HEIGHT;
    std::vector<std::uint32_t> map(static_cast<std::size_t>(MAP_WIDTH * MAP_HEIGHT));
    w::render_frame(frame, map.data());
    std::vector<std::uint32_t> band;
    const int width = picture_width(style);
    const int band_height = style.title ? w::CELL_HEIGHT : 0;
    if (style.title) {
        // The band is as wide as the finished picture before the scale: 60 columns, or 120 with
        // square cells. Its glyphs therefore stay 8 pixels wide while those of the map are
        // doubled.
        draw_band(level, number, width / w::CELL_WIDTH, band);
    }

    // Each pixel of the picture from the map (its column halved in square
    // cells) or the band, then repeated scale x scale.
    const int widen = style.square ? 2 : 1;
    const int scale = style.scale;
    picture.width = width * scale;
    picture.height = picture_height(style) * scale;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const int from_y = y / scale;
        std::uint32_t* to = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        if (from_y < band_height) {
            const std::uint32_t* from = band.data() + static_cast<std::size_t>(from_y * width);
            for (int x = 0; x < picture.width; ++x) {
                to[x] = from[x / scale];
            }
        } else {
            // The band's rows come off first, so the first row below the band reads row 0 of the
            // map.
            const std::uint32_t* from = map.data() + static_cast<std::size_t>((from_y - band_height) * MAP_WIDTH);
            for (int x = 0; x < picture.width; ++x) {
                // With scale 3 and square cells, x = 100 gives 100 / 3 = 33, then 33 / 2 = 16:
                // column 16 of the map.
                to[x] = from[x / scale / widen];
            }
        }
    }
}

void draw_sheet(const std::vector<LevelRecord>& levels, const std::uint8_t* font, const PictureStyle& style,
                unsigned workers, Picture& sheet) {
    PictureStyle each = style;
    // Levels on the sheet carry their band whatever the caller's style says. The steps below must
    // be taken from this copy, or they would leave no room for the band.
    each.title = true;
    const int step_x = (picture_width(each) + SHEET_GAP) * style.scale;
    const int step_y = (picture_height(each) + SHEET_GAP) * style.scale;
    const int count = static_cast<int>(levels.size());
    // Rounds up: 111 levels in rows of 10 need 12 rows, the last holding one level.
    const int rows = (count + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    // A step includes the gap after a picture, so the one past the last column is taken off again:
    // 10 * (480 + 8) - 8 = 4872 pixels at scale 1 with 8 x 16 cells.
    sheet.width = SHEET_COLUMNS * step_x - SHEET_GAP * style.scale;
    sheet.height = rows * step_y - SHEET_GAP * style.scale;
    // The fill shows in the gaps and in the unused places of the last row. The product needs the
    // wider type: a square sheet at scale 8 is 77376 x 39104 pixels, more than a 32-bit int holds.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height), w::VGA_PALETTE[0]);
    // Each worker draws whole levels into their own places on the sheet.
    std::atomic<int> next{0};
    const auto work = [&] {
        Picture picture;
        // The atomic counter hands an index to one worker alone, and different indexes mean
        // different places on the sheet, so the copying needs no lock.
        for (int i = next++; i < count; i = next++) {
            draw_level(levels[static_cast<std::size_t>(i)], i + 1, font, each, picture);
            const int left = (i % SHEET_COLUMNS) * step_x;
            const int top = (i / SHEET_COLUMNS) * step_y;
            for (int y = 0; y < picture.height; ++y) {
                std::memcpy(sheet.pixels.data() + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(sheet.width) +
                                static_cast<std::size_t>(left),
                            picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width),
                            static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t));
            }
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread does a share of the work too.
    for (unsigned k = 1; k < workers; ++k) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& t : threads) {
        // The threads use this function's locals by reference, so they must end before it returns.
        t.join();
    }
}

}  // namespace tools

/*
 * Draws the map, the palette and the level panel on the text screen and reads the cells back as
 * words, with the attribute in the high byte and the character code in the low byte. Screen
 * columns and rows count from 1, so level cell (x, y) appears at (x + 1, y + 1). The expected
 * words depend on the look table and the selected item, which the fixture therefore sets before
 * each test.
 */
#include <cstring>

#include "model/level_store.h"
#include "model/map_view.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

class MapView : public test::Machine {
protected:
    void SetUp() override {
        make_levels();
        selected_item = -1;
        tile_looks = builtin_tile_looks;
    }
};

TEST_F(MapView, DrawMapShowsTheInteriorThroughTheLookTable) {
    LevelRecord& level = *level_store.levels[3];
    // Cells are stored row by row, 60 to a row, so the index is y * 60 + x; (58, 22) appears at
    // column 59, row 23.
    level.tiles[1 * 60 + 1] = 6;     // top-left interior cell
    level.tiles[22 * 60 + 58] = 39;  // bottom-right interior cell
    level.tiles[10 * 60 + 20] = 13;  // drawable but not in the palette
    level.tiles[5 * 60 + 5] = 200;   // no look
    level.tiles[0] = 7;              // border: never drawn
    put_cell(1, 1, 'F', 0x0E);
    set_current_level(3);
    EXPECT_EQ(level_store.current_level, 3);
    EXPECT_EQ(get_cell_word(2, 2), 0x7FDB);
    EXPECT_EQ(get_cell_word(59, 23), 0x17B2);
    EXPECT_EQ(get_cell_word(21, 11), 0x0410);
    EXPECT_EQ(ch(6, 6), UNKNOWN_TILE_LOOK.ch);
    EXPECT_EQ(attr(6, 6), UNKNOWN_TILE_LOOK.attr);
    EXPECT_EQ(get_cell_word(3, 2), 0x0F20) << "tile 0 is a white blank";
    EXPECT_EQ(get_cell_word(1, 1), 0x0E00 | 'F') << "the frame cells are not the map's";
    // Column 60 is x = 59, the right border, so it keeps the blank it had before the drawing.
    EXPECT_EQ(get_cell_word(60, 12), 0x0720);
}

TEST_F(MapView, PaletteGeometryAndItems) {
    const struct {
        std::int16_t i, col, row;
    } cases[] = {{0, 64, 6}, {3, 76, 6}, {4, 64, 8}, {35, 76, 22}, {36, 64, 24}};
    // Four items make a row, with items 4 columns and rows 2 lines apart: item 35 is at column 64
    // + 3 * 4 = 76 and row 6 + 8 * 2 = 22.
    for (const auto& c : cases) {
        EXPECT_EQ(palette_col(c.i), c.col) << c.i;
        EXPECT_EQ(palette_row(c.i), c.row) << c.i;
    }
    draw_palette();
    EXPECT_EQ(get_cell_word(68, 6), 0x0C02) << "item 1 is tile 3";
    EXPECT_EQ(get_cell_word(76, 22), 0x17B2) << "item 35 is tile 39";
}

TEST_F(MapView, SelectionMarkerMovesWithoutTrace) {
    draw_palette();
    select_palette_item(35);
    EXPECT_EQ(selected_item, 35);
    // The marker is a thin frame two columns and one row away from its item: around (76, 22) it
    // runs from (74, 21) to (78, 23).
    EXPECT_EQ(get_cell_word(74, 21), 0x0CDA);
    EXPECT_EQ(get_cell_word(78, 23), 0x0CD9);
    EXPECT_EQ(get_cell_word(74, 22), 0x0CB3);
    EXPECT_EQ(get_cell_word(76, 22), 0x17B2) << "the item inside stays";
    EXPECT_EQ(get_cell_word(75, 22), 0x0720) << "the cells beside the item are untouched";
    select_palette_item(35);
    EXPECT_EQ(get_cell_word(74, 21), 0x0CDA) << "selecting again draws the same marker";
    select_palette_item(34);
    EXPECT_EQ(get_cell_word(70, 21), 0x0CDA);
    // Item 34 is at column 72, so the right edge of its marker falls on column 74, where the left
    // edge of the old one was. The old marker has to be erased before the new one is drawn, or
    // this corner would be lost.
    EXPECT_EQ(get_cell_word(74, 21), 0x0CBF) << "neighbours share their edge cells";
    EXPECT_EQ(get_cell_word(78, 21), 0x0020) << "the old marker is erased";
    EXPECT_EQ(get_cell_word(78, 22), 0x0020);
}

TEST_F(MapView, LevelPanelLines) {
    struct Case {
        std::int16_t level;
        std::uint8_t gravity, infotrons;
        const char* name;
        const char* number;
        const char* gravity_text;
        const char* infotrons_text;
    };
    const Case cases[] = {
        {0, 0, 0, "", "  1", "OFF", "  0"},
        {110, 2, 255, "TWENTY-THREE CHARACTERS", "111", "ON ", "255"},
        {41, 1, 7, "SHORT", " 42", "ON ", "  7"},
    };
    for (const Case& c : cases) {
        LevelRecord& level = *level_store.levels[static_cast<std::size_t>(c.level)];
        level.gravity = c.gravity;
        level.infotrons_needed = c.infotrons;
        // The terminating zero is not copied, so after a name of 23 characters the panel has to
        // stop by length.
        std::memcpy(level.name, c.name, std::strlen(c.name));
        level.reserved_1469 = 'X';  // never part of the name
        level_store.current_level = c.level;
        draw_level_panel();
        EXPECT_EQ(text(2, 63, 78), std::string("Level \x11 \x1B") + c.number + " \x1A \x10");
        EXPECT_EQ(text(3, 63, 78), std::string("Gravity-") + c.gravity_text + " Name");
        EXPECT_EQ(text(4, 63, 78), std::string("Infotrons ") + c.infotrons_text + " \x11\x10");
        const std::string name = c.name;
        // The 25 columns hold a blank, 23 places for the name and a blank; places the name leaves
        // free show the frame line, 18 of them after "SHORT".
        EXPECT_EQ(text(1, 18, 42), " " + name + std::string(23 - name.size(), '\xC4') + " ") << c.name;
        EXPECT_EQ(ch(1, 1), 0xC9);
        EXPECT_EQ(ch(60, 24), 0xBC);
        EXPECT_EQ(attr(63, 2), 0x0E);
    }
    // The trailing blank of "ON " erases the last letter of "OFF".
    level_store.levels[0]->gravity = 0;
    level_store.current_level = 0;
    draw_level_panel();
    level_store.levels[0]->gravity = 1;
    draw_level_panel();
    EXPECT_EQ(text(3, 71, 73), "ON ");
}

TEST_F(MapView, HotSpotHighlightPairs) {
    draw_box(61, 1, 18, 22, 0, 14, "", FRAME_DOUBLE | BOX_FILL);
    draw_level_panel();
    highlight_hot_spot(5);
    // The gravity text takes columns 63 to 73 and the highlight one more on either side; column 75
    // already belongs to "Name".
    for (int col = 62; col <= 74; ++col) {
        EXPECT_EQ(attr(col, 3), 0x2E) << col;
    }
    EXPECT_EQ(attr(75, 3), 0x0E);
    // The second call takes the highlight off again, so calls have to come in pairs.
    highlight_hot_spot(5);
    for (int col = 62; col <= 74; ++col) {
        EXPECT_EQ(attr(col, 3), 0x0E) << col;
    }
}

}  // namespace

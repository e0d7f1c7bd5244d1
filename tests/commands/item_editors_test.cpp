/*
 * Tests the colour editor and the glyph picker for a palette item by queuing keys and mouse
 * reports on the headless backend and then calling the editor, which consumes them. The input must
 * therefore be queued first and end with something that closes the editor. Callbacks placed in the
 * queue look at the screen while the editor is still open. Results are read from the shared
 * tile_looks table and from video memory, where the same tile shows both on the map and in the
 * palette.
 */
#include <cstring>

#include "commands/commands.h"
#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "menus/menu.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

using namespace platform::keys;


// The editing screen with palette item 2 (tile 2) selected and a map cell
// holding tile 2 at screen (10, 5).
class ItemEditors : public test::Machine {
protected:
    void SetUp() override {
        make_levels();
        // Tiles are stored in rows of 60 counted from 0, so row 4, column 9 is the cell at screen
        // column 10, row 5.
        level_store.levels[0]->tiles[4 * 60 + 9] = 2;
        draw_box(61, 1, 18, 22, 0, 14, "", FRAME_DOUBLE | BOX_FILL);
        set_current_level(0);
        draw_level_panel();
        draw_palette();
        select_palette_item(2);
        draw_menu_bar();
        // A known position, which the glyph picker test expects to find again afterwards.
        input_state.edit_cursor_col = 7;
        input_state.edit_cursor_row = 9;
    }
    std::uint8_t& attr_of_item() { return tile_looks[2].attr; }
    std::vector<std::uint8_t> screen() const {
        // 25 rows of 80 cells, with two bytes for each cell.
        return std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + 4000);
    }
};

TEST_F(ItemEditors, ColourStepsWrapInTheirNibble) {
    const struct {
        std::uint8_t before;
        std::uint8_t scan;
        std::uint8_t after;
    } cases[] = {{0x2F, SCAN_UP, 0x20}, {0x20, SCAN_DOWN, 0x2F}, {0xF3, SCAN_RIGHT, 0x03}, {0x03, SCAN_LEFT, 0xF3}, {0x2A, SCAN_UP, 0x2B}};
    for (const auto& c : cases) {
        attr_of_item() = c.before;
        backend.key(0, c.scan).key(CH_ENTER, SCAN_ENTER);
        edit_item_colour();
        EXPECT_EQ(attr_of_item(), c.after) << int(c.before) << " " << int(c.scan);
        EXPECT_EQ(colour_bar.open_count, 0);
    }
}

TEST_F(ItemEditors, ColourEscapeUndoesEverything) {
    const std::vector<std::uint8_t> before = screen();
    backend.key(UP).key(RIGHT).key(UP).then([&] {
        // From 0x2A, up gives 0x2B, right 0x3B and up again 0x3C.
        EXPECT_EQ(attr(10, 5), 0x3C) << "the map shows the colour live";
        EXPECT_EQ(text(25, 2, 12), "Use arrows:");
    }).key(CH_ESCAPE, SCAN_ESCAPE);
    edit_item_colour();
    EXPECT_EQ(attr_of_item(), 0x2A);
    std::vector<std::uint8_t> after = screen();
    // The first 24 rows must match in characters and colours; of row 25, where the bar was, only
    // the text of columns 1 to 60 is compared.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 24 * 160, after.begin()));
    EXPECT_EQ(text(25, 1, 60), platform::headless::row_text(before.data(), 25, 1, 60));
}

TEST_F(ItemEditors, ColourEnterKeepsTheNewLookAndPutsTheBarBack) {
    const std::vector<std::uint8_t> before = screen();
    backend.key(DOWN).key(CH_ENTER, SCAN_ENTER);
    edit_item_colour();
    EXPECT_EQ(attr_of_item(), 0x29);
    EXPECT_EQ(attr(10, 5), 0x29);
    EXPECT_EQ(attr(72, 6), 0x29) << "the palette item";
    // 150 bytes cover the first 75 cells of row 25, colours included.
    EXPECT_EQ(std::memcmp(platform::video_memory() + 24 * 160, before.data() + 24 * 160, 150), 0);
}

TEST_F(ItemEditors, ColourBarByMouse) {
    // Released on an arrow item: acts as the arrow; on "Enter Done": done.
    backend.mouse(16, 25, 1).mouse(16, 25, 0).idle(1);
    backend.mouse(12, 25, 1).mouse(12, 25, 0).idle(1);  // the label: nothing
    backend.mouse(10, 10, 1).mouse(10, 10, 0).idle(1);  // above the bar: nothing
    backend.mouse(35, 25, 1).mouse(35, 25, 0);
    edit_item_colour();
    // Only the click at column 16 counts, as one step up from 0x2A.
    EXPECT_EQ(attr_of_item(), 0x2B);
    backend.mouse(24, 25, 1).mouse(24, 25, 0).idle(1).mouse(50, 25, 1).mouse(50, 25, 0);  // left arrow, then Cansel
    edit_item_colour();
    // The left arrow would give 0x1B; undoing returns to 0x2B, the value this second call started
    // with, not to the first 0x2A.
    EXPECT_EQ(attr_of_item(), 0x2B) << "Cansel undid the step";
}

TEST_F(ItemEditors, GlyphPicker) {
    // The picker has 8 rows of 32 characters and starts at 0 on each call. Right, right, down
    // gives 2 + 32 = 34, though the case before left 255 in the tile. Steps past an edge stay put,
    // as the cases ending at 255 and 0 show.
    const struct {
        std::vector<std::uint8_t> scans;
        std::uint8_t picked;
    } cases[] = {
        {{}, 0}, {{SCAN_PGDN, SCAN_END}, 255}, {{SCAN_PGDN, SCAN_DOWN, SCAN_END, SCAN_RIGHT}, 255}, {{SCAN_RIGHT, SCAN_RIGHT, SCAN_DOWN}, 34},
        {{SCAN_END, SCAN_HOME, SCAN_PGDN, SCAN_PGUP, SCAN_LEFT, SCAN_UP}, 0},
    };
    for (const auto& c : cases) {
        for (std::uint8_t scan : c.scans) {
            backend.key(0, scan);
        }
        backend.key(CH_ENTER, SCAN_ENTER);
        pick_item_glyph();
        EXPECT_EQ(tile_looks[2].ch, c.picked);
        EXPECT_EQ(input_state.edit_cursor_col, 7) << "the edit cursor is put back";
        EXPECT_EQ(input_state.edit_cursor_row, 9);
    }
    // The last case picked character 0.
    EXPECT_EQ(ch(10, 5), 0) << "the map shows the new character";
}

TEST_F(ItemEditors, GlyphPickerByMouse) {
    backend.then([&] {
        // The grid's corners: character 0 at column 25, row 8, and 255 at column 56, row 15.
        EXPECT_EQ(get_cell_word(25, 8), 0x7000);
        EXPECT_EQ(get_cell_word(56, 15), 0x70FF);
        EXPECT_EQ(platform::cursor_col(), 25);
    }).click(26, 9);
    pick_item_glyph();
    // The click at column 26, row 9 is one column and one row into the grid: 1 + 32 = 33.
    EXPECT_EQ(tile_looks[2].ch, 33);
    const std::vector<std::uint8_t> before = screen();
    backend.click(70, 20).click(24, 10).idle(1).mouse(27, 7, 1);  // outside, on the frame, the close box
    pick_item_glyph();
    // Neither the clicks off the grid nor closing by the box picks anything, so the earlier choice
    // stays.
    EXPECT_EQ(tile_looks[2].ch, 33);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 24 * 160, screen().begin()));
}

}  // namespace

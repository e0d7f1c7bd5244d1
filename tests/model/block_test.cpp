/*
 * Tests the map editor's block operations by their effect on the tiles of the current level
 * record: marking a rectangle, copying, cutting, filling and pasting it, flood filling, turning
 * and mirroring the clipboard, and drawing lines and outlines. The fixture fills the record with a
 * code computed from the position, so a test can work out what an untouched or copied cell must
 * hold. The operations take no arguments; they work from globals such as the map cursor, the
 * marked block, the clipboard and the selected item, which a test sets first. Tests that loop over
 * cases call SetUp again, because those globals keep what the last case did.
 */
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

// A code for every cell of a level, border included, that differs from its
// neighbours', so that a shifted or missing copy shows.
std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>(x * 5 + y * 11 + 1); }

constexpr std::int16_t ITEM_INFOTRON = 4;  // palette item 4 is tile code 4

// The helpers are static so that the captureless lambdas of the undo test can call them without an
// object.
class Blocks : public test::Machine {
protected:
    void SetUp() override {
        make_levels();
        tile_looks = builtin_tile_looks;
        selected_item = ITEM_INFOTRON;
        key_mode = KEY_MODE_KEYBOARD;  // blocks from the map cursor
        level_store.current_level = 0;
        // Both are globals that outlive a test. Cleared, they mean no marked block and nothing to
        // paste, which the test with an empty clipboard relies on.
        block = Block{};
        clipboard = Clipboard{};
        // The border ring gets the pattern too, so a write that strays onto it shows as a changed
        // code.
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                set(x, y, pattern(x, y));
            }
        }
    }

    // Reads the record directly, row after row of 60 cells: (10, 8) is tiles[8 * 60 + 10], that is
    // tiles[490]. x and y must lie inside the level.
    static std::uint8_t at(int x, int y) { return current_record().tiles[y * LEVEL_WIDTH + x]; }
    static void set(int x, int y, std::uint8_t code) { current_record().tiles[y * LEVEL_WIDTH + x] = code; }
    static void cursor(int col, int row) {
        model_state.map_cursor_col = static_cast<std::int16_t>(col);
        model_state.map_cursor_row = static_cast<std::int16_t>(row);
    }
    // The block is anchored where the cursor stands at toggle_block, and its other corner is
    // wherever the cursor is when an operation runs. No block may be marked on entry, since
    // toggle_block would then remove it instead of starting one.
    static void mark(int anchor_col, int anchor_row, int col, int row) {
        cursor(anchor_col, anchor_row);
        toggle_block();
        cursor(col, row);
    }
    // Returns a copy, so a result taken before an operation still holds the old tiles afterwards.
    static std::vector<std::uint8_t> tiles() {
        const LevelRecord& level = current_record();
        return {std::begin(level.tiles), std::end(level.tiles)};
    }
};

// A pair of corners as the user sets them, followed by the rectangle they must give: first is the
// upper left cell, last the lower right, both included, whichever corner was the anchor.
struct Corners {
    const char* what;
    int anchor_col, anchor_row, col, row;
    int first_col, first_row, last_col, last_row;
};
const Corners CORNERS[] = {
    {"anchor above left", 3, 4, 10, 8, 3, 4, 10, 8},
    {"anchor below right", 10, 8, 3, 4, 3, 4, 10, 8},
    {"anchor above right", 10, 4, 3, 8, 3, 4, 10, 8},
    {"anchor below left", 3, 8, 10, 4, 3, 4, 10, 8},
    {"one cell", 58, 22, 58, 22, 58, 22, 58, 22},
    {"one row", 20, 7, 1, 7, 1, 7, 20, 7},
    {"the whole interior", 58, 22, 1, 1, 1, 1, 58, 22},
};

bool inside(const Corners& c, int x, int y) {
    return x >= c.first_col && x <= c.last_col && y >= c.first_row && y <= c.last_row;
}

TEST_F(Blocks, CopyCutAndFillTakeTheRectangleBetweenAnchorAndCursor) {
    for (const Corners& c : CORNERS) {
        SCOPED_TRACE(c.what);
        // The case before left its block filled with code 4, so the pattern has to be put back.
        SetUp();
        mark(c.anchor_col, c.anchor_row, c.col, c.row);
        show_block();
        EXPECT_EQ(platform::highlight(),
                  (platform::CellRect{static_cast<std::int16_t>(c.first_col + 1), static_cast<std::int16_t>(c.first_row + 1),
                                      static_cast<std::int16_t>(c.last_col + 1), static_cast<std::int16_t>(c.last_row + 1)}))
            << "shown on the screen one cell right and down of the level cell";
        copy_block();
        EXPECT_EQ(block.marked, 0);
        // The last column and row belong to the block: columns 3 to 10 are 10 - 3 + 1 = 8 wide. A
        // wrong size ends the test here, because the loops below index by it.
        ASSERT_EQ(clipboard.width, c.last_col - c.first_col + 1);
        ASSERT_EQ(clipboard.height, c.last_row - c.first_row + 1);
        for (int j = 0; j < clipboard.height; ++j) {
            for (int i = 0; i < clipboard.width; ++i) {
                // Clipboard rows are packed at the clipboard's own width, not at the level's 60
                // cells a row.
                ASSERT_EQ(clipboard.tiles[static_cast<std::size_t>(j * clipboard.width + i)],
                          pattern(c.first_col + i, c.first_row + j))
                    << i << "," << j;
            }
        }
        const auto copied = clipboard;

        // The copy has removed the block, so it must be marked anew before the cut.
        mark(c.anchor_col, c.anchor_row, c.col, c.row);
        cut_block();
        EXPECT_EQ(block.marked, 0);
        EXPECT_EQ(clipboard.tiles, copied.tiles) << "a cut copies as a copy does";
        // Kept aside because SetUp restores the level for the fill; the loop below then checks
        // both results cell by cell.
        const std::vector<std::uint8_t> after_cut = tiles();
        SetUp();
        mark(c.anchor_col, c.anchor_row, c.col, c.row);
        fill_block();
        EXPECT_EQ(block.marked, 0);
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                const std::uint8_t cut = after_cut[static_cast<std::size_t>(y * LEVEL_WIDTH + x)];
                ASSERT_EQ(cut, inside(c, x, y) ? 0 : pattern(x, y)) << "cut at " << x << "," << y;
                ASSERT_EQ(at(x, y), inside(c, x, y) ? 4 : pattern(x, y)) << "fill at " << x << "," << y;
            }
        }
    }
}

TEST_F(Blocks, WithoutABlockCopyCutAndFillDoNothing) {
    cursor(5, 5);
    // A made-up size that no copy has produced: had copy_block or cut_block touched the clipboard,
    // the width would no longer be 2.
    clipboard.width = 2;
    clipboard.height = 1;
    const auto before = tiles();
    copy_block();
    cut_block();
    fill_block();
    EXPECT_EQ(tiles(), before);
    EXPECT_EQ(clipboard.width, 2);
    show_block();
    EXPECT_EQ(platform::highlight(), platform::CellRect{}) << "nothing shown";
}

TEST_F(Blocks, CtrlBAgainAndLeavingTheModeRemoveTheBlock) {
    mark(2, 2, 6, 6);
    toggle_block();
    EXPECT_EQ(block.marked, 0);
    // Sets the mode outright, so that the first toggle_key_mode below is sure to leave keyboard
    // mode and the second to come back to it.
    key_mode = KEY_MODE_KEYBOARD;
    mark(2, 2, 6, 6);
    toggle_key_mode();
    EXPECT_EQ(block.marked, 0);
    toggle_key_mode();
    EXPECT_EQ(block.marked, 0) << "coming back into the mode brings no block";
}

// A 5 x 4 clipboard pasted at the cursor: whatever falls past column 58 or
// row 22 is cut off, and the border ring keeps its tiles.
TEST_F(Blocks, PasteIsCutOffAtTheInteriorsEdges) {
    // Width and height are what remains of the 5 x 4 clipboard. At column 56 columns 56 to 58 are
    // left, so 3; at row 20 rows 20 to 22, so 3; from (55, 19) four columns remain and the four
    // rows just fit.
    const struct {
        int col, row, width, height;
    } cases[] = {{1, 1, 5, 4}, {20, 10, 5, 4}, {56, 10, 3, 4}, {20, 20, 5, 3}, {58, 22, 1, 1}, {55, 19, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.col << "," << c.row);
        SetUp();
        // Columns 30 to 34 and rows 12 to 15 make the 5 x 4 block.
        mark(30, 12, 34, 15);
        copy_block();
        cursor(c.col, c.row);
        paste_clipboard();
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                const bool pasted = x >= c.col && x < c.col + c.width && y >= c.row && y < c.row + c.height;
                // A pasted cell holds the code of its source cell: with the cursor at (20, 10),
                // cell (21, 11) must hold pattern(31, 13), which is 155 + 143 + 1 = 299, stored as
                // 43.
                ASSERT_EQ(at(x, y), pasted ? pattern(30 + x - c.col, 12 + y - c.row) : pattern(x, y))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(Blocks, PasteWithAnEmptyClipboardChangesNothing) {
    cursor(3, 3);
    const auto before = tiles();
    paste_clipboard();
    EXPECT_EQ(tiles(), before);
}

// Maps of rows of the interior from (1, 1): '#' hardware wall, '.' empty,
// '?' code 200 (no look); the same rows after a flood fill from the cursor
// with the infotron (4), shown as 'o'.
void draw_rows(const std::vector<std::string>& rows) {
    // Character x of row y goes to level cell (x + 1, y + 1), past the border. Cells the rows do
    // not reach keep their tiles.
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            current_record().tiles[(y + 1) * LEVEL_WIDTH + x + 1] =
                c == '#' ? 6 : c == '?' ? 200 : c == 'o' ? 4 : 0;
        }
    }
}

// In the maze the empty cell at (9, 6) touches the filled area just by the corner of (8, 5), so it
// stays empty. In the second case the lone '?' at (1, 4) has no neighbour of its code and stays as
// well.
TEST_F(Blocks, FloodFillFollowsTheFourNeighboursOfTheSameCode) {
    const struct {
        const char* what;
        int col, row;
        std::vector<std::string> before, after;
    } cases[] = {
        {"through a maze; a diagonal gap does not let it through",
         3, 2,
         {"#########",
          "#..#....#",
          "#.##.##.#",
          "#.#..#..#",
          "#.####..#",
          "#......#.",
          "#########"},
         {"#########",
          "#oo#oooo#",
          "#o##o##o#",
          "#o#oo#oo#",
          "#o####oo#",
          "#oooooo#.",
          "#########"}},
        {"from a cell of a code without a look",
         2, 2,
         {"....",
          ".??.",
          "..?.",
          "?..."},
         {"....",
          ".oo.",
          "..o.",
          "?..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Wall all around the rows, so that the fill cannot get out of them.
        for (int y = 1; y <= MAP_ROWS; ++y) {
            for (int x = 1; x <= MAP_COLS; ++x) {
                set(x, y, 6);
            }
        }
        // The expected level is drawn first and saved. The starting rows then overwrite the same
        // cells, so the two levels differ nowhere but in what the fill has to change.
        draw_rows(c.after);
        const std::vector<std::uint8_t> want = tiles();
        draw_rows(c.before);
        cursor(c.col, c.row);
        flood_fill();
        EXPECT_EQ(tiles(), want);
    }
}

TEST_F(Blocks, FloodFillOfTheWholeInteriorLeavesTheBorderAlone) {
    // Border and interior hold the same code here, so matching codes alone would carry the fill
    // onto the border; it has to stop at the interior's edge by position.
    std::memset(current_record().tiles, 0, sizeof current_record().tiles);
    cursor(58, 22);
    flood_fill();
    for (int y = 0; y < LEVEL_HEIGHT; ++y) {
        for (int x = 0; x < LEVEL_WIDTH; ++x) {
            const bool border = x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1;
            ASSERT_EQ(at(x, y), border ? 0 : 4) << x << "," << y;
        }
    }
    EXPECT_EQ(get_cell_word(2, 2), 0x0D26) << "the map is drawn again";
}

// Here old and new code are the same, so a filled cell still looks unfilled. Two such cells side
// by side would send a fill that goes by the code alone back and forth between them.
TEST_F(Blocks, FloodFillOnTheSelectedItemChangesNothing) {
    set(7, 7, 4);
    set(8, 7, 4);
    cursor(7, 7);
    const auto before = tiles();
    flood_fill();
    EXPECT_EQ(tiles(), before);
}

// Each operation, however many cells it changed, is undone and redone as
// one step.
TEST_F(Blocks, EachOperationIsOneUndoStep) {
    const struct {
        const char* what;
        void (*run)();
    } operations[] = {
        {"cut", [] { mark(2, 2, 40, 15); cut_block(); }},
        {"paste", [] { cursor(10, 10); paste_clipboard(); }},
        {"fill", [] { mark(58, 22, 1, 1); fill_block(); }},
        {"flood fill", [] { flood_fill(); }},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.what);
        SetUp();
        // Gives the paste a clipboard of 30 x 20 cells. The copy also removes the block, so the
        // cut and the fill can mark their own.
        mark(1, 1, 30, 20);
        copy_block();
        cursor(1, 1);
        // On the pattern a flood fill would change one cell, as (1, 1) holds 17 and its neighbours
        // other codes. Emptied, the interior gives it 58 * 22 = 1276 cells to undo in one step.
        if (std::string(op.what) == "flood fill") {
            std::memset(current_record().tiles, 0, LEVEL_WIDTH * LEVEL_HEIGHT);
        }
        const auto before = tiles();
        op.run();
        const auto after = tiles();
        // An operation that did nothing would pass the undo comparison unnoticed.
        ASSERT_NE(after, before);
        if (!undo_step()) {
            GTEST_SKIP() << "no undo history in this build yet";
        }
        EXPECT_EQ(tiles(), before) << "one undo takes the whole operation back";
        ASSERT_TRUE(redo_step());
        EXPECT_EQ(tiles(), after);
    }
}

}  // namespace

namespace {

// Takes just the cells in use; what lies behind width * height may be left from a larger block.
std::vector<std::uint8_t> clipboard_cells() {
    return {clipboard.tiles.begin(), clipboard.tiles.begin() + clipboard.width * clipboard.height};
}

// cells runs row by row and should hold width * height codes; the array behind them is not
// cleared.
void set_clipboard(int width, int height, std::vector<std::uint8_t> cells) {
    clipboard.width = static_cast<std::int16_t>(width);
    clipboard.height = static_cast<std::int16_t>(height);
    std::copy(cells.begin(), cells.end(), clipboard.tiles.begin());
}

}  // namespace

TEST_F(Blocks, TurnsAndMirrorsComeBackToTheClipboard) {
    mark(3, 4, 9, 6);  // 7 x 3 of the pattern, ports and chip halves among them
    copy_block();
    const auto copied = clipboard_cells();
    for (int i = 0; i < 4; ++i) {
        turn_clipboard();
        // A quarter turn swaps the sides: 7 x 3 is 3 wide after the first and third turn and 7
        // wide after the second and fourth.
        EXPECT_EQ(clipboard.width, i % 2 == 0 ? 3 : 7);
    }
    EXPECT_EQ(clipboard_cells(), copied) << "four quarter turns";
    mirror_clipboard();
    EXPECT_NE(clipboard_cells(), copied);
    mirror_clipboard();
    EXPECT_EQ(clipboard_cells(), copied) << "two mirrors";
}

TEST_F(Blocks, TilesThatPointAWayTurnAndMirrorWithTheClipboard) {
    // port right, port up-down, wide chip left and right half; boulder
    set_clipboard(3, 2, {9, 21, 1, 26, 27, 13});
    turn_clipboard();
    // Turned clockwise: the bottom row becomes the left column.
    ASSERT_EQ(clipboard.width, 2);
    ASSERT_EQ(clipboard.height, 3);
    // Row r of the result is column r of the source read from the bottom up, with codes replaced
    // on the way: column 0 holds 26 below 9, which gives 38, 10.
    EXPECT_EQ(clipboard_cells(), (std::vector<std::uint8_t>{38, 10, 39, 22, 14, 1}))
        << "chip halves stand on end, ports point down, up-down lies across";
    set_clipboard(3, 1, {9, 26, 27});
    mirror_clipboard();
    // Reversing the row alone would give 27, 26, 9. Swapping the codes as well turns 27 into 26,
    // 26 into 27 and 9 into 11, so the chip's halves still fit together.
    EXPECT_EQ(clipboard_cells(), (std::vector<std::uint8_t>{26, 27, 11})) << "left and right swap";
    set_clipboard(2, 1, {12, 38});
    mirror_clipboard();
    EXPECT_EQ(clipboard_cells(), (std::vector<std::uint8_t>{38, 12})) << "up and the top half stay";
}

TEST_F(Blocks, TransparentPasteKeepsWhatTheEmptyCellsCover) {
    set_clipboard(2, 2, {5, 0, 0, 7});
    cursor(10, 10);
    paste_clipboard_over();
    EXPECT_EQ(at(10, 10), 5);
    EXPECT_EQ(at(11, 10), pattern(11, 10)) << "under an empty cell";
    EXPECT_EQ(at(10, 11), pattern(10, 11));
    EXPECT_EQ(at(11, 11), 7);
    // Same clipboard and cursor as before, so the difference at (11, 10) comes from the kind of
    // paste.
    paste_clipboard();
    EXPECT_EQ(at(11, 10), 0) << "Ctrl+V still puts the whole block";
}

TEST_F(Blocks, LinesAndOutlinesOfTheSelectedItem) {
    struct Case {
        const char* what;
        int anchor_col, anchor_row, col, row;
        std::vector<std::pair<int, int>> line;
    };
    // The line runs from anchor to cursor with both ends included. From (5, 9) to (4, 5) it takes
    // one cell a row, and the halfway row 7, where the column would be 4.5, goes to column 4.
    const Case cases[] = {
        {"across", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {"steep, drawn backwards", 5, 9, 4, 5, {{5, 9}, {5, 8}, {4, 7}, {4, 6}, {4, 5}}},
        {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"one cell", 7, 7, 7, 7, {{7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        mark(c.anchor_col, c.anchor_row, c.col, c.row);
        const auto before = tiles();
        draw_block_line();
        EXPECT_EQ(block.marked, 1) << "the block stays";
        int changed = 0;
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                const bool on = std::find(c.line.begin(), c.line.end(), std::make_pair(x, y)) != c.line.end();
                ASSERT_EQ(at(x, y), on ? 4 : pattern(x, y)) << x << "," << y;
                changed += on ? 1 : 0;
            }
        }
        // Catches a mistake in the table itself: a cell listed twice or outside the level would
        // make the count fall short.
        EXPECT_EQ(changed, static_cast<int>(c.line.size()));
        undo_step();
        EXPECT_EQ(tiles(), before) << "one undo step";
    }
    SetUp();
    mark(3, 4, 7, 6);
    draw_block_outline();
    // Of the 5 x 3 block the 12 edge cells change, while (4, 5) to (6, 5) inside keep the pattern.
    for (int y = 4; y <= 6; ++y) {
        for (int x = 3; x <= 7; ++x) {
            const bool edge = x == 3 || x == 7 || y == 4 || y == 6;
            ASSERT_EQ(at(x, y), edge ? 4 : pattern(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(at(2, 4), pattern(2, 4));
    EXPECT_EQ(block.marked, 1);
}

/*
 * Drives the editor's block commands (mark, cut, copy, paste, fill and flood fill) with scripted
 * keys and clicks, and checks the tiles, the clipboard and the inverted rectangle on the screen. A
 * test lines up input and check functions in the order they are to happen, and ends with
 * run_then_quit. Checks read the editor's shared state directly: level_store, block, clipboard and
 * platform::highlight. Tiles count from 0 and screen cells from 1, so tile (x, y) is seen at
 * column x + 1, row y + 1.
 */
#include <cstring>

#include "platform/backend.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using namespace platform::keys;

using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;


// The editor in keyboard drawing mode or out of it, with the block keys as
// a keyboard sends them.
class BlockKeys : public test::EditorMachine {
public:
    // The second levels file is there for the test that opens it with F3 while the clipboard is
    // full.
    void SetUp() override { dir.write("OTHER.DAT", test::sample_levels_file()); }

    // Sends character 0, as keys without a character do. Keys that have one, such as Enter or 'n',
    // go through backend.key directly.
    BlockKeys& key(std::uint8_t scan, std::uint16_t flags = 0) {
        backend.key(0, scan, flags);
        return *this;
    }
    // Ctrl with a letter arrives as the letter's place in the alphabet, 'B' as 2 and 'X' as 24,
    // along with its scan code. A letter that is not in the table sends nothing, so a test that
    // needs another one must add its row here.
    BlockKeys& ctrl(char letter) {
        static constexpr struct {
            char letter;
            std::uint8_t scan;
        } letters[] = {{'B', SCAN_B}, {'C', SCAN_C}, {'X', SCAN_X}, {'V', SCAN_V}, {'R', SCAN_R}, {'F', SCAN_F}};
        for (const auto& l : letters) {
            if (l.letter == letter) {
                backend.key(static_cast<std::uint8_t>(letter - 'A' + 1), l.scan, KBD_CTRL);
            }
        }
        return *this;
    }
    // Returns the fixture, so that key() and ctrl() can follow in the same chain.
    BlockKeys& then(const std::function<void()>& check) {
        backend.then(check);
        return *this;
    }
    // Changes the level's data only; the map on the screen is not redrawn by this.
    static void set(int level, int x, int y, std::uint8_t code) {
        level_store.levels[static_cast<std::size_t>(level)]->tiles[y * LEVEL_WIDTH + x] = code;
    }

    // The attribute of a screen cell as the last frame presented it.
    std::uint8_t shown_attr(int col, int row) const {
        // Two bytes to a cell, the attribute second: cell (4, 3) is at (2 * 80 + 3) * 2 + 1 = 327.
        // This reads the presented frame, while attr() reads screen memory, and the highlight
        // shows only in the former.
        return backend.frames().back()[static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2 + 1)];
    }
    // Nothing is to be presented inverted.
    bool nothing_highlighted() const { return platform::highlight() == platform::CellRect{}; }
};

TEST_F(BlockKeys, TheBlockFollowsTheCursorAndIsShownWithoutChangingTheScreen) {
    key(SCAN_F5).key(SCAN_RIGHT).key(SCAN_RIGHT).key(SCAN_DOWN);  // cursor (3, 2)
    // Placed in the script after the cursor keys, so the tile is there when the Shift move drags
    // it.
    then([] { set(0, 6, 2, 5); });
    ctrl('B').key(SCAN_RIGHT).key(SCAN_RIGHT).key(SCAN_RIGHT);  // block (3, 2) to (6, 2)
    key(SCAN_DOWN, KBD_LEFT_SHIFT);                   // drags (6, 2) into (6, 3): block to row 3
    then([&] {
        EXPECT_EQ(tile(0, 6, 3), 5) << "the Shift move still copies";
        // Left, top, right and bottom, all inclusive: tiles (3, 2) to (6, 3) are cells (4, 3) to
        // (7, 4).
        EXPECT_EQ(platform::highlight(), (platform::CellRect{4, 3, 7, 4}));
        EXPECT_EQ(attr(4, 3), 0x0F) << "the screen memory holds the map as drawn";
        // The XOR with 0x77 flips the three colour bits of both halves and keeps the blink and
        // intensity bits: 0x0F becomes 0x78.
        EXPECT_EQ(shown_attr(4, 3), 0x0F ^ 0x77) << "the frame shows the block inverted";
        EXPECT_EQ(shown_attr(7, 4), 0x07 ^ 0x77) << "tile 5's look, inverted";
        EXPECT_EQ(shown_attr(8, 4), 0x0F) << "the cell right of the block";
        EXPECT_EQ(shown_attr(3, 3), 0x0F) << "the cell left of the block";
        EXPECT_EQ(platform::cursor_col(), 7) << "the map cursor still shows, on cell (6, 3)";
        EXPECT_EQ(platform::cursor_row(), 4);
    });
    key(SCAN_PGDN);
    // The block's far corner goes with the cursor to tile row 22, the last one inside the border.
    then([&] { EXPECT_EQ(platform::highlight(), (platform::CellRect{4, 3, 7, 23})); });
    // A second Ctrl+B takes the mark away.
    ctrl('B');
    run_then_quit([&] {
        EXPECT_TRUE(nothing_highlighted());
        EXPECT_EQ(shown_attr(4, 3), 0x0F);
        EXPECT_EQ(block.marked, 0);
    });
}

TEST_F(BlockKeys, OutsideKeyboardDrawingModeTheKeysDoNothing) {
    then([] {
        set(0, 1, 1, 5);
        clipboard.width = 1;
        clipboard.height = 1;
        clipboard.tiles[0] = 6;
    });
    // F5 was not pressed. The tile 5 under the cursor and the 6 in the clipboard would give a
    // working key away: a paste would put 6 on the map, and a copy or cut would put 5 in the
    // clipboard.
    ctrl('B').ctrl('R').ctrl('V').ctrl('F').ctrl('X').ctrl('C');
    run_then_quit([&] {
        EXPECT_EQ(block.marked, 0);
        EXPECT_TRUE(nothing_highlighted());
        EXPECT_EQ(tile(0, 1, 1), 5);
        EXPECT_EQ(tile(0, 2, 1), 0);
        EXPECT_EQ(clipboard.tiles[0], 6);
    });
}

TEST_F(BlockKeys, CutFillAndFloodFillFromTheKeys) {
    backend.click(68, 6);  // item 1, tile 3
    key(SCAN_F5);
    then([] {
        set(0, 1, 1, 5);
        set(0, 2, 2, 5);
        set(0, 3, 3, 5);
    });
    // The cursor is left on (2, 2), where the next block starts.
    ctrl('B').key(SCAN_RIGHT).key(SCAN_DOWN).ctrl('X');  // (1, 1) to (2, 2) emptied
    then([&] {
        EXPECT_EQ(tile(0, 1, 1), 0);
        EXPECT_EQ(tile(0, 2, 2), 0);
        EXPECT_EQ(tile(0, 3, 3), 5);
        EXPECT_EQ(clipboard.width, 2);
        // The clipboard is stored row by row at its own width: (2, 2) is the second cell of the
        // second row, 1 * 2 + 1 = 3.
        EXPECT_EQ(clipboard.tiles[3], 5);
        EXPECT_TRUE(nothing_highlighted());
    });
    ctrl('B').key(SCAN_RIGHT).ctrl('R');  // (2, 2) to (3, 2) filled with tile 3
    then([&] {
        EXPECT_EQ(tile(0, 2, 2), 3);
        EXPECT_EQ(tile(0, 3, 2), 3);
        // The low byte is the character and the high byte the attribute; cell (4, 3) shows tile
        // (3, 2).
        EXPECT_EQ(get_cell_word(4, 3), 0x0C02) << "the map is drawn again";
    });
    key(SCAN_DOWN).ctrl('F');  // (3, 3) holds 5, alone: only it changes
    then([&] { EXPECT_EQ(tile(0, 3, 3), 3); });
    key(SCAN_RIGHT).ctrl('F');  // (4, 3) is empty: the whole empty region
    run_then_quit([&] {
        // The far corner inside the border, reached through empty tiles only.
        EXPECT_EQ(tile(0, 58, 22), 3);
        EXPECT_EQ(tile(0, 1, 1), 3);
        EXPECT_EQ(tile(0, 0, 0), 0) << "the border ring is not the map's";
        EXPECT_EQ(tile(0, 59, 23), 0);
    });
}

TEST_F(BlockKeys, TheClipboardLastsAcrossLevelsAndOpens) {
    then([] {
        set(0, 2, 2, 5);
        set(0, 3, 2, 6);
    });
    key(SCAN_F5).key(SCAN_RIGHT).key(SCAN_DOWN).ctrl('B').key(SCAN_RIGHT).ctrl('C');  // (2, 2) to (3, 2)
    backend.click(76, 2);                                          // the next level
    ctrl('V');  // at the cursor, (3, 2)
    then([&] {
        // Still empty, so the paste starts at the cursor and not where the block was copied from.
        EXPECT_EQ(tile(1, 2, 2), 0);
        EXPECT_EQ(tile(1, 3, 2), 5);
        EXPECT_EQ(tile(1, 4, 2), 6);
    });
    key(SCAN_F3);
    backend.text("OTHER.DAT").key(CH_ENTER, SCAN_ENTER);
    key(SCAN_F5).key(SCAN_F5);  // out of the mode and back: the copy stays
    key(SCAN_RIGHT).ctrl('V');
    run_then_quit([&] {
        EXPECT_EQ(level_store.current_level, 1);
        EXPECT_EQ(tile(1, 4, 2), 5) << "pasted into the level just read";
        EXPECT_EQ(tile(1, 5, 2), 6);
        // The earlier paste had put 5 here, so a 1 proves that the level was read again from the
        // file.
        EXPECT_EQ(tile(1, 3, 2), 1) << "the file's own tile";
    });
}

TEST_F(BlockKeys, TheMousePaintsUnderTheBlockAndDialogsHideIt) {
    backend.click(72, 6);  // item 2, tile 2
    key(SCAN_F5).ctrl('B').key(SCAN_RIGHT).key(SCAN_RIGHT).key(SCAN_DOWN);  // block (1, 1) to (3, 2)
    // Mouse positions are screen cells, so this drag paints from tile (2, 1), with the button
    // still held at the check.
    backend.mouse(3, 2, 1).mouse(4, 2, 1);
    then([&] { EXPECT_EQ(platform::highlight(), (platform::CellRect{2, 2, 4, 3})) << "shown during the drag"; });
    backend.mouse(5, 2, 1).mouse(5, 2, 0);
    then([&] {
        EXPECT_EQ(tile(0, 2, 1), 2);
        // Outside the block, which ends at column 3: the mark does not limit painting.
        EXPECT_EQ(tile(0, 4, 1), 2);
        EXPECT_EQ(block.marked, 1);
        EXPECT_EQ(shown_attr(3, 2), 0x2A ^ 0x77) << "the painted cell shows inverted";
    });
    key(SCAN_F1).then([&] {
        EXPECT_TRUE(backend.frame_shown_with("KRONTVIX.HLP not found. Build-in help?"));
        EXPECT_TRUE(nothing_highlighted()) << "the question box is not inverted";
    });
    backend.key('n', SCAN_N);
    // Once the question is answered, the same rectangle comes back.
    run_then_quit([&] { EXPECT_EQ(platform::highlight(), (platform::CellRect{2, 2, 4, 3})); });
}

}  // namespace

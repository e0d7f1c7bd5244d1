#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using platform::KBD_CTRL;


class LevelCheckBox : public test::EditorMachine {
protected:
    std::vector<std::uint8_t> screen() const {
        const std::uint8_t* v = platform::video_memory();
        return {v, v + platform::SCREEN_BYTES};
    }
    // Ctrl+K, a look at the box, the key or click that closes it; then the
    // screen must be what it was before.
    void check_then(const std::function<void()>& look, const std::function<void()>& close) {
        backend.then([this] { before_.push_back(screen()); }).key(CH_CTRL_K, SCAN_K, KBD_CTRL).then(look);
        close();
        backend.then([this] {
            ASSERT_FALSE(before_.empty());
            EXPECT_EQ(screen(), before_.back()) << "the screen under the box is back";
            ++closed_;
        });
    }

    std::vector<std::vector<std::uint8_t>> before_;
    int closed_ = 0;
};

TEST_F(LevelCheckBox, NoProblemsFoundAndEveryWayToClose) {
    // The box of one line: interior 30 x 5 at column 24, row 9; the text on
    // row 11 from column 27, the Ok button on row 13 from column 36.
    const auto look = [this] {
        EXPECT_EQ(text(9, 31, 48), " Check of level 1 ");
        EXPECT_EQ(text(11, 27, 43), "No problems found");
        EXPECT_EQ(text(13, 37, 42), "  Ok  ");
    };
    check_then(look, [this] { backend.key(CH_ENTER, SCAN_ENTER); });
    check_then(look, [this] { backend.key(CH_ESCAPE, SCAN_ESCAPE); });
    check_then(look, [this] { backend.key('o', SCAN_O); });
    check_then(look, [this] { backend.click(38, 13); });  // on Ok
    check_then(look, [this] { backend.click(3, 3); });    // anywhere else: the map is not painted
    run_then_quit([this] {
        EXPECT_EQ(closed_, 5);
        EXPECT_EQ(tile(0, 2, 2), 0);
    });
}

TEST_F(LevelCheckBox, ProblemsOneALineInBothModesAndNothingChanges) {
    backend.then([] {
        level_store.levels[4]->tiles[22 * LEVEL_WIDTH + 40] = 41;  // below the box
        level_store.levels[4]->name[0] = 0x1B;
    });
    backend.click(76, 2).click(76, 2).click(76, 2).click(76, 2);  // to level 5
    const auto look = [this] {
        // Five lines, the widest 62 characters: interior 66 x 9 at column
        // 6, row 7; the text from column 9, row 9.
        EXPECT_EQ(text(7, 31, 48), " Check of level 5 ");
        EXPECT_EQ(text(9, 9, 17), "no player");
        EXPECT_EQ(text(10, 9, 15), "no exit");
        EXPECT_EQ(text(11, 9, 40), "x 40, y 22: unknown tile code 41");
        EXPECT_EQ(text(12, 9, 70), "x 0, y 0: 164 border cells not hardware wall, a save sets them");
        EXPECT_EQ(text(13, 9, 51), "name character 1 is byte 27, outside 32-126");
    };
    check_then(look, [this] { backend.key(CH_ESCAPE, SCAN_ESCAPE); });
    backend.key(0, SCAN_F5).key(0, SCAN_RIGHT, KBD_CTRL);  // drawing mode, the player item
    check_then(look, [this] { backend.key(CH_ENTER, SCAN_ENTER); });
    run_then_quit([this] {
        EXPECT_EQ(closed_, 2);
        EXPECT_EQ(key_mode, KEY_MODE_KEYBOARD);
        EXPECT_EQ(level_store.current_level, 4);
        EXPECT_EQ(tile(4, 40, 22), 41);
        EXPECT_EQ(tile(4, 1, 1), 0) << "the Enter that closed the box did not draw";
    });
}

}  // namespace

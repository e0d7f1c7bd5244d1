#include <cstring>

#include "model/level_store.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

class LevelStoreTest : public test::Machine {};

// The program's own store at start-up, whatever an earlier run left in it:
// LEVELS.DAT, level 1 current, all 111 buffers there with their load flags
// set; at the end the buffers are released.
class ProgramStore : public test::EditorMachine {};

TEST_F(ProgramStore, AtStartUp) {
    level_store.current_level = 9;
    std::strcpy(level_store.current_file_name, "OTHER.DAT");
    run_then_quit([&] {
        EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT");
        EXPECT_EQ(level_store.current_level, 0);
        for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
            EXPECT_NE(level_store.levels[i], nullptr) << i;
            EXPECT_EQ(level_store.load_flags[i], 1) << i;
        }
    });
    for (const LevelRecord* level : level_store.levels) {
        EXPECT_EQ(level, nullptr);
    }
}

TEST_F(LevelStoreTest, ToggleGravityWorksOnEightBits) {
    make_levels();
    level_store.current_level = 7;
    const struct {
        std::uint8_t before, after;
    } cases[] = {{0, 1}, {1, 0}, {2, 255}, {255, 2}};
    for (const auto& c : cases) {
        level_store.levels[7]->gravity = c.before;
        toggle_gravity();
        EXPECT_EQ(level_store.levels[7]->gravity, c.after) << int(c.before);
    }
    EXPECT_EQ(level_store.levels[6]->gravity, 0) << "only the current level changes";
}

}  // namespace

#include "model/level_store.h"
#include "support/harness.h"

namespace {

class LevelStoreTest : public test::Machine {};

TEST_F(LevelStoreTest, StartsAsTheDefault) {
    const LevelStore fresh;
    EXPECT_STREQ(fresh.current_file_name, "LEVELS.DAT");
    EXPECT_EQ(fresh.current_level, 0);
    for (const LevelRecord* level : fresh.levels) {
        EXPECT_EQ(level, nullptr);
    }
    for (std::int16_t flag : fresh.load_flags) {
        EXPECT_EQ(flag, 0);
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

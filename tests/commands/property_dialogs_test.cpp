/*
 * Checks the dialogs for the level number, the level name and the infotron count, together with
 * the number parser. The dialog functions are called directly, without the editor's main loop, so
 * the keys and clicks that fill and close a dialog must be queued before the call. The results are
 * read from the return value, from level_store and from the screen.
 */
#include <cstring>

#include "commands/commands.h"
#include "model/level_store.h"
#include "dialogs/dialog.h"
#include "files/help.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {


class PropertyDialogs : public test::Machine {
protected:
    void SetUp() override {
        make_levels();
        // Index 4 is neither the first level nor the fallback 0, so a kept number and a rejected
        // one can be told apart.
        level_store.current_level = 4;
    }
    // Tied to index 4, not to current_level, which some tests change.
    LevelRecord& level() { return *level_store.levels[4]; }
    // Types a text into the field as the first keys (which replace it), then Enter.
    void type_and_enter(const std::string& typed) { backend.text(typed).key(platform::keys::ENTER); }
};

TEST_F(PropertyDialogs, NumberParseFollowsTheIntegerConversion) {
    const struct {
        const char* text;
        bool read;
        std::int16_t value;
    } cases[] = {
        {"111", true, 111}, {"0x10", true, 16}, {"0X1f", true, 31}, {"010", true, 8}, {"7abc", true, 7},
        {"  42", true, 42}, {"-5", true, -5}, {"+9", true, 9}, {"0", true, 0}, {"08", true, 0},
        {"300", true, 300}, {"65536", true, 0}, {"", false, 0}, {"abc", false, 0}, {"- 4", false, 0},
        {"0xg", true, 0},
    };
    // The prefix picks the base: "0x10" is 16 and "010" is 8. Reading stops at the first character
    // that does not fit, so "08" is 0, and "65536" keeps its low 16 bits, also 0.
    for (const auto& c : cases) {
        // A failed read must leave this value alone.
        std::int16_t n = 1234;
        EXPECT_EQ(read_number(c.text, n), c.read) << c.text;
        EXPECT_EQ(n, c.read ? c.value : 1234) << c.text;
    }
}

TEST_F(PropertyDialogs, GoToLevel) {
    const struct {
        const char* typed;
        std::int16_t index;
    } cases[] = {{"111", 110}, {"112", 0}, {"0", 0}, {"-5", 0}, {"0x10", 15}, {"010", 7}, {"7ab", 6},
                 {"  42", 41}, {"x", 4}};
    // The typed number counts from 1 and the index from 0: "0x10" is 16, index 15. A number
    // outside 1-111 goes to index 0, while "x" is no number and keeps index 4.
    for (const auto& c : cases) {
        level_store.current_level = 4;
        type_and_enter(c.typed);
        EXPECT_EQ(ask_level_number(), c.index) << c.typed;
        EXPECT_EQ(level_store.current_level, c.index) << c.typed;
    }
}

TEST_F(PropertyDialogs, GoToLevelShowsTheNumberAndCancelKeepsIt) {
    level_store.current_level = 110;
    backend.then([&] { EXPECT_EQ(text(10, 31, 33), "111"); })
        .text("5")
        .key(CH_TAB, SCAN_TAB)
        .key(platform::keys::ENTER);  // Tab, Enter: Cancel
    EXPECT_EQ(ask_level_number(), 110);
    backend.text("5").key(CH_ESCAPE, SCAN_ESCAPE);
    EXPECT_EQ(ask_level_number(), 110);
    backend.text("5").click(45, 12);  // a click on Cancel
    EXPECT_EQ(ask_level_number(), 110);
    backend.text("5").click(31, 12);  // a click on Ok
    EXPECT_EQ(ask_level_number(), 4);
}

TEST_F(PropertyDialogs, LevelNameFillAndApply) {
    // The text fills the 23 bytes with no room for a terminator, hence memcpy and memcmp instead
    // of the string functions.
    std::memcpy(level().name, "TWENTY-THREE CHARACTERS", 23);
    level().reserved_1469 = 0xEE;
    backend.then([&] { EXPECT_EQ(text(10, 29, 51), "TWENTY-THREE CHARACTERS"); }).key(platform::keys::ENTER);
    edit_level_name();
    EXPECT_EQ(std::memcmp(level().name, "TWENTY-THREE CHARACTERS", 23), 0);

    type_and_enter("Short");
    edit_level_name();
    EXPECT_STREQ(level().name, "Short");
    // A shorter name must clear the rest of the old one, up to byte 22.
    for (int i = 5; i < 23; ++i) {
        EXPECT_EQ(level().name[i], 0) << i;
    }
    EXPECT_EQ(level().reserved_1469, 0xEE);

    // Moving first and then typing inserts; a full field overwrites.
    backend.key(CH_NONE, SCAN_HOME).text("My ").key(platform::keys::ENTER);
    edit_level_name();
    EXPECT_STREQ(level().name, "My Short");
    // Of these 26 letters, a to w fill the field; x, y and z come at the end of a full field and
    // are dropped.
    type_and_enter("abcdefghijklmnopqrstuvwxyz");
    edit_level_name();
    EXPECT_EQ(std::memcmp(level().name, "abcdefghijklmnopqrstuvw", 23), 0) << "23 characters at most";
    EXPECT_EQ(level().reserved_1469, 0xEE) << "nothing after the name changes";

    std::memcpy(level().name, "KEEP", 5);
    backend.text("zz").key(CH_ESCAPE, SCAN_ESCAPE);
    edit_level_name();
    EXPECT_STREQ(level().name, "KEEP") << "Escape changes nothing";
}

TEST_F(PropertyDialogs, Infotrons) {
    level().reserved_1471[0] = 0x5A;
    const struct {
        const char* typed;
        std::uint8_t stored;
    } cases[] = {{"200", 200}, {"255", 255}, {"256", 0}, {"300", 44}, {"-1", 255}, {"q", 255}};
    // The count is stored as its low byte: 300 - 256 = 44, and -1 becomes 255. The order matters
    // for "q", which is no number and keeps the 255 of the case before.
    for (const auto& c : cases) {
        type_and_enter(c.typed);
        edit_infotrons();
        EXPECT_EQ(level().infotrons_needed, c.stored) << c.typed;
    }
    EXPECT_EQ(level().reserved_1471[0], 0x5A);
    level().infotrons_needed = 200;
    // The byte is shown unsigned, as 200 and not as -56.
    backend.then([&] { EXPECT_EQ(text(10, 31, 33), "200"); }).key(CH_ESCAPE, SCAN_ESCAPE);
    edit_infotrons();
}

TEST_F(PropertyDialogs, DialogsRestoreTheScreen) {
    // A cell under the name field, with a look of its own, so that a box not taken away properly
    // is noticed.
    put_cell(30, 10, 'q', 0x4E);
    // 3840 bytes are 24 rows of 160; row 25 is left out of the comparison.
    const std::vector<std::uint8_t> before(platform::video_memory() + 0, platform::video_memory() + 3840);
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    edit_level_name();
    backend.key(platform::keys::ENTER);
    show_information();
    EXPECT_EQ(std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + 3840), before);
}

}  // namespace

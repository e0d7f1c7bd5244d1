/*
 * Tests the check that lists what is wrong with a level, and the texts made from its results. Most
 * tests start from a level without problems, change it, run check_level and compare the list, the
 * total and the empty flag. The list has a limited length and sums some findings up in one entry,
 * so its length and the total are separate numbers. An unused level is a case of its own: it is
 * flagged empty and gets no problems, although it has neither player nor exit.
 */
#include "model/level_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void put(LevelRecord& level, int x, int y, std::uint8_t code) { level.tiles[y * LEVEL_WIDTH + x] = code; }

// A level that can be played: hardware wall around, one player, one exit,
// two infotrons and two needed, a plain name.
LevelRecord good_level() {
    // Starts from zeros, so the interior is empty wherever nothing is put, and the four name bytes
    // copied below are followed by zeros that end the name.
    LevelRecord level{};
    for (int y = 0; y < LEVEL_HEIGHT; ++y) {
        for (int x = 0; x < LEVEL_WIDTH; ++x) {
            if (is_border_cell(x, y)) {
                put(level, x, y, BORDER_TILE);
            }
        }
    }
    put(level, 1, 1, TILE_PLAYER);
    put(level, 58, 22, TILE_EXIT);
    put(level, 10, 5, TILE_INFOTRON);
    put(level, 11, 5, TILE_INFOTRON);
    level.infotrons_needed = 2;
    std::memcpy(level.name, "GOOD", 4);
    return level;
}

// "kind x,y count value position", one a problem, for comparing in one go.
std::vector<std::string> summary(const LevelCheck& check) {
    std::vector<std::string> out;
    for (int i = 0; i < check.problem_count; ++i) {
        const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
        out.push_back(std::string(problem_kind_names[p.kind]) + " " + std::to_string(p.x) + "," +
                      std::to_string(p.y) + " " + std::to_string(p.count) + " " + std::to_string(p.value) + " " +
                      std::to_string(p.position));
    }
    return out;
}

// The buffer leaves room for the texts tested here; describe_problem cuts a text that does not
// fit.
std::string text_of(const LevelProblem& p) {
    char text[96];
    describe_problem(p, text, sizeof text);
    return text;
}

TEST(LevelChecks, OneProblemEach) {
    // Cells are searched row by row from the top: with players at (1, 1), (30, 1) and (2, 9), the
    // second is the one at (30, 1). Code 39 is still known and 40 is not. Name positions count
    // from 1, so a bad byte in name[22] is reported at 23.
    const struct {
        const char* what;
        std::function<void(LevelRecord&)> change;
        std::vector<std::string> problems;
        // Unknown tiles add one a cell, whereas border cells add one together: three wrong border
        // cells make a count of 3 but a total of 1.
        int total;
    } cases[] = {
        {"none", [](LevelRecord&) {}, {}, 0},
        {"no player", [](LevelRecord& l) { put(l, 1, 1, 0); }, {"no_player -1,-1 0 0 0"}, 1},
        {"three players, the second named",
         [](LevelRecord& l) { put(l, 30, 1, TILE_PLAYER), put(l, 2, 9, TILE_PLAYER); },
         {"more_players 30,1 3 0 0"}, 1},
        {"no exit", [](LevelRecord& l) { put(l, 58, 22, 0); }, {"no_exit -1,-1 0 0 0"}, 1},
        {"more infotrons needed than there are", [](LevelRecord& l) { l.infotrons_needed = 3; },
         {"too_few_infotrons -1,-1 3 2 0"}, 1},
        {"fewer needed is fine", [](LevelRecord& l) { l.infotrons_needed = 1; }, {}, 0},
        {"0 needed is fine without infotrons",
         [](LevelRecord& l) { put(l, 10, 5, 0), put(l, 11, 5, 0), l.infotrons_needed = 0; }, {}, 0},
        {"unknown codes, the first one 40",
         [](LevelRecord& l) { put(l, 20, 7, 40), put(l, 3, 8, 255), put(l, 4, 8, 39); },
         {"unknown_tile 20,7 0 40 0", "unknown_tile 3,8 0 255 0"}, 2},
        {"border cells, the first named",
         [](LevelRecord& l) { put(l, 59, 3, 0), put(l, 5, 23, 200), put(l, 0, 0, TILE_PLAYER); },
         {"border 0,0 3 0 0"}, 1},
        {"a player or an exit in the border does not count",
         [](LevelRecord& l) { put(l, 1, 1, 0), put(l, 58, 22, 0), put(l, 0, 5, TILE_PLAYER), put(l, 59, 5, TILE_EXIT); },
         {"no_player -1,-1 0 0 0", "no_exit -1,-1 0 0 0", "border 0,5 2 0 0"}, 3},
        {"name bytes below 32 and from 127",
         [](LevelRecord& l) { std::memcpy(l.name, "A\x1B" "B\x7F\xE9", 6); },
         {"name -1,-1 3 27 2"}, 1},
        {"the bytes after the name's end are not shown, nor checked",
         [](LevelRecord& l) { std::memcpy(l.name, "AB\0\x07", 4); }, {}, 0},
        {"a 23-character name with a control byte last",
         [](LevelRecord& l) { std::memset(l.name, 'N', 23), l.name[22] = 0x0A; },
         {"name -1,-1 1 10 23"}, 1},
    };
    for (const auto& c : cases) {
        LevelRecord level = good_level();
        c.change(level);
        LevelCheck check;
        check_level(level, check);
        EXPECT_EQ(summary(check), c.problems) << c.what;
        EXPECT_EQ(check.total, c.total) << c.what;
        // A level without problems is still not empty; the flag tells a good level from an unused
        // one.
        EXPECT_FALSE(check.empty) << c.what;
    }
}

TEST(LevelChecks, UnknownCodesListTenThenTheRest) {
    LevelRecord level = good_level();
    for (int x = 1; x <= 25; ++x) {
        // Columns 1 to 25 get the codes 41 to 65, different ones, so the value shows which cell an
        // entry stands for.
        put(level, x, 10, static_cast<std::uint8_t>(40 + x));
    }
    LevelCheck check;
    check_level(level, check);
    // Stops here if the list is shorter, because entries 9 and 10 are read next. Entry 9 is the
    // tenth cell, column 10 with code 50; entry 10 stands for the other 25 - 10 = 15.
    ASSERT_EQ(check.problem_count, UNKNOWN_TILES_LISTED + 1);
    EXPECT_EQ(check.problems[9].x, 10);
    EXPECT_EQ(check.problems[9].value, 50);
    EXPECT_EQ(check.problems[10].kind, PROBLEM_MORE_UNKNOWN);
    EXPECT_EQ(check.problems[10].count, 15);
    EXPECT_EQ(check.total, 25) << "the cells not listed count as problems too";
    EXPECT_EQ(text_of(check.problems[10]), "and 15 more cells with unknown tile codes");
}

TEST(LevelChecks, EverythingWrongAtOnceFitsTheList) {
    // A zeroed level lacks player, exit and border at once; the lines below add unknown tiles, a
    // need for infotrons and a bad name.
    LevelRecord level{};
    for (int x = 1; x <= 58; ++x) {
        put(level, x, 1, 99);
    }
    level.infotrons_needed = 255;
    std::memset(level.name, 0x01, LEVEL_NAME_LENGTH);
    LevelCheck check;
    check_level(level, check);
    // Three entries for player, exit and infotrons, ten unknown tiles, one for the remaining
    // tiles, then border and name: 16, which must be exactly the list's capacity.
    EXPECT_EQ(check.problem_count, MAX_LEVEL_PROBLEMS);
    // In the order of the list: player, exit, infotrons, 58 unknown cells, border, name, 63 in
    // all.
    EXPECT_EQ(check.total, 1 + 1 + 1 + 58 + 1 + 1);
    EXPECT_EQ(check.problems[MAX_LEVEL_PROBLEMS - 2].count, 2 * 60 + 2 * 22) << "the whole border";
}

TEST(LevelChecks, EmptyLevelsHaveNoProblems) {
    LevelRecord zero{};
    LevelRecord saved_empty = good_level();  // as a save leaves an unused level: the border alone
    // Clears the 22 rows between the top and bottom row. That takes the left and right border
    // cells with it, so the loop below puts them back.
    std::memset(saved_empty.tiles + LEVEL_WIDTH, 0, sizeof saved_empty.tiles - 2 * LEVEL_WIDTH);
    for (int y = 1; y < LEVEL_HEIGHT - 1; ++y) {
        put(saved_empty, 0, y, BORDER_TILE);
        put(saved_empty, LEVEL_WIDTH - 1, y, BORDER_TILE);
    }
    saved_empty.infotrons_needed = 0;
    std::memset(saved_empty.name, 0, sizeof saved_empty.name);
    for (const LevelRecord* level : {&zero, &saved_empty}) {
        LevelCheck check;
        check_level(*level, check);
        EXPECT_TRUE(check.empty);
        EXPECT_EQ(check.problem_count, 0);
    }
    // Anything at all makes it a level to check.
    const std::function<void(LevelRecord&)> changes[] = {
        [](LevelRecord& l) { l.gravity = 1; },
        [](LevelRecord& l) { l.name[0] = 'A'; },
        [](LevelRecord& l) { l.infotrons_needed = 1; },
        [](LevelRecord& l) { put(l, 30, 12, 2); },
        [](LevelRecord& l) { put(l, 0, 12, 2); },
    };
    for (const auto& change : changes) {
        // A fresh copy for each change, so one field at a time has to be enough to end the empty
        // state. The missing player, exit and border are then reported.
        LevelRecord level = zero;
        change(level);
        LevelCheck check;
        check_level(level, check);
        EXPECT_FALSE(check.empty);
        EXPECT_GT(check.problem_count, 0);
    }
}

TEST(LevelChecks, Descriptions) {
    // Fields left out at the end of a problem keep their defaults. The cell position is not part
    // of the text, while counts choose between singular and plural; for names the first bad byte
    // is described and the others counted, 23 - 1 = 22 more.
    const struct {
        LevelProblem problem;
        const char* text;
    } cases[] = {
        {{PROBLEM_NO_PLAYER}, "no player"},
        {{PROBLEM_PLAYERS, 4, 5, 2}, "a second player (2 players in all)"},
        {{PROBLEM_NO_EXIT}, "no exit"},
        {{PROBLEM_INFOTRONS, -1, -1, 1, 0}, "1 infotron needed, the map holds 0"},
        {{PROBLEM_INFOTRONS, -1, -1, 255, 3}, "255 infotrons needed, the map holds 3"},
        {{PROBLEM_UNKNOWN_TILE, 4, 5, 0, 41}, "unknown tile code 41"},
        {{PROBLEM_MORE_UNKNOWN, -1, -1, 1}, "and 1 more cell with an unknown tile code"},
        {{PROBLEM_BORDER, 0, 0, 1}, "border cell not hardware wall, a save sets it"},
        {{PROBLEM_BORDER, 0, 0, 164}, "164 border cells not hardware wall, a save sets them"},
        {{PROBLEM_NAME, -1, -1, 1, 7, 3}, "name character 3 is byte 7, outside 32-126"},
        {{PROBLEM_NAME, -1, -1, 23, 255, 1}, "name character 1 is byte 255, outside 32-126, and 22 more"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(c.problem), c.text);
    }
    char small[8];
    // Returns the length written, not the length needed: of the 9 characters of "no player", 7 fit
    // beside the terminating zero.
    EXPECT_EQ(describe_problem({PROBLEM_NO_PLAYER}, small, sizeof small), 7u) << "cut to fit";
    EXPECT_STREQ(small, "no play");
}

}  // namespace

/*
 * Marks every record with the slot it started in, applies a slot change, and reads the marks back
 * as a list of which old slot's record now lies where. The expected lists are built separately
 * from the same numbering. In the first test one resulting list also checks slot_source, which
 * looks from a slot back to its contents, and slot_after, which follows a level forward. The
 * second test passes a callback and checks which slots are stored through it.
 */
#include "model/level_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// 111 records on a plain array, each marked with its first slot's number
// (name byte and a cell); a cleared record has the mark -1.
struct Slots {
    std::vector<LevelRecord> records = std::vector<LevelRecord>(LEVEL_COUNT);
    // These point into this object's own records, so a copy of a Slots would still refer to the
    // original's.
    std::array<LevelRecord*, LEVEL_COUNT> pointers{};
    Slots() {
        for (int i = 0; i < LEVEL_COUNT; ++i) {
            // The mark is the slot number plus one, so that a zeroed record reads as -1: slot 0
            // stores 1 and slot 110 stores 111.
            records[static_cast<std::size_t>(i)].name[0] = static_cast<char>(i + 1);
            records[static_cast<std::size_t>(i)].tiles[61] = static_cast<std::uint8_t>(i + 1);
            pointers[static_cast<std::size_t>(i)] = &records[static_cast<std::size_t>(i)];
        }
    }
    std::vector<int> marks() const {
        std::vector<int> m;
        for (const LevelRecord& r : records) {
            EXPECT_EQ(static_cast<unsigned char>(r.name[0]), r.tiles[61]) << "a record stays whole";
            m.push_back(static_cast<unsigned char>(r.name[0]) - 1);
        }
        return m;
    }
};

std::vector<int> unchanged() {
    std::vector<int> m;
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        m.push_back(i);
    }
    return m;
}

// Each pair is a slot and the old slot whose record it should now hold: {7, 2} says that slot 7
// holds what slot 2 held, and -1 stands for a cleared record.
std::vector<int> with(std::initializer_list<std::pair<int, int>> changes) {
    std::vector<int> m = unchanged();
    for (const auto& [slot, mark] : changes) {
        m[static_cast<std::size_t>(slot)] = mark;
    }
    return m;
}

// The level at `from` taken out and put in again at `to`.
std::vector<int> moved(int from, int to) {
    std::vector<int> m = unchanged();
    m.erase(m.begin() + from);
    // The index counts in the list already shortened by the erase, so the level ends exactly at
    // `to`: moved(9, 4) puts 9 at 4 and the old 4 to 8 at 5 to 9.
    m.insert(m.begin() + to, from);
    return m;
}

TEST(SlotChanges, EachChangeOnAPlainArray) {
    // The texts count slots from 1, the changes from 0.
    const struct {
        const char* what;
        SlotChange change;
        std::vector<int> after;
    } cases[] = {
        {"copy 3 to 8", {SLOT_COPY, 2, 7}, with({{7, 2}})},
        {"copy 8 to 3", {SLOT_COPY, 7, 2}, with({{2, 7}})},
        {"copy onto itself", {SLOT_COPY, 4, 4}, unchanged()},
        {"move 1 to 111", {SLOT_MOVE, 0, 110}, moved(0, 110)},
        {"move 111 to 1", {SLOT_MOVE, 110, 0}, moved(110, 0)},
        {"move to the next slot", {SLOT_MOVE, 2, 3}, with({{2, 3}, {3, 2}})},
        {"move 100 to 3", {SLOT_MOVE, 99, 2}, moved(99, 2)},
        {"move onto itself", {SLOT_MOVE, 6, 6}, unchanged()},
        {"swap 1 and 111", {SLOT_SWAP, 0, 110}, with({{0, 110}, {110, 0}})},
        {"swap 9 and 5", {SLOT_SWAP, 8, 4}, with({{4, 8}, {8, 4}})},
        {"swap with itself", {SLOT_SWAP, 3, 3}, unchanged()},
        {"clear 111", {SLOT_CLEAR, 110, 110}, with({{110, -1}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Slots slots;
        apply_slot_change(c.change, slots.pointers.data(), nullptr);
        const std::vector<int> after = slots.marks();
        EXPECT_EQ(after, c.after);
        for (std::int16_t slot = 0; slot < LEVEL_COUNT; ++slot) {
            EXPECT_EQ(slot_source(c.change, slot), after[static_cast<std::size_t>(slot)]) << slot;
            // The level being edited follows its record.
            const std::int16_t to = slot_after(c.change, slot);
            if (c.change.operation == SLOT_MOVE || c.change.operation == SLOT_SWAP) {
                // This is the opposite direction to slot_source: after moving 0 to 110, the level
                // of slot 5 is at 4, and after[4] is 5.
                EXPECT_EQ(after[static_cast<std::size_t>(to)], slot) << slot;
            } else {
                EXPECT_EQ(to, slot) << "a copy or a clear moves no level";
            }
        }
    }
}

// The editor stores through the undo history: every slot that changes is
// put once, and only those.
TEST(SlotChanges, PutsEachChangedSlotOnce) {
    // Static, so that the callback can reach them without capturing anything; they outlive the
    // test body and are therefore set afresh below.
    static std::vector<int> puts;
    static Slots* target = nullptr;
    Slots slots;
    target = &slots;
    puts.clear();
    apply_slot_change({SLOT_MOVE, 9, 4}, slots.pointers.data(), [](std::int16_t slot, const LevelRecord& record) {
        puts.push_back(slot);
        *target->pointers[static_cast<std::size_t>(slot)] = record;
    });
    // Only the set of slots matters here, not the order in which they were put.
    std::sort(puts.begin(), puts.end());
    EXPECT_EQ(puts, (std::vector<int>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(slots.marks(), moved(9, 4));
}

}  // namespace

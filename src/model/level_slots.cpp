/*
 * Works out which record each slot holds after a level is copied, moved, swapped or cleared, and
 * carries that out with a single spare record. slot_source tells which record a slot receives, and
 * apply_slot_change walks the slots by it. slot_after answers the opposite question, where a
 * record ends up. Writes go through store, either to the put callback or straight into the level's
 * buffer.
 */
#include "model/level_slots.h"

#include <cstring>

namespace {

// The record of the level operated on, kept while its slot is overwritten.
LevelRecord kept_record;

constexpr LevelRecord EMPTY_RECORD{};

void store(LevelRecord* const* levels, PutLevelRecord put, std::int16_t slot, const LevelRecord& record) {
    if (put != nullptr) {
        put(slot, record);
    } else {
        std::memcpy(levels[slot], &record, LEVEL_RECORD_SIZE);
    }
}

}  // namespace

std::int16_t slot_source(const SlotChange& change, std::int16_t slot) {
    const std::int16_t level = change.level;
    const std::int16_t other = change.other;
    switch (change.operation) {
    case SLOT_COPY: return slot == other ? level : slot;
    case SLOT_CLEAR: return slot == level ? SLOT_EMPTY : slot;
    case SLOT_SWAP: return slot == level ? other : (slot == other ? level : slot);
    // Moving 2 to 5 makes slots 2, 3 and 4 take the records of 3, 4 and 5, and slot 5 that of 2;
    // moving 5 to 2 shifts the other way.
    case SLOT_MOVE:
        if (slot == other) {
            return level;
        }
        if (level < other && slot >= level && slot < other) {
            return static_cast<std::int16_t>(slot + 1);
        }
        if (level > other && slot > other && slot <= level) {
            return static_cast<std::int16_t>(slot - 1);
        }
        return slot;
    }
    return slot;
}

std::int16_t slot_after(const SlotChange& change, std::int16_t slot) {
    const std::int16_t level = change.level;
    const std::int16_t other = change.other;
    switch (change.operation) {
    case SLOT_COPY:
    case SLOT_CLEAR: return slot;
    case SLOT_SWAP: return slot == level ? other : (slot == other ? level : slot);
    // The inverse of the move in slot_source: after moving 2 to 5, the records of 3, 4 and 5 stand
    // in 2, 3 and 4.
    case SLOT_MOVE:
        if (slot == level) {
            return other;
        }
        if (level < other && slot > level && slot <= other) {
            return static_cast<std::int16_t>(slot - 1);
        }
        if (level > other && slot >= other && slot < level) {
            return static_cast<std::int16_t>(slot + 1);
        }
        return slot;
    }
    return slot;
}

void apply_slot_change(const SlotChange& change, LevelRecord* const* levels, PutLevelRecord put) {
    if (change.operation == SLOT_CLEAR) {
        store(levels, put, change.level, EMPTY_RECORD);
        return;
    }
    // From the level's slot towards the other: every slot takes its record
    // from one not yet written, but the last, which takes the level's own.
    std::memcpy(&kept_record, levels[change.level], LEVEL_RECORD_SIZE);
    // When level equals other, the loop visits that one slot, finds it is its own source and
    // stops.
    const int step = change.level < change.other ? 1 : -1;
    for (int i = change.level;; i += step) {
        const auto slot = static_cast<std::int16_t>(i);
        const std::int16_t source = slot_source(change, slot);
        if (source != slot) {
            // The level's own slot may be overwritten by now, so its record comes from the kept
            // copy.
            store(levels, put, slot, source == change.level ? kept_record : *levels[source]);
        }
        if (slot == change.other) {
            break;
        }
    }
}

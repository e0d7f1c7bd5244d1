// The levels of a file as slots: copy a level over another, move it to
// another slot (the levels between shift by one towards the slot it left),
// swap two, clear one.  The editor's level list makes each an undo step; the
// command-line tools write the file with it.
#pragma once

#include <cstdint>

#include "model/level_store.h"

enum SlotOperation : std::uint8_t { SLOT_COPY, SLOT_MOVE, SLOT_SWAP, SLOT_CLEAR };

struct SlotChange {
    SlotOperation operation;
    std::int16_t level;  // 0-110: the level copied, moved, swapped or cleared
    std::int16_t other;  // 0-110: the slot it is copied or moved to, swapped with (a clear: unused)
};

// What a cleared slot holds: the empty record.
constexpr std::int16_t SLOT_EMPTY = -1;

// The slot whose record slot `slot` holds after the change; SLOT_EMPTY for
// the slot a clear empties.
std::int16_t slot_source(const SlotChange& change, std::int16_t slot);
// The slot the record of `slot` stands in after the change, so that the
// level being edited follows its record; a copy and a clear move none.
std::int16_t slot_after(const SlotChange& change, std::int16_t slot);

// Stores a slot's new record (the editor's is the undo history's).
using PutLevelRecord = void (*)(std::int16_t slot, const LevelRecord& record);
// Carries the change out on the 111 records that levels points to: each slot
// that changes gets its new record through put (null: copied in place), in
// an order that reads every record before it is replaced.
void apply_slot_change(const SlotChange& change, LevelRecord* const* levels, PutLevelRecord put);

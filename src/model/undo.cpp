// The undo history: a list of steps from the oldest to the newest, each one
// block that holds only what its change touched.  Changes inside a level are
// bytes of its record (old and new value); a load keeps whole records (old
// and new) and, with them, the file name.  The open step is gathered in
// fixed tables and becomes a block of its exact size when it ends.
//
// Whether the levels are saved is told by their content: a copy of the
// levels as last opened or saved, compared when asked.

#include "model/undo.h"

#include <cstring>
#include <new>

#include "model/level_store.h"
#include "model/map_view.h"
#include "platform/platform.h"
#include "model/model_state.h"

namespace {

constexpr std::size_t STORE_BYTES = LEVEL_COUNT * LEVEL_RECORD_SIZE;
constexpr std::int16_t SEVERAL_LEVELS = -1;

struct ByteChange {
    std::uint16_t offset;  // in the level's record
    std::uint8_t level;
    std::uint8_t old_value;
    std::uint8_t new_value;
};

struct RecordChange {
    std::int16_t level;
    LevelRecord old_record;
    LevelRecord new_record;
};

// Step flags.
constexpr std::uint8_t STEP_FILE_NAME = 0x01;  // old and new file name follow the records
constexpr std::uint8_t STEP_LOOKS = 0x02;       // old and new tile looks follow the names

// A step's block: this header, its byte changes, its record changes, then
// the two file names when STEP_FILE_NAME is set, then the two look tables
// when STEP_LOOKS is set.  Small, since a stroke of one cell is this header
// and one byte change.
struct UndoStep {
    UndoStep* older;
    UndoStep* newer;
    std::uint32_t byte_count;
    std::uint32_t held;    // the bytes the heap gives up for the block
    std::uint32_t serial;  // counts the steps made
    std::int16_t level;    // the level the step changed, or SEVERAL_LEVELS
    std::uint8_t record_count;
    std::uint8_t flags;
};
static_assert(LEVEL_COUNT <= 255, "record counts fit a byte");
static_assert(sizeof(UndoStep) <= 32);
static_assert(sizeof(UndoStep) % alignof(ByteChange) == 0);
static_assert(sizeof(ByteChange) % alignof(RecordChange) == 0);

struct History {
    UndoStep* oldest = nullptr;
    UndoStep* newest = nullptr;
    UndoStep* applied = nullptr;  // the newest step the levels show; null: none
    std::size_t bytes = 0;      // held by the steps' blocks
    std::size_t steps = 0;
    std::uint32_t serial = 0;  // of the last step made
};

// The step being gathered.
struct OpenStep {
    std::int16_t depth = 0;
    std::uint32_t byte_count = 0;
    std::uint32_t record_count = 0;
    bool name_noted = false;
    char old_name[FILE_NAME_SIZE] = {};
    bool looks_noted = false;
    TileLookTable old_looks{};
};

History history;
OpenStep open_step;
ByteChange gathered_bytes[STORE_BYTES];
RecordChange gathered_records[LEVEL_COUNT];
// For each byte of the store and each level: 1 + the index of its change in
// the open step, 0 when it has none.  A byte changed again keeps its first
// old value.
std::uint32_t byte_slot[STORE_BYTES];
std::uint8_t record_slot[LEVEL_COUNT];
// The levels as last opened or saved, taken at the first open or save;
// until then they are all zero, as the store is at start.  On the heap:
// the copy then takes the memory that the levels file's read has just
// given back, where an array of its own would be fresh pages at every
// start.
LevelRecord* saved_levels = nullptr;

// True when level i is as last opened or saved.
bool level_as_saved(std::size_t i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(level_store.levels[i]);
    if (saved_levels != nullptr) {
        return std::memcmp(bytes, &saved_levels[i], LEVEL_RECORD_SIZE) == 0;
    }
    for (std::size_t k = 0; k < LEVEL_RECORD_SIZE; ++k) {
        if (bytes[k] != 0) {
            return false;
        }
    }
    return true;
}

std::uint8_t* record_bytes(std::size_t level) { return reinterpret_cast<std::uint8_t*>(level_store.levels[level]); }

ByteChange* bytes_of(UndoStep* step) {
    return reinterpret_cast<ByteChange*>(reinterpret_cast<unsigned char*>(step) + sizeof(UndoStep));
}
RecordChange* records_of(UndoStep* step) {
    return reinterpret_cast<RecordChange*>(reinterpret_cast<unsigned char*>(bytes_of(step)) +
                                           step->byte_count * sizeof(ByteChange));
}
char* names_of(UndoStep* step) { return reinterpret_cast<char*>(records_of(step) + step->record_count); }
TileLook* looks_of(UndoStep* step) {
    return reinterpret_cast<TileLook*>(names_of(step) + ((step->flags & STEP_FILE_NAME) != 0 ? 2 * FILE_NAME_SIZE : 0));
}

void release_step(UndoStep* step) {
    history.bytes -= step->held;
    --history.steps;
    platform::memory_release(step);
}

// The steps that an undo left for a redo go when a new step comes.
void drop_redo_steps() {
    UndoStep* step = history.applied != nullptr ? history.applied->newer : history.oldest;
    while (step != nullptr) {
        UndoStep* next = step->newer;
        release_step(step);
        step = next;
    }
    if (history.applied != nullptr) {
        history.applied->newer = nullptr;
    } else {
        history.oldest = nullptr;
    }
    history.newest = history.applied;
}

void drop_oldest_step() {
    UndoStep* step = history.oldest;
    history.oldest = step->newer;
    history.oldest->older = nullptr;
    release_step(step);
}

void release_all_steps() {
    while (history.oldest != nullptr) {
        UndoStep* next = history.oldest->newer;
        release_step(history.oldest);
        history.oldest = next;
    }
    history.newest = nullptr;
    history.applied = nullptr;
}

void note_byte(std::size_t level, std::size_t offset, std::uint8_t old_value, std::uint8_t new_value) {
    if (record_slot[level] != 0) {
        return;  // the whole record is kept already
    }
    std::uint32_t& slot = byte_slot[level * LEVEL_RECORD_SIZE + offset];
    if (slot != 0) {
        gathered_bytes[slot - 1].new_value = new_value;
        return;
    }
    if (old_value == new_value) {
        return;
    }
    gathered_bytes[open_step.byte_count] = {static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(level),
                                            old_value, new_value};
    slot = ++open_step.byte_count;
}

// Drops the gathered changes that came back to their old value and clears
// the slots; returns how many changes are left and which level they are on.
std::uint32_t settle_gathered_bytes(std::int16_t& level) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < open_step.byte_count; ++i) {
        const ByteChange& c = gathered_bytes[i];
        byte_slot[c.level * LEVEL_RECORD_SIZE + c.offset] = 0;
        if (c.old_value == c.new_value) {
            continue;
        }
        level = kept == 0 || level == c.level ? c.level : SEVERAL_LEVELS;
        gathered_bytes[kept++] = c;
    }
    return kept;
}

std::uint32_t settle_gathered_records(std::int16_t& level, bool any_bytes) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < open_step.record_count; ++i) {
        RecordChange& c = gathered_records[i];
        const auto index = static_cast<std::size_t>(c.level);
        record_slot[index] = 0;
        if (std::memcmp(&c.old_record, level_store.levels[index], LEVEL_RECORD_SIZE) == 0) {
            continue;
        }
        std::memcpy(&c.new_record, level_store.levels[index], LEVEL_RECORD_SIZE);
        level = (kept == 0 && !any_bytes) || level == c.level ? c.level : SEVERAL_LEVELS;
        if (kept != i) {
            std::memcpy(&gathered_records[kept], &c, sizeof c);
        }
        ++kept;
    }
    return kept;
}

// The gathered step becomes the newest of the history.
void close_open_step() {
    std::int16_t level = SEVERAL_LEVELS;
    const std::uint32_t byte_count = settle_gathered_bytes(level);
    const std::uint32_t record_count = settle_gathered_records(level, byte_count != 0);
    open_step.byte_count = 0;
    open_step.record_count = 0;
    const bool with_looks = open_step.looks_noted && open_step.old_looks != tile_looks;
    if (byte_count == 0 && record_count == 0 && !with_looks) {
        return;
    }
    platform::note_levels_changed();
    const bool with_name =
        open_step.name_noted && std::strcmp(open_step.old_name, level_store.current_file_name) != 0;
    const std::size_t size = sizeof(UndoStep) + byte_count * sizeof(ByteChange) +
                             record_count * sizeof(RecordChange) + (with_name ? 2 * FILE_NAME_SIZE : 0) +
                             (with_looks ? 2 * sizeof(TileLookTable) : 0);
    drop_redo_steps();
    void* block = platform::memory_allocate(size);
    if (block == nullptr) {
        // No room to keep the step: the change stays made, and nothing from
        // before it can be undone.
        release_all_steps();
        return;
    }
    const std::size_t held = platform::memory_held(block);
    const auto flags = static_cast<std::uint8_t>((with_name ? STEP_FILE_NAME : 0) | (with_looks ? STEP_LOOKS : 0));
    auto* step = new (block) UndoStep{history.newest,
                                      nullptr,
                                      byte_count,
                                      static_cast<std::uint32_t>(held),
                                      ++history.serial,
                                      level,
                                      static_cast<std::uint8_t>(record_count),
                                      flags};
    std::memcpy(bytes_of(step), gathered_bytes, byte_count * sizeof(ByteChange));
    std::memcpy(records_of(step), gathered_records, record_count * sizeof(RecordChange));
    if (with_name) {
        std::memcpy(names_of(step), open_step.old_name, FILE_NAME_SIZE);
        std::memcpy(names_of(step) + FILE_NAME_SIZE, level_store.current_file_name, FILE_NAME_SIZE);
    }
    if (with_looks) {
        std::memcpy(looks_of(step), open_step.old_looks.data(), sizeof(TileLookTable));
        std::memcpy(looks_of(step) + TILE_LOOK_COUNT, tile_looks.data(), sizeof(TileLookTable));
    }
    if (history.newest != nullptr) {
        history.newest->newer = step;
    } else {
        history.oldest = step;
    }
    history.newest = history.applied = step;
    history.bytes += held;
    ++history.steps;
    while (history.bytes > UNDO_HISTORY_LIMIT && history.oldest != history.newest) {
        drop_oldest_step();
    }
}

void show_level_of(const UndoStep* step) {
    if (step->level != SEVERAL_LEVELS && step->level != level_store.current_level) {
        set_current_level(step->level);
    }
}

void show_result(const UndoStep* step) {
    draw_map();
    draw_level_panel();
    if ((step->flags & STEP_LOOKS) != 0) {
        draw_palette();
    }
}

void set_looks(const TileLook* looks) { std::memcpy(tile_looks.data(), looks, sizeof(TileLookTable)); }

void set_file_name(const char* name) { std::memcpy(level_store.current_file_name, name, FILE_NAME_SIZE); }

}  // namespace

void begin_undo_step() {
    if (open_step.depth++ == 0) {
        open_step.byte_count = 0;
        open_step.record_count = 0;
        open_step.name_noted = false;
        open_step.looks_noted = false;
    }
}

void end_undo_step() {
    if (open_step.depth == 0) {
        return;
    }
    if (--open_step.depth == 0) {
        close_open_step();
    }
}

void change_cell(std::int16_t x, std::int16_t y, std::uint8_t code) {
    change_level_byte(static_cast<std::size_t>(y * LEVEL_WIDTH + x), code);
}

void change_level_byte(std::size_t offset, std::uint8_t value) {
    begin_undo_step();
    const auto level = static_cast<std::size_t>(level_store.current_level);
    std::uint8_t& byte = record_bytes(level)[offset];
    const std::uint8_t old_value = byte;
    byte = value;
    note_byte(level, offset, old_value, value);
    end_undo_step();
}

void note_level_record(std::int16_t level) {
    const auto index = static_cast<std::size_t>(level);
    if (open_step.depth == 0 || record_slot[index] != 0) {
        return;
    }
    RecordChange& c = gathered_records[open_step.record_count];
    c.level = level;
    std::memcpy(&c.old_record, level_store.levels[index], LEVEL_RECORD_SIZE);
    // Bytes of the level changed earlier in the step are in the record now:
    // it takes their old values, and they are no longer kept on their own.
    auto* old_bytes = reinterpret_cast<std::uint8_t*>(&c.old_record);
    for (std::uint32_t i = open_step.byte_count; i-- > 0;) {
        ByteChange& b = gathered_bytes[i];
        if (b.level == level && b.old_value != b.new_value) {
            old_bytes[b.offset] = b.old_value;
            b.new_value = b.old_value;
        }
    }
    record_slot[index] = static_cast<std::uint8_t>(++open_step.record_count);
}

void change_level_record(std::int16_t level, const LevelRecord& record) {
    const auto index = static_cast<std::size_t>(level);
    std::uint8_t* bytes = record_bytes(index);
    const auto* to = reinterpret_cast<const std::uint8_t*>(&record);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < LEVEL_RECORD_SIZE; ++i) {
        differing += bytes[i] != to[i] ? 1 : 0;
    }
    begin_undo_step();
    if (differing * sizeof(ByteChange) < sizeof(RecordChange) || record_slot[index] != 0) {
        for (std::size_t i = 0; i < LEVEL_RECORD_SIZE; ++i) {
            if (bytes[i] != to[i]) {
                const std::uint8_t old_value = bytes[i];
                bytes[i] = to[i];
                note_byte(index, i, old_value, to[i]);
            }
        }
    } else {
        note_level_record(level);
        std::memcpy(bytes, to, LEVEL_RECORD_SIZE);
    }
    end_undo_step();
}

void note_file_name() {
    if (open_step.depth == 0 || open_step.name_noted) {
        return;
    }
    std::memcpy(open_step.old_name, level_store.current_file_name, FILE_NAME_SIZE);
    open_step.name_noted = true;
}

void note_tile_looks() {
    if (open_step.depth == 0 || open_step.looks_noted) {
        return;
    }
    open_step.old_looks = tile_looks;
    open_step.looks_noted = true;
}

std::uint32_t newest_undo_serial() { return history.applied != nullptr ? history.applied->serial : 0; }

bool reopen_undo_step(std::uint32_t serial) {
    UndoStep* step = history.newest;
    if (open_step.depth != 0 || step == nullptr || step != history.applied || step->serial != serial ||
        step->flags != 0) {
        return false;
    }
    begin_undo_step();
    const ByteChange* bytes = bytes_of(step);
    for (std::uint32_t i = 0; i < step->byte_count; ++i) {
        gathered_bytes[open_step.byte_count] = bytes[i];
        byte_slot[bytes[i].level * LEVEL_RECORD_SIZE + bytes[i].offset] = ++open_step.byte_count;
    }
    const RecordChange* records = records_of(step);
    for (std::uint32_t i = 0; i < step->record_count; ++i) {
        std::memcpy(&gathered_records[open_step.record_count], &records[i], sizeof(RecordChange));
        record_slot[static_cast<std::size_t>(records[i].level)] = static_cast<std::uint8_t>(++open_step.record_count);
    }
    history.newest = history.applied = step->older;
    if (step->older != nullptr) {
        step->older->newer = nullptr;
    } else {
        history.oldest = nullptr;
    }
    release_step(step);
    return true;
}

bool undo_step() {
    UndoStep* step = history.applied;
    if (open_step.depth != 0 || step == nullptr) {
        return false;
    }
    show_level_of(step);
    const ByteChange* bytes = bytes_of(step);
    for (std::uint32_t i = step->byte_count; i-- > 0;) {
        record_bytes(bytes[i].level)[bytes[i].offset] = bytes[i].old_value;
    }
    const RecordChange* records = records_of(step);
    for (std::uint32_t i = 0; i < step->record_count; ++i) {
        std::memcpy(level_store.levels[static_cast<std::size_t>(records[i].level)], &records[i].old_record,
                    LEVEL_RECORD_SIZE);
    }
    if ((step->flags & STEP_FILE_NAME) != 0) {
        set_file_name(names_of(step));
    }
    if ((step->flags & STEP_LOOKS) != 0) {
        set_looks(looks_of(step));
    }
    history.applied = step->older;
    platform::note_levels_changed();
    show_result(step);
    return true;
}

bool redo_step() {
    UndoStep* step = history.applied != nullptr ? history.applied->newer : history.oldest;
    if (open_step.depth != 0 || step == nullptr) {
        return false;
    }
    show_level_of(step);
    const ByteChange* bytes = bytes_of(step);
    for (std::uint32_t i = 0; i < step->byte_count; ++i) {
        record_bytes(bytes[i].level)[bytes[i].offset] = bytes[i].new_value;
    }
    const RecordChange* records = records_of(step);
    for (std::uint32_t i = 0; i < step->record_count; ++i) {
        std::memcpy(level_store.levels[static_cast<std::size_t>(records[i].level)], &records[i].new_record,
                    LEVEL_RECORD_SIZE);
    }
    if ((step->flags & STEP_FILE_NAME) != 0) {
        set_file_name(names_of(step) + FILE_NAME_SIZE);
    }
    if ((step->flags & STEP_LOOKS) != 0) {
        set_looks(looks_of(step) + TILE_LOOK_COUNT);
    }
    history.applied = step;
    platform::note_levels_changed();
    show_result(step);
    return true;
}

bool levels_changed() {
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        if (level_store.levels[i] != nullptr && !level_as_saved(i)) {
            return true;
        }
    }
    return false;
}

void mark_levels_saved() {
    if (saved_levels == nullptr) {
        saved_levels = new (std::nothrow) LevelRecord[LEVEL_COUNT]();
    }
    // Without memory for the copy the levels still count as changed: their
    // work is kept on the way out, as unsaved work is.
    for (std::size_t i = 0; i < LEVEL_COUNT && saved_levels != nullptr; ++i) {
        if (level_store.levels[i] != nullptr) {
            std::memcpy(&saved_levels[i], level_store.levels[i], LEVEL_RECORD_SIZE);
        }
    }
    platform::note_levels_saved();
}

void apply_border_ring_to_history() {
    for (UndoStep* step = history.oldest; step != nullptr; step = step->newer) {
        ByteChange* bytes = bytes_of(step);
        for (std::uint32_t i = 0; i < step->byte_count; ++i) {
            if (is_border_cell(bytes[i].offset)) {
                bytes[i].old_value = bytes[i].new_value = BORDER_TILE;
            }
        }
        RecordChange* records = records_of(step);
        for (std::uint32_t i = 0; i < step->record_count; ++i) {
            apply_border_ring(records[i].old_record);
            apply_border_ring(records[i].new_record);
        }
    }
}

void clear_undo_history() {
    release_all_steps();
    std::int16_t unused = 0;
    settle_gathered_bytes(unused);
    for (std::uint32_t i = 0; i < open_step.record_count; ++i) {
        record_slot[static_cast<std::size_t>(gathered_records[i].level)] = 0;
    }
    open_step = OpenStep{};
    history = History{};
    if (saved_levels != nullptr) {
        std::memset(saved_levels, 0, sizeof(LevelRecord) * LEVEL_COUNT);
    }
}

std::size_t undo_history_bytes() { return history.bytes; }
std::size_t undo_history_steps() { return history.steps; }

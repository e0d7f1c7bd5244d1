// The attribute file KRONTVIX.ATR on hostile bytes and failing file
// services: the look table ends as the load rules say (codes 36 to 39 never
// change), the right box is shown, and a save leaves either the 72 bytes of
// the table or the old file byte for byte.
//
// Input: shape (0 the content, 1 repeated to 72 bytes, 2 repeated to
// 72 + delta bytes, 3 no file), fault, call n (0 taken as 1), delta, then
// the content.

#include <cstring>
#include <string>

#include "model/map_view.h"
#include "dialogs/dialog.h"
#include "files/tile_looks.h"
#include "fuzz_machine.h"
#include "platform/host/file_faults.h"
#include "model/model_state.h"

namespace {

using fuzz::Bytes;

// One input plans at most one kind of fault, so the LOAD kinds disturb only the load phase and the
// SAVE kinds only the save phase. FAULT_KINDS stays last because the input byte is taken modulo
// it: a byte of 17 gives 17 % 12 = 5, SAVE_OPEN.
enum Fault : std::uint8_t {
    NONE,
    LOAD_OPEN,
    LOAD_SEEK,
    LOAD_READ,
    LOAD_SHORT_READ,
    SAVE_OPEN,
    SAVE_OPEN_AND_CREATE,
    SAVE_SEEK,
    SAVE_WRITE,
    SAVE_SHORT_WRITE,
    SAVE_DISK_FULL,
    SAVE_COMMIT,
    FAULT_KINDS
};

constexpr std::size_t FILE_SIZE = static_cast<std::size_t>(ATTRIBUTE_FILE_SIZE);

// Two bytes an entry, character first, so entry i sits at 2 * i and 2 * i + 1. The default covers
// the whole table; a count of 36 gives the 72 bytes that belong in the file.
Bytes table_bytes(std::size_t count = TILE_LOOK_COUNT) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(tile_looks[i].ch);
        out.push_back(tile_looks[i].attr);
    }
    return out;
}

// Both byte strings must be at least as long as the table. The entry whose read failed may hold
// old or new bytes, each judged on its own; a mixed_entry of -1 matches no entry, so everything is
// compared strictly.
void check_table(const Bytes& expected, const Bytes& file, int mixed_entry) {
    const Bytes now = table_bytes();
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (static_cast<int>(i / 2) == mixed_entry) {
            FUZZ_CHECK(now[i] == expected[i] || now[i] == file[i], "the entry that failed holds neither byte");
        } else {
            FUZZ_CHECK(now[i] == expected[i], "look " + std::to_string(i / 2) + " is not as the load rules say");
        }
    }
}

// Looks only at frames from index `from` on, so a box from an earlier phase is not counted again.
bool any_error_shown(const fuzz::Machine& m, std::size_t from) {
    for (const char* text : error_table) {
        if (m.shown(text, from)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Works out from the input which box, table and file must result, then runs the real load and the
// real save under the planned fault and compares. The load's result on disk becomes the old file
// that a failed save must preserve.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Session session;
    fuzz::Machine& m = session.machine;
    auto& backend = session.backend;
    fuzz::Input in(data, size);
    const int shape = in.byte() & 3;
    const auto fault = static_cast<Fault>(in.byte() % FAULT_KINDS);
    const int n = std::max<int>(1, in.byte());
    const auto delta = static_cast<std::int8_t>(in.byte());
    const Bytes content = in.rest();

    Bytes file;
    // For shape 2 delta is signed: -2 gives 70 bytes, 5 gives 77, and anything below -72 is held
    // at 0.
    const std::size_t wanted = shape == 1 ? FILE_SIZE : static_cast<std::size_t>(std::max(0, 72 + delta));
    if (shape == 0) {
        file = content;
    } else if (shape != 3) {
        file.assign(wanted, 0);
        // Empty content leaves the zeros in place and keeps the modulo from dividing by zero.
        for (std::size_t i = 0; i < wanted && !content.empty(); ++i) {
            file[i] = content[i % content.size()];
        }
    }
    const bool file_exists = shape != 3;
    if (file_exists) {
        m.write("KRONTVIX.ATR", file);
    }
    Bytes padded = file;  // the file's bytes where the table has them
    padded.resize(TILE_LOOK_COUNT * 2, 0);

    // ---- load
    const Bytes before = table_bytes();
    Bytes expected = before;
    const char* message = nullptr;
    int mixed_entry = -1;
    bool created = false;
    if (!file_exists || (fault == LOAD_OPEN && n == 1)) {
        // An existing file whose first open fails takes this path too, and is expected to be
        // rewritten from the table.
        created = true;  // written from the table, which stays as it is
        if (fault == LOAD_SEEK && n == 1) {
            message = error_table[ERR_WRITING];  // the seek of that save fails
        }
    } else if (file.size() != FILE_SIZE || (fault == LOAD_SEEK && n == 1)) {
        // A failed first seek ends in the same box as a wrong size, and the table must keep every
        // look.
        message = error_table[ERR_NOT_VALID_FILE];
    } else if (fault == LOAD_SEEK && n == 2) {
        message = error_table[ERR_READING];  // read from the end: nothing comes
    } else {
        // Read i + 1 fills entry i. With n = 5, entries 0 to 3 come from the file, entry 4 may be
        // mixed and the rest stay old; with n above 36 no read fails and no box is due.
        for (int i = 0; i < 36; ++i) {
            if ((fault == LOAD_READ || fault == LOAD_SHORT_READ) && n == i + 1) {
                message = error_table[ERR_READING];
                mixed_entry = i;
                break;
            }
            expected[static_cast<std::size_t>(2 * i)] = file[static_cast<std::size_t>(2 * i)];
            expected[static_cast<std::size_t>(2 * i + 1)] = file[static_cast<std::size_t>(2 * i + 1)];
        }
    }
    platform::FileFaults plan;
    plan.fail_open_at = fault == LOAD_OPEN ? n : 0;
    plan.fail_seek_at = fault == LOAD_SEEK ? n : 0;
    plan.fail_read_at = fault == LOAD_READ ? n : 0;
    plan.short_read_at = fault == LOAD_SHORT_READ ? n : 0;
    platform::set_file_faults(plan);
    // The key must be queued before the run, as the box waits for it. Without an expected box
    // nothing is queued, and script_done() later proves that a queued key was used.
    if (message != nullptr) {
        backend.key(CH_ENTER, SCAN_ENTER);
    }
    FUZZ_CHECK(m.run(load_tile_looks), "load_tile_looks waited for more than its one box");
    platform::clear_file_faults();
    FUZZ_CHECK(backend.script_done(), "the box of a failed load was not shown");
    FUZZ_CHECK(message == nullptr ? !any_error_shown(m, 0) : m.shown(message),
               std::string("wrong box after the load, expected ") + (message ? message : "none"));
    check_table(expected, padded, mixed_entry);
    FUZZ_CHECK(platform::open_file_count() == 0, "the load left a file open");
    bool exists = false;
    const Bytes after_load = m.read("KRONTVIX.ATR", &exists);
    if (created && message != nullptr) {
        // Only a missing file whose first save failed gets here; with no file on disk, the save
        // phase below has no old bytes to compare with.
        FUZZ_CHECK(!exists, "a failed save of a missing attribute file left a file");
        return 0;
    }
    if (created) {
        FUZZ_CHECK(exists && after_load == table_bytes(36), "a missing attribute file was not made from the table");
        file = after_load;
    } else {
        FUZZ_CHECK(exists && after_load == file, "the load changed the file");
    }

    // ---- save, of looks that the input changes a little
    tile_looks[static_cast<std::size_t>(n % 40)].ch ^= static_cast<std::uint8_t>(delta);
    // Starts from a fresh plan so that no load fault reaches the save.
    plan = platform::FileFaults{};
    plan.fail_open_at = fault == SAVE_OPEN || fault == SAVE_OPEN_AND_CREATE ? n : 0;
    plan.fail_create_at = fault == SAVE_OPEN_AND_CREATE ? n : 0;
    plan.fail_seek_at = fault == SAVE_SEEK ? n : 0;
    plan.fail_write_at = fault == SAVE_WRITE ? n : 0;
    plan.short_write_at = fault == SAVE_SHORT_WRITE ? n : 0;
    // n - 1 lets the space start at 0 bytes: n = 72 leaves 71, one too few, while n = 73 leaves
    // exactly the 72 needed.
    plan.disk_space = fault == SAVE_DISK_FULL ? n - 1 : -1;
    plan.fail_commit = fault == SAVE_COMMIT;
    // The file always exists here: open for writing works unless planned to
    // fail, and then a create over it.
    const bool cannot_write = fault == SAVE_OPEN_AND_CREATE && n == 1;
    // A failing write counts up to the 37th, a short one only up to the 36th; beyond that the
    // planned fault is never met and the save must succeed. SAVE_OPEN is absent because the create
    // after it still works.
    const bool write_fails = (fault == SAVE_SEEK && n == 1) || (fault == SAVE_WRITE && n <= 37) ||
                             (fault == SAVE_SHORT_WRITE && n <= 36) ||
                             (fault == SAVE_DISK_FULL && plan.disk_space < 72) || fault == SAVE_COMMIT;
    message = cannot_write ? error_table[ERR_CANT_WRITE] : write_fails ? error_table[ERR_WRITING] : nullptr;
    if (message != nullptr) {
        backend.key(CH_ENTER, SCAN_ENTER);
    }
    // Taken before the save, since the load may already have shown an error box.
    const std::size_t first_frame = m.frame_count();
    const Bytes table = table_bytes();
    platform::set_file_faults(plan);
    FUZZ_CHECK(m.run(save_tile_looks), "save_tile_looks waited for more than its one box");
    platform::clear_file_faults();
    FUZZ_CHECK(backend.script_done(), "the box of a failed save was not shown");
    FUZZ_CHECK(message == nullptr ? !any_error_shown(m, first_frame) : m.shown(message, first_frame),
               std::string("wrong box after the save, expected ") + (message ? message : "none"));
    FUZZ_CHECK(table_bytes() == table, "the save changed the table");
    FUZZ_CHECK(platform::open_file_count() == 0, "the save left a file open");
    const Bytes on_disk = m.read("KRONTVIX.ATR", &exists);
    FUZZ_CHECK(exists, "the attribute file is gone");
    FUZZ_CHECK(on_disk == (message == nullptr ? table_bytes(36) : file),
               message == nullptr ? "the saved file is not the table" : "a failed save changed the file");
    FUZZ_CHECK(m.entries() == std::vector<std::string>{"KRONTVIX.ATR"}, "the save left a temporary behind");

    if (message == nullptr) {
        const Bytes saved = table_bytes();
        // With the built-in looks back in place, a match on the first 36 entries has to come from
        // the file.
        tile_looks = builtin_tile_looks;
        FUZZ_CHECK(m.run(load_tile_looks), "reloading the saved file showed a box");
        Bytes reloaded = table_bytes();
        Bytes want = saved;
        // Bytes 72 to 79 now hold the built-in looks, while `saved` may carry a changed one, for
        // instance when n % 40 is 38.
        std::memcpy(want.data() + 72, reloaded.data() + 72, 8);  // codes 36 to 39 are not in the file
        FUZZ_CHECK(reloaded == want, "the saved file does not load back as the table");
    }
    return 0;
}

// The levels file reader and writer on hostile bytes and failing file
// services: whatever the file holds and whatever the disk does, the store
// ends as the load rules say, the right box is shown, a save leaves either
// the new content or the old file byte for byte, and a saved file loads
// back as the store was.
//
// Input: shape, fault, selection, save mode, size delta, then the content.
//   shape 0 the file is the content, 1 the content repeated to 170496 bytes,
//         2 repeated to 170496 + delta bytes, 3 no file at all;
//   fault one of Fault below, at call n (the second byte, 0 taken as 1);
//   selection below 128: every level is loaded, else only level sel % 111;
//   save mode 0 over the file with Yes, 1 over it with No, 2 to a new
//         name, 3 no save.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "model/level_store.h"
#include "model/map_view.h"
#include "dialogs/dialog.h"
#include "files/levels_file.h"
#include "fuzz_machine.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "model/model_state.h"

namespace {

using fuzz::Bytes;

enum Fault : std::uint8_t {
    NONE,
    LOAD_OPEN,
    LOAD_SEEK,
    LOAD_READ,
    LOAD_SHORT_READ,
    SAVE_WRITE,
    SAVE_SHORT_WRITE,
    SAVE_DISK_FULL,
    SAVE_COMMIT,
    SAVE_CREATE,
    SAVE_OPEN,
    SAVE_SEEK,
    FAULT_KINDS
};

constexpr std::size_t RECORD = sizeof(LevelRecord);
constexpr std::size_t FILE_SIZE = static_cast<std::size_t>(LEVELS_FILE_SIZE);

Bytes repeated(const Bytes& content, std::size_t size) {
    Bytes out(size, 0);
    if (!content.empty()) {
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = content[i % content.size()];
        }
    }
    return out;
}

// A store that differs from anything a load of the input would give in a
// way a check can see: every level its own filler.
Bytes marked_store(std::uint8_t salt) {
    Bytes bytes(FILE_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i / RECORD * 7 + salt);
    }
    return bytes;
}

void with_border(Bytes& image) {
    for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                if (x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1) {
                    image[level * RECORD + static_cast<std::size_t>(y * LEVEL_WIDTH + x)] = 6;
                }
            }
        }
    }
}

bool any_error_shown(const fuzz::Machine& m, std::size_t from = 0) {
    for (const char* text : error_table) {
        if (m.shown(text, from)) {
            return true;
        }
    }
    return false;
}

// The store after load_levels, as the rules of the levels file say; the
// level whose read failed may hold old and new bytes mixed.
struct LoadOracle {
    Bytes store;
    const char* message = nullptr;
    int mixed_level = -1;
};

LoadOracle expected_load(const Bytes& before, bool file_exists, const Bytes& file, Fault fault, int n,
                         const std::array<std::int16_t, LEVEL_COUNT>& flags) {
    LoadOracle o{before};
    if (!file_exists || (fault == LOAD_OPEN && n == 1)) {
        o.message = error_table[ERR_CANT_READ];
        return o;
    }
    if (file.size() != FILE_SIZE || (fault == LOAD_SEEK && n == 1)) {
        o.message = error_table[ERR_NOT_VALID_FILE];
        return o;
    }
    int k = 0;  // flagged levels so far: level k has seek call k + 1 and read call k
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        if (flags[i] == 0) {
            continue;
        }
        ++k;
        const bool fails = (fault == LOAD_SEEK && n == k + 1) || (fault == LOAD_READ && n == k) ||
                           (fault == LOAD_SHORT_READ && n == k);
        if (fails) {
            o.message = error_table[ERR_READING];
            o.mixed_level = static_cast<int>(i);
            return o;
        }
        std::memcpy(o.store.data() + i * RECORD, file.data() + i * RECORD, RECORD);
    }
    return o;
}

void check_load(const LoadOracle& o, const Bytes& file) {
    const Bytes now = fuzz::store_bytes();
    for (std::size_t i = 0; i < FILE_SIZE; ++i) {
        const bool in_mixed = o.mixed_level >= 0 && i / RECORD == static_cast<std::size_t>(o.mixed_level);
        if (in_mixed) {
            FUZZ_CHECK(now[i] == o.store[i] || now[i] == file[i],
                       "the level that failed holds a byte of neither version");
        } else {
            FUZZ_CHECK(now[i] == o.store[i], "level " + std::to_string(i / RECORD) + " is not as the load rules say");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Session session;
    fuzz::Machine& m = session.machine;
    auto& backend = session.backend;
    fuzz::Input in(data, size);
    const int shape = in.byte() & 3;
    const auto fault = static_cast<Fault>(in.byte() % FAULT_KINDS);
    const int n = std::max<int>(1, in.byte());
    const std::uint8_t selection = in.byte();
    const int save_mode = in.byte() & 3;
    const auto delta = static_cast<std::int8_t>(in.byte());
    const Bytes content = in.rest();

    Bytes file;
    switch (shape) {
    case 0: file = content; break;
    case 1: file = repeated(content, FILE_SIZE); break;
    case 2: file = repeated(content, static_cast<std::size_t>(static_cast<long>(FILE_SIZE) + delta)); break;
    default: break;
    }
    const bool file_exists = shape != 3;
    if (file_exists) {
        m.write("LEVELS.DAT", file);
    }
    if (selection >= 128) {
        level_store.load_flags.fill(0);
        level_store.load_flags[selection % LEVEL_COUNT] = 1;
    }

    // ---- load
    const Bytes before = marked_store(selection);
    fuzz::fill_store(before);
    const LoadOracle load = expected_load(before, file_exists, file, fault, n, level_store.load_flags);
    platform::FileFaults plan;
    plan.fail_open_at = fault == LOAD_OPEN ? n : 0;
    plan.fail_seek_at = fault == LOAD_SEEK ? n : 0;
    plan.fail_read_at = fault == LOAD_READ ? n : 0;
    plan.short_read_at = fault == LOAD_SHORT_READ ? n : 0;
    platform::set_file_faults(plan);
    if (load.message != nullptr) {
        backend.key(CH_ENTER, SCAN_ENTER);
    }
    FUZZ_CHECK(m.run([] { load_levels("LEVELS.DAT"); }), "load_levels waited for more than its one box");
    platform::clear_file_faults();
    FUZZ_CHECK(backend.script_done(), "the box of a failed load was not shown");
    FUZZ_CHECK(load.message == nullptr ? !any_error_shown(m) : m.shown(load.message),
               std::string("wrong box after the load, expected ") + (load.message ? load.message : "none"));
    check_load(load, file);
    FUZZ_CHECK(platform::open_file_count() == 0, "the load left a file open");
    FUZZ_CHECK(!file_exists || m.read("LEVELS.DAT") == file, "the load changed the file");

    // Whatever was loaded can be drawn.
    level_store.current_level = static_cast<std::int16_t>(selection % LEVEL_COUNT);
    draw_map();
    draw_level_panel();
    std::memset(platform::video_memory(), 0, platform::SCREEN_BYTES);
    level_store.load_flags.fill(1);

    // ---- save
    if (save_mode == 3) {
        return 0;
    }
    const char* target = save_mode == 2 ? "NEW.DAT" : "LEVELS.DAT";
    const bool target_exists = save_mode != 2 && file_exists;
    const Bytes store_before = fuzz::store_bytes();
    Bytes saved = store_before;
    with_border(saved);

    plan = platform::FileFaults{};
    plan.fail_open_at = fault == SAVE_OPEN ? n : 0;
    plan.fail_create_at = fault == SAVE_CREATE ? n : 0;
    plan.fail_seek_at = fault == SAVE_SEEK ? n : 0;
    plan.fail_write_at = fault == SAVE_WRITE ? n : 0;
    plan.short_write_at = fault == SAVE_SHORT_WRITE ? n : 0;
    plan.disk_space = fault == SAVE_DISK_FULL ? static_cast<long>(n) * 1000 + delta : -1;
    plan.fail_commit = fault == SAVE_COMMIT;

    const bool asked = target_exists && !(fault == SAVE_OPEN && n == 1);
    const bool declined = asked && save_mode == 1;
    const bool created = !asked;
    const bool cannot_write = created && fault == SAVE_CREATE && n == 1;
    const bool write_fails = (fault == SAVE_SEEK && n == 1) || (fault == SAVE_WRITE && n <= LEVEL_COUNT + 1) ||
                             (fault == SAVE_SHORT_WRITE && n <= LEVEL_COUNT) ||
                             (fault == SAVE_DISK_FULL && plan.disk_space < static_cast<long>(FILE_SIZE)) ||
                             fault == SAVE_COMMIT;
    const char* message = nullptr;
    if (cannot_write) {
        message = error_table[ERR_CANT_WRITE];
    } else if (!declined && write_fails) {
        message = error_table[ERR_WRITING];
    }
    if (asked) {
        backend.key(platform::pc_key(declined ? SCAN_N : SCAN_Y));
    }
    if (message != nullptr) {
        backend.key(CH_ENTER, SCAN_ENTER);
    }
    std::vector<std::string> entries_before = m.entries();
    const std::size_t first_frame = m.frame_count();
    platform::set_file_faults(plan);
    FUZZ_CHECK(m.run([target] { save_levels(target); }), "save_levels waited for more than its boxes");
    platform::clear_file_faults();
    FUZZ_CHECK(backend.script_done(), "a box of the save was not shown");
    FUZZ_CHECK(asked == m.shown(question_table[QUESTION_OVERWRITE], first_frame), "overwrite question asked wrongly");
    FUZZ_CHECK(message == nullptr ? !any_error_shown(m, first_frame) : m.shown(message, first_frame),
               std::string("wrong box after the save, expected ") + (message ? message : "none"));
    FUZZ_CHECK(platform::open_file_count() == 0, "the save left a file open");

    const bool written = !declined && !cannot_write && !write_fails;
    FUZZ_CHECK(fuzz::store_bytes() == (declined || cannot_write ? store_before : saved),
               "the store after the save is wrong");
    bool exists = false;
    const Bytes on_disk = m.read(target, &exists);
    if (written) {
        FUZZ_CHECK(exists && on_disk == saved, "the saved file is not the store");
        if (std::find(entries_before.begin(), entries_before.end(), target) == entries_before.end()) {
            entries_before.emplace_back(target);
            std::sort(entries_before.begin(), entries_before.end());
        }
    } else if (target_exists) {
        FUZZ_CHECK(exists && on_disk == file, "a save that did not happen changed the file");
    } else {
        FUZZ_CHECK(!exists, "a save that did not happen left a file");
    }
    FUZZ_CHECK(m.entries() == entries_before, "the save left a temporary or a second file");

    // A saved file loads back as the store was.
    if (written) {
        fuzz::fill_store(marked_store(static_cast<std::uint8_t>(selection + 1)));
        FUZZ_CHECK(m.run([target] { load_levels(target); }), "reloading the saved file showed a box");
        FUZZ_CHECK(fuzz::store_bytes() == saved, "the saved file does not load back as the store");
    }
    return 0;
}

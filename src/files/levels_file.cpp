#include "files/levels_file.h"

#include <cstdio>
#include <cstring>

#include "files/file_dialogs.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "dialogs/dialog.h"
#include "platform/platform.h"
#include "model/model_state.h"

namespace {

// Opens a levels file for reading: its handle, or -1 with the box that
// says why (it cannot be read, or it has not the size of 111 levels).
std::int16_t open_levels_file(const char* name) {
    const std::int16_t handle = platform::file_open(name, platform::OPEN_READ);
    if (handle < 0) {
        error_box(ERR_CANT_READ);
        return -1;
    }
    if (platform::file_seek(handle, 0, platform::SEEK_FROM_END) != LEVELS_FILE_SIZE) {
        error_box(ERR_NOT_VALID_FILE);
        platform::file_close(handle);
        return -1;
    }
    return handle;
}

}  // namespace

bool load_levels(const char* name) {
    const std::int16_t handle = open_levels_file(name);
    if (handle < 0) {
        return false;
    }
    bool read_all = true;
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        if (level_store.load_flags[static_cast<std::size_t>(i)] == 0) {
            continue;
        }
        LevelRecord* level = level_store.levels[static_cast<std::size_t>(i)];
        note_level_record(static_cast<std::int16_t>(i));
        const std::int32_t at = platform::file_seek(handle, i * 1536, platform::SEEK_FROM_START);
        const std::int32_t got = at < 0 ? -1 : platform::file_read(handle, level, LEVEL_RECORD_SIZE);
        if (got != static_cast<std::int32_t>(LEVEL_RECORD_SIZE)) {
            error_box(ERR_READING);
            read_all = false;
            break;
        }
    }
    platform::file_close(handle);
    return read_all;
}

bool read_levels_file(const char* name, LevelRecord* levels) {
    const std::int16_t handle = open_levels_file(name);
    if (handle < 0) {
        return false;
    }
    bool read_all = platform::file_seek(handle, 0, platform::SEEK_FROM_START) == 0;
    for (int i = 0; read_all && i < LEVEL_COUNT; ++i) {
        read_all = platform::file_read(handle, &levels[i], LEVEL_RECORD_SIZE) ==
                   static_cast<std::int32_t>(LEVEL_RECORD_SIZE);
    }
    if (!read_all) {
        error_box(ERR_READING);
    }
    platform::file_close(handle);
    return read_all;
}

namespace {

// The save's border rule is no undo step: it reaches the history as well,
// and no undo brings another border back.
void apply_border_rule() {
    for (LevelRecord* level : level_store.levels) {
        apply_border_ring(*level);
    }
    apply_border_ring_to_history();
}

}  // namespace

bool save_levels(const char* name) {
    std::int16_t handle = platform::file_open(name, platform::OPEN_WRITE);
    if (handle >= 0) {
        // A file that someone changed since it was read or written here is
        // asked about in a box of its own.
        const std::int8_t question =
            platform::file_changed_on_disk(handle) ? QUESTION_CHANGED_ON_DISK : QUESTION_OVERWRITE;
        if (question_box(question) != 0) {
            platform::file_close(handle);
            return false;
        }
    } else {
        handle = platform::file_create(name, platform::ATTR_ARCHIVE);
        if (handle < 0) {
            error_box(ERR_CANT_WRITE);
            return false;
        }
    }
    apply_border_rule();
    bool written = platform::file_seek(handle, 0, platform::SEEK_FROM_START) == 0;
    for (int i = 0; written && i < LEVEL_COUNT; ++i) {
        written = platform::file_write(handle, level_store.levels[static_cast<std::size_t>(i)],
                                       LEVEL_RECORD_SIZE) == static_cast<std::int32_t>(LEVEL_RECORD_SIZE);
    }
    // A longer file is cut to the 111 records, so that it loads again.
    if (written) {
        written = platform::file_write(handle, nullptr, 0) == 0;
    }
    // The file reaches the disk only at the close; a failure there is a
    // failed write as well, and the old file stays as it was.
    const bool kept = platform::file_close(handle);
    if (!written || !kept) {
        error_box(ERR_WRITING);
        return false;
    }
    return true;
}

namespace {

// The copies' levels, in the files layer's state.
LevelRecord* copied_levels() { return reinterpret_cast<LevelRecord*>(file_state.copied_levels.data()); }
constexpr std::size_t COPIED_BYTES = sizeof file_state.copied_levels;

const LevelRecord* levels_with_border() {
    LevelRecord* copies = copied_levels();
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        copies[i] = *level_store.levels[i];
        apply_border_ring(copies[i]);
    }
    return copies;
}

}  // namespace

bool keep_recovery_copy(char* report, std::size_t report_size) {
    return platform::write_recovery_file(level_store.current_file_name, levels_with_border(), COPIED_BYTES,
                                         report, report_size);
}

void report_kept_copy(bool kept, const char* report) {
    std::snprintf(file_state.copy_line.data(), file_state.copy_line.size(),
                  kept ? "krontvix: unsaved changes kept in %s" : "krontvix: unsaved changes could not be kept: %s",
                  report);
    platform::report_line(file_state.copy_line.data());
}

void keep_unsaved_levels() {
    if (levels_changed()) {
        char* report = file_state.copy_report.data();
        report_kept_copy(keep_recovery_copy(report, file_state.copy_report.size()), report);
    }
}

bool working_copy_levels(const void*& data, std::size_t& size, const char*& name) {
    if (!levels_changed()) {
        return false;
    }
    data = levels_with_border();
    size = COPIED_BYTES;
    name = level_store.current_file_name;
    return true;
}

void offer_kept_work() {
    const platform::KeptWork kept = platform::look_for_kept_work(level_store.current_file_name);
    if ((kept.flags & platform::OPEN_ELSEWHERE) != 0) {
        const char* const lines[] = {"The file is open in another editor."};
        notice_box("Notice", lines, 1);
    }
    bool take = (kept.flags & platform::KEPT_RECOVERY) != 0;
    if (!take && (kept.flags & platform::KEPT_WORK) != 0) {
        char question[40];
        std::snprintf(question, sizeof question, "Unsaved changes of %02u:%02u. Recover?",
                      static_cast<unsigned>(kept.written.hour % 100), static_cast<unsigned>(kept.written.minute % 100));
        take = question_box_text(question) == 0;
        if (!take) {
            // No or Cancel: the work stays, as a recovery copy.
            char* report = file_state.copy_report.data();
            report_kept_copy(platform::take_kept_work(nullptr, 0, report, file_state.copy_report.size()), report);
            return;
        }
    }
    if (!take) {
        return;
    }
    if (!platform::take_kept_work(copied_levels(), COPIED_BYTES, file_state.copy_report.data(),
                                  file_state.copy_report.size())) {
        error_box(ERR_NOT_VALID_FILE);
        return;
    }
    // The file's levels stay the saved ones: the work is unsaved changes of it.
    begin_undo_step();
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        note_level_record(static_cast<std::int16_t>(i));
        std::memcpy(level_store.levels[i], &copied_levels()[i], LEVEL_RECORD_SIZE);
    }
    end_undo_step();
    draw_map();
    draw_level_panel();
}

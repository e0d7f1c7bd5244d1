#include "files/levels_file.h"

#include <cstdio>
#include <cstring>

#include "model/level_store.h"
#include "model/undo.h"
#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "platform/platform.h"
#include "model/model_state.h"

bool load_levels(const char* name) {
    const std::int16_t handle = platform::file_open(name, platform::OPEN_READ);
    if (handle < 0) {
        error_box(ERR_CANT_READ);
        return false;
    }
    if (platform::file_seek(handle, 0, platform::SEEK_FROM_END) != LEVELS_FILE_SIZE) {
        error_box(ERR_NOT_VALID_FILE);
        platform::file_close(handle);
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
    const std::int16_t handle = platform::file_open(name, platform::OPEN_READ);
    if (handle < 0) {
        error_box(ERR_CANT_READ);
        return false;
    }
    if (platform::file_seek(handle, 0, platform::SEEK_FROM_END) != LEVELS_FILE_SIZE) {
        error_box(ERR_NOT_VALID_FILE);
        platform::file_close(handle);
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
        if (question_box(QUESTION_OVERWRITE) != 0) {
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

bool keep_recovery_copy(char* report, std::size_t report_size) {
    static LevelRecord copy[LEVEL_COUNT];
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        copy[i] = *level_store.levels[i];
        apply_border_ring(copy[i]);
    }
    return platform::write_recovery_file(level_store.current_file_name, copy, sizeof copy, report, report_size);
}

void keep_unsaved_levels() {
    char report[4300];
    const bool kept = keep_recovery_copy(report, sizeof report);
    char line[sizeof report + 64];
    std::snprintf(line, sizeof line, kept ? "krontvix: unsaved changes kept in %s\n"
                                          : "krontvix: unsaved changes could not be kept: %s\n", report);
    // The newest lines stay when there is no room for more.
    char* lines = file_state.open_copy_lines.data();
    const std::size_t room = file_state.open_copy_lines.size();
    while (std::strlen(lines) + std::strlen(line) >= room && lines[0] != 0) {
        const char* next = std::strchr(lines, '\n');
        const std::size_t cut = next == nullptr ? std::strlen(lines) : static_cast<std::size_t>(next - lines + 1);
        std::memmove(lines, lines + cut, std::strlen(lines + cut) + 1);
    }
    std::strncat(lines, line, room - std::strlen(lines) - 1);
}

const char* open_copy_report() { return file_state.open_copy_lines.data(); }

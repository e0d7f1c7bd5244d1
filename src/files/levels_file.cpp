#include "files/levels_file.h"

#include "model/level_store.h"
#include "dialogs/dialog.h"
#include "platform/platform.h"

void load_levels(const char* name) {
    const std::int16_t handle = platform::file_open(name, platform::OPEN_READ);
    if (handle < 0) {
        error_box(ERR_CANT_READ);
        return;
    }
    if (platform::file_seek(handle, 0, platform::SEEK_FROM_END) != LEVELS_FILE_SIZE) {
        error_box(ERR_NOT_VALID_FILE);
        platform::file_close(handle);
        return;
    }
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        if (level_store.load_flags[static_cast<std::size_t>(i)] == 0) {
            continue;
        }
        LevelRecord* level = level_store.levels[static_cast<std::size_t>(i)];
        const std::int32_t at = platform::file_seek(handle, i * 1536, platform::SEEK_FROM_START);
        const std::int32_t got = at < 0 ? -1 : platform::file_read(handle, level, LEVEL_RECORD_SIZE);
        if (got != static_cast<std::int32_t>(LEVEL_RECORD_SIZE)) {
            error_box(ERR_READING);
            break;
        }
    }
    platform::file_close(handle);
}

namespace {

void apply_border_rule() {
    for (LevelRecord* level : level_store.levels) {
        for (int y = 0; y < LEVEL_HEIGHT; ++y) {
            for (int x = 0; x < LEVEL_WIDTH; ++x) {
                if (is_border_cell(x, y)) {
                    level->tiles[y * LEVEL_WIDTH + x] = TILE_HARDWARE;
                }
            }
        }
    }
}

}  // namespace

void save_levels(const char* name) {
    std::int16_t handle = platform::file_open(name, platform::OPEN_WRITE);
    if (handle >= 0) {
        if (question_box(QUESTION_OVERWRITE) != 0) {
            platform::file_close(handle);
            return;
        }
    } else {
        handle = platform::file_create(name, platform::ATTR_ARCHIVE);
        if (handle < 0) {
            error_box(ERR_CANT_WRITE);
            return;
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
    }
}

/*
 * Moves the looks of tile codes 0 to 35 between tile_looks and the attribute file as two-byte
 * records, and loads one of two font files onto the screen. When the attribute file cannot be
 * opened, loading turns into saving, so the table in memory becomes the file's contents. Failures
 * of the attribute file are shown in a box and not returned; load_font alone answers its caller.
 */
#include "files/tile_looks.h"

#include <cstring>

#include "model/map_view.h"
#include "dialogs/dialog.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

const char* const attribute_file_name = platform::ATTRIBUTE_FILE;
const char* const font_file_names[2] = {platform::PROGRAM_FONT_FILE, platform::STANDARD_FONT_FILE};

void load_tile_looks() {
    const std::int16_t handle = platform::file_open(attribute_file_name, platform::OPEN_READ);
    if (handle < 0) {
        save_tile_looks();
        return;
    }
    // The seek to the end gives the size, and anything but 36 * 2 = 72 bytes leaves the table
    // untouched.
    if (platform::file_seek(handle, 0, platform::SEEK_FROM_END) != ATTRIBUTE_FILE_SIZE) {
        error_box(ERR_NOT_VALID_FILE);
        platform::file_close(handle);
        return;
    }
    platform::file_seek(handle, 0, platform::SEEK_FROM_START);
    for (std::size_t i = 0; i < 36; ++i) {
        if (platform::file_read(handle, &tile_looks[i], 2) != 2) {
            error_box(ERR_READING);
            break;
        }
    }
    platform::file_close(handle);
}

void save_tile_looks() {
    std::int16_t handle = platform::file_open(attribute_file_name, platform::OPEN_WRITE);
    if (handle < 0) {
        handle = platform::file_create(attribute_file_name, platform::ATTR_ARCHIVE);
        if (handle < 0) {
            error_box(ERR_CANT_WRITE);
            return;
        }
    }
    bool written = platform::file_seek(handle, 0, platform::SEEK_FROM_START) == 0;
    for (std::size_t i = 0; written && i < 36; ++i) {
        written = platform::file_write(handle, &tile_looks[i], 2) == 2;
    }
    // An attribute file longer than 72 bytes is cut, so that it loads again.
    if (written) {
        // The write of no bytes cuts at the current position, which is 72 only once the loop has
        // finished.
        written = platform::file_write(handle, nullptr, 0) == 0;
    }
    // Nothing reaches the disk unless every record was written.
    if (!platform::file_close(handle) || !written) {
        // file_close stands first in the condition, so the handle is closed after a failed write
        // too.
        error_box(ERR_WRITING);
    }
}

bool load_font(std::int16_t index) {
    modal_save.cells.fill(0);
    restore_screen(&modal_save, 0);
    const std::int16_t handle = platform::file_open(font_file_names[index], platform::OPEN_READ);
    if (handle < 0) {
        // Without the standard font (index 1) nothing is uploaded and the result is still true.
        return index != 0 || question_box(QUESTION_NO_FONT) != 0;
    }
    // Glyphs a short file does not supply stay blank.
    static std::uint8_t glyphs[platform::FONT_BYTES];
    std::memset(glyphs, 0, sizeof glyphs);
    for (int n = 0; n < 256; ++n) {
        platform::file_read(handle, glyphs + n * 16, 16);
    }
    platform::file_close(handle);
    platform::upload_font(glyphs);
    return true;
}

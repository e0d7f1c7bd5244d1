// The help viewer: the pages of KRONTVIX.HLP copied straight to the screen.

#include "commands/commands.h"
#include "dialogs/dialog.h"
#include "files/help.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"

const char* const help_file_name = "KRONTVIX.HLP";

void show_help() {
    const std::int16_t handle = platform::file_open(help_file_name, platform::OPEN_READ);
    if (handle < 0) {
        if (question_box(QUESTION_BUILTIN_HELP) == 0) {
            show_information();
        }
        return;
    }
    const std::int32_t size = platform::file_seek(handle, 0, platform::SEEK_FROM_END);
    // An empty file has no page to show, so it is no valid help file either.
    if (size <= 0 || size % HELP_PAGE_SIZE != 0 || size > 8 * HELP_PAGE_SIZE) {
        error_box(ERR_NOT_VALID_FILE);
        platform::file_close(handle);
        return;
    }
    if (size == HELP_PAGE_SIZE) {
        help_dialog.button_count = 1;
    }
    save_screen(&modal_save);
    dialog_draw(help_dialog);
    wait_event(WAIT_REFRESH_ONLY);
    std::int32_t page = 0;
    for (bool open = true; open;) {
        platform::file_seek(handle, page, platform::SEEK_FROM_START);
        platform::file_read(handle, platform::video_memory(), HELP_SHOWN_BYTES);
        for (;;) {
            std::uint8_t result = wait_event(0);
            if (input_state.mouse_buttons == 1) {
                result = dialog_mouse(help_dialog);
            }
            const std::uint8_t scan = input_state.scan_code;
            if (scan == SCAN_D || (result == 13 && help_dialog.current_button == 0) || result == 27) {
                open = false;
                break;
            }
            if (scan == SCAN_N || (result == 13 && help_dialog.current_button == 1)) {
                page = (page + HELP_PAGE_SIZE) % size;
                break;
            }
            if (result == 9 || result == 0) {
                dialog_next_button(help_dialog);
            }
        }
    }
    platform::file_close(handle);
    restore_screen(&modal_save, 1);
}

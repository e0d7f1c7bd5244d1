// The help viewer: the pages of KRONTVIX.HLP copied straight to the screen;
// and the information box, the help there is without the file.

#include "files/help.h"

#include <cstdio>

#include "dialogs/dialog.h"
#include "model/level_store.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"
#include "files/file_dialogs.h"

const char* const help_file_name = platform::HELP_FILE;


namespace {


DialogButton help_buttons[] = {{54, 23, " Done "}, {67, 23, " Next "}};
DialogButton info_buttons[] = {{37, 16, "  Ok  "}};

}  // namespace

void init_help_dialog_records() {
    // Both button tables follow from these boxes: their row is row + height - 1, so 4 + 13 - 1 =
    // 16 here and 1 + 23 - 1 = 23 for the help.
    dialog_init(info_dialog, 20, 4, 40, 13, info_buttons, "Information");
    dialog_init(help_dialog, 1, 1, 78, 23, help_buttons, "Help");
}

void show_information() {
    save_screen(&modal_save);
    dialog_draw(info_dialog);
    print_at_xy(27, 6, "Vorbanix levels editor, 1994");
    print_at_xy(35, 8, "Version  1.0");
    print_at_xy(30, 10, "by the Krontvix project");
    print_at_xy(32, 12, "Problems: see the README");
    char line[40];
    std::snprintf(line, sizeof line, "Current file: %s", level_store.current_file_name);
    print_at_xy(29, 14, line);
    wait_for_ok(info_dialog);
    restore_screen(&modal_save, 1);
}

// The file stays open while the viewer runs. The outer loop reads one page to the screen; the
// inner one takes events until the page changes or the viewer closes, so moving the highlight
// reads nothing. Both early returns come before save_screen and so have no screen to restore.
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
        // A text row takes 80 * 2 = 160 bytes, so 3620 bytes are 22 full rows and 50 columns of
        // row 23. The copy thus ends before the buttons at columns 54 and 67 and leaves them on
        // the screen.
        platform::file_read(handle, platform::video_memory(), HELP_SHOWN_BYTES);
        for (;;) {
            std::uint8_t result = wait_event(0);
            if (input_state.mouse_buttons == MOUSE_LEFT) {
                result = dialog_mouse(help_dialog);
            }
            const std::uint8_t scan = input_state.scan_code;
            if (scan == SCAN_D || (result == CH_ENTER && help_dialog.current_button == 0) || result == CH_ESCAPE) {
                open = false;
                break;
            }
            if (scan == SCAN_N || (result == CH_ENTER && help_dialog.current_button == 1)) {
                // The last page wraps round to the first: with three pages, (8000 + 4000) % 12000
                // = 0.
                page = (page + HELP_PAGE_SIZE) % size;
                break;
            }
            if (result == CH_TAB || result == 0) {
                dialog_next_button(help_dialog);
            }
        }
    }
    platform::file_close(handle);
    restore_screen(&modal_save, 1);
}

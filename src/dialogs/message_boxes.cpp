/*
 * Runs the modal boxes for errors, questions and notices. Each one saves the screen in the shared
 * modal_save, draws its box, loops on wait_event until a key or click ends it, and restores the
 * screen before returning. A left click is turned into a result by dialog_mouse, so keys and mouse
 * go through the same tests. The error and question boxes need their records filled by
 * init_dialog_records first; notice_box builds its own record on every call.
 */
#include "dialogs/dialog.h"

#include <cstring>

#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

DialogState dialog_state;

void reset_dialog_state() { dialog_state = {}; }

namespace {


DialogButton error_buttons[] = {{37, 12, " Ok "}};
// On Enter ask() returns the index of the highlighted button, so the order Yes, No, Cancel is also
// the answer 0, 1, 2 and has to agree with the letter keys there.
DialogButton question_buttons[] = {{24, 13, " Yes  "}, {36, 13, "  No  "}, {48, 13, "Cancel"}};
DialogButton disk_question_buttons[] = {{24, 13, " Yes  "}, {36, 13, "  No  "}, {48, 13, "Cancel"}};
// The question about a file that changed on disk stands out from the
// usual ones: its band is white on red.
constexpr std::uint8_t DISK_BAND_ATTR = 0x4F;
// Has to equal the high half of DISK_BAND_ATTR (0x4F is background 4, foreground 15), or the
// message would be printed on another colour than its band.
constexpr std::uint8_t DISK_BAND_BACKGROUND = 4;

// An index outside the table shows the box with no message.
template <std::size_t N>
const char* table_text(const char* const (&table)[N], std::int8_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "";
}

}  // namespace

void init_dialog_records() {
    // Buttons sit on row + height - 1, here 8 + 5 - 1 = 12, so a box that moves or grows needs its
    // button table changed too.
    dialog_init(error_dialog, 25, 8, 30, 5, error_buttons, "ERROR");
    dialog_init(question_dialog, 19, 7, 40, 7, question_buttons, "Message");
    dialog_init(disk_question_dialog, 19, 7, 40, 7, disk_question_buttons, "Warning");
}

void error_box(std::int8_t index) {
    const char* text = table_text(error_table, index);
    save_screen(&modal_save);
    dialog_draw(error_dialog);
    print_at(10, text, -1);

    wait_for_ok(error_dialog);
    restore_screen(&modal_save, 1);
}

void wait_for_ok(Dialog& dialog) {
    const InputState& in = input_state;
    for (;;) {
        std::uint8_t result = wait_event(0);
        if (in.mouse_buttons == MOUSE_LEFT) {
            result = dialog_mouse(dialog);
        }
        // The scan code names the key and not the character, so o and O both close the box.
        if (result == CH_ENTER || result == CH_ESCAPE || in.scan_code == SCAN_O) {
            return;
        }
    }
}

namespace {

// A question in a box with a band of its colour behind it: 0 Yes, 1 No, 2 Cancel.
std::uint8_t ask(Dialog& box, const char* text, std::uint8_t band_attr, std::uint8_t band_background) {
    save_screen(&modal_save);
    dialog_draw(box);
    // Columns 20 to 59 are the 40 inside the box set up at column 19, and message row 10 is the
    // middle of the three. The band goes on after dialog_draw, so that the box does not cover it.
    for (std::int16_t row = 9; row <= 11; ++row) {
        for (std::int16_t col = 20; col <= 59; ++col) {
            put_attr(col, row, band_attr);
        }
    }
    set_text_colours(band_background, QUESTION_BAND_FOREGROUND);
    print_at(10, text, -1);

    std::uint8_t answer = 0;
    for (;;) {
        std::uint8_t result = wait_event(0);
        if (input_state.mouse_buttons == MOUSE_LEFT) {
            result = dialog_mouse(box);
        }
        const std::uint8_t scan = input_state.scan_code;
        if (scan == SCAN_Y) {
            answer = 0;
            break;
        }
        if (scan == SCAN_N) {
            answer = 1;
            break;
        }
        if (scan == SCAN_C) {
            answer = 2;
            break;
        }
        // Every extended key moves the highlight on; Left moves it twice,
        // which with three buttons is one to the left.
        if (result == CH_TAB || result == 0) {
            dialog_next_button(box);
        }
        if (scan == SCAN_LEFT) {
            dialog_next_button(box);
        }
        if (result == CH_ESCAPE) {
            answer = 2;
            break;
        }
        if (result == CH_ENTER) {
            answer = static_cast<std::uint8_t>(box.current_button);
            break;
        }
    }
    restore_screen(&modal_save, 1);
    return answer;
}

}  // namespace

std::uint8_t question_box(std::int8_t index) {
    if (index == QUESTION_CHANGED_ON_DISK) {
        return ask(disk_question_dialog, question_table[index], DISK_BAND_ATTR, DISK_BAND_BACKGROUND);
    }
    // White on blue.
    return ask(question_dialog, table_text(question_table, index), QUESTION_BAND_ATTR, QUESTION_BAND_BACKGROUND);
}

// The text is not shortened on the way and has to fit the 40-column band.
std::uint8_t question_box_text(const char* text) {
    return ask(question_dialog, text, QUESTION_BAND_ATTR, QUESTION_BAND_BACKGROUND);
}

void notice_box(const char* title, const char* const* lines, int count) {
    Dialog& notice_dialog = dialog_state.notice_dialog;
    DialogButton& ok_button = dialog_state.notice_button;
    count = count < 0 ? 0 : (count > NOTICE_LINES ? NOTICE_LINES : count);
    int width = 30;
    for (int i = 0; i < count; ++i) {
        const int need = static_cast<int>(std::strlen(lines[i])) + 4;
        width = need > width ? need : width;
    }
    width = width > NOTICE_WIDTH + 4 ? NOTICE_WIDTH + 4 : width;
    // Text rows, a blank row, the button row and the button's shadow.
    const int height = count + 4;
    // One short line gives width 30 and height 5, so col is (80 - 34) / 2 + 1 = 24 and row is (24
    // - 8) / 2 + 1 = 9; the text is then on row 11 and the button on row 13, column 36.
    const int col = (80 - (width + 4)) / 2 + 1;
    const int row = (24 - (height + 3)) / 2 + 1;
    ok_button = {static_cast<std::int16_t>(col + 1 + (width - 8) / 2), static_cast<std::int16_t>(row + height - 1),
                    "  Ok  "};
    dialog_init(notice_dialog, static_cast<std::int16_t>(col), static_cast<std::int16_t>(row),
                static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 0, nullptr, 1, &ok_button, title,
                DIALOG_STYLE);
    save_screen(&modal_save);
    dialog_draw(notice_dialog);
    for (int i = 0; i < count; ++i) {
        char line[NOTICE_WIDTH + 1];
        std::strncpy(line, lines[i], NOTICE_WIDTH);
        // strncpy writes no zero when the text fills all NOTICE_WIDTH characters; a longer line is
        // cut here.
        line[NOTICE_WIDTH] = 0;
        print_at_xy(static_cast<std::int16_t>(col + 3), static_cast<std::int16_t>(row + 2 + i), line);
    }
    std::uint8_t result = 1;
    do {
        result = wait_event(0);
        if (input_state.mouse_buttons == MOUSE_LEFT) {
            result = dialog_mouse(notice_dialog);
        }
    } while (result != CH_ENTER && result != CH_ESCAPE && input_state.scan_code != SCAN_O);
    restore_screen(&modal_save, 1);
}

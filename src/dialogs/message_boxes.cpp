#include "dialogs/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

DialogState dialog_state;

void reset_dialog_state() { dialog_state = {}; }

namespace {


DialogButton error_buttons[] = {{37, 12, " Ok "}};
DialogButton question_buttons[] = {{24, 13, " Yes  "}, {36, 13, "  No  "}, {48, 13, "Cancel"}};

// An index outside the table shows the box with no message.
template <std::size_t N>
const char* table_text(const char* const (&table)[N], std::int8_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "";
}

}  // namespace

void init_dialog_records() {
    dialog_init(error_dialog, 25, 8, 30, 5, error_buttons, "ERROR");
    dialog_init(question_dialog, 19, 7, 40, 7, question_buttons, "Message");
}

void error_box(std::int8_t index) {
    const char* text = table_text(error_table, index);
    save_screen(&modal_save);
    dialog_draw(error_dialog);
    print_at(10, text, -1);

    // Tested after each event, so the box always waits for one: the O key's
    // code left over from a box just closed must not close this one unseen.
    std::uint8_t result = 1;
    do {
        result = wait_event(0);
        if (input_state.mouse_buttons == MOUSE_LEFT) {
            result = dialog_mouse(error_dialog);
        }
    } while (result != CH_ENTER && result != CH_ESCAPE && input_state.scan_code != SCAN_O);
    restore_screen(&modal_save, 1);
}

std::uint8_t question_box(std::int8_t index) {
    const char* text = table_text(question_table, index);
    save_screen(&modal_save);
    dialog_draw(question_dialog);
    // A white-on-blue band behind the question.
    for (std::int16_t row = 9; row <= 11; ++row) {
        for (std::int16_t col = 20; col <= 59; ++col) {
            put_attr(col, row, QUESTION_BAND_ATTR);
        }
    }
    set_text_colours(QUESTION_BAND_BACKGROUND, QUESTION_BAND_FOREGROUND);
    print_at(10, text, -1);

    std::uint8_t answer = 0;
    for (;;) {
        std::uint8_t result = wait_event(0);
        if (input_state.mouse_buttons == MOUSE_LEFT) {
            result = dialog_mouse(question_dialog);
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
            dialog_next_button(question_dialog);
        }
        if (scan == SCAN_LEFT) {
            dialog_next_button(question_dialog);
        }
        if (result == CH_ESCAPE) {
            answer = 2;
            break;
        }
        if (result == CH_ENTER) {
            answer = static_cast<std::uint8_t>(question_dialog.current_button);
            break;
        }
    }
    restore_screen(&modal_save, 1);
    return answer;
}

#include "dialogs/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"

const char* const error_table[10] = {
    "Fatal: Not enough memory", "Not enough memory for shell", "Error reading the file",
    "Error writing the file",   "Not valid file",              "Invalid name of file",
    "Can't read the file",      "Can't write the file",        "Not exist directory",
    "Command not found in line",
};

const char* const question_table[5] = {
    "Exit. Are you sure?",
    "not saved.  Save?",
    "KRONTVIX.HLP not found. Build-in help?",
    "Warning: KRONTVIX.FNT not found. Exit?",
    "The file already exist. Owerwrite?",
};

void init_dialog_records() {}

// Plain boxes until the dialog toolkit draws them: the text on row 10 and
// the same keys.
void error_box(std::int8_t index) {
    save_screen(&modal_save);
    set_text_colours(7, 0);
    print_at(10, error_table[index], -1);
    std::uint8_t result = 1;
    while (result != 13 && result != 27 && input_state.scan_code != SCAN_O) {
        result = wait_event(0);
    }
    restore_screen(&modal_save, 1);
}

std::uint8_t question_box(std::int8_t index) {
    save_screen(&modal_save);
    set_text_colours(1, 15);
    print_at(10, question_table[index], -1);
    std::uint8_t answer = 0;
    for (;;) {
        const std::uint8_t result = wait_event(0);
        if (input_state.scan_code == SCAN_Y) { answer = 0; break; }
        if (input_state.scan_code == SCAN_N) { answer = 1; break; }
        if (input_state.scan_code == SCAN_C || result == 27) { answer = 2; break; }
        if (result == 13) { answer = 0; break; }
    }
    restore_screen(&modal_save, 1);
    return answer;
}

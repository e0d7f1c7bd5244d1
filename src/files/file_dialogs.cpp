#include "files/file_dialogs.h"

std::int16_t is_bad_file_name(const char* text) {
    int dot = -1;
    int i = 0;
    for (; text[i] != 0; ++i) {
        const auto c = static_cast<signed char>(text[i]);
        if (c == '.') {
            if (dot != -1) {
                return 1;
            }
            dot = i;
            continue;
        }
        // Signed comparison: codes 128 and above count as below the blank.
        if (c <= 32) {
            return 1;
        }
        if (dot == -1 && i >= 8) {
            return 1;
        }
        if (dot != -1 && i - dot > 3) {
            return 1;
        }
    }
    if (i == 0 || dot == 0) {
        return 1;
    }
    return 0;
}

// Filled in with the file dialogs.
void show_current_directory() {}
void sort_names(std::int16_t) {}
void change_directory_dialog() {}
void file_dialog(std::uint8_t) {}
void init_file_dialog_records() {}

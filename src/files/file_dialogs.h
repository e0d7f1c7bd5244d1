// The file and directory dialogs and the file-name rule.
#pragma once

#include <cstdint>

// 1 when the name is rejected, 0 when it is accepted.
std::int16_t is_bad_file_name(const char* text);
void show_current_directory();
void sort_names(std::int16_t n);
void change_directory_dialog();
// mode 0 saves all levels to a file, mode 1 opens a levels file.
void file_dialog(std::uint8_t mode);
// The third static initialiser: the help viewer's and the list dialogs' records.
void init_file_dialog_records();

// Modal dialogs and the error and question boxes.
#pragma once

#include <cstdint>

// Messages of error_box.
constexpr std::int8_t ERR_NO_MEMORY = 0;
constexpr std::int8_t ERR_NO_MEMORY_SHELL = 1;
constexpr std::int8_t ERR_READING = 2;
constexpr std::int8_t ERR_WRITING = 3;
constexpr std::int8_t ERR_NOT_VALID_FILE = 4;
constexpr std::int8_t ERR_INVALID_NAME = 5;
constexpr std::int8_t ERR_CANT_READ = 6;
constexpr std::int8_t ERR_CANT_WRITE = 7;
constexpr std::int8_t ERR_NO_DIRECTORY = 8;
constexpr std::int8_t ERR_NO_COMMAND = 9;

// Questions of question_box.
constexpr std::int8_t QUESTION_EXIT = 0;
constexpr std::int8_t QUESTION_SAVE = 1;
constexpr std::int8_t QUESTION_BUILTIN_HELP = 2;
constexpr std::int8_t QUESTION_NO_FONT = 3;
constexpr std::int8_t QUESTION_OVERWRITE = 4;

extern const char* const error_table[10];
extern const char* const question_table[5];

// Shows a message of error_table until the user acknowledges it.
void error_box(std::int8_t index);
// Asks a question of question_table: 0 Yes, 1 No, 2 Cancel.
std::uint8_t question_box(std::int8_t index);

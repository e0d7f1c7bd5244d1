// The help viewer: KRONTVIX.HLP shown page by page; the information box.
#pragma once

#include <cstdint>

constexpr std::int32_t HELP_PAGE_SIZE = 4000;
constexpr std::uint16_t HELP_SHOWN_BYTES = 3620;

class Dialog;
// The viewer's dialog record: " Done " and " Next " on row 23.
extern Dialog help_dialog;
// The information box: the program, its version and the current file.
extern Dialog info_dialog;
// The records of both.
void init_help_dialog_records();

// Without the help file, asks whether to show the information box instead.
void show_help();
void show_information();

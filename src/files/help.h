// The help viewer: KRONTVIX.HLP shown page by page; the information box.
#pragma once

#include <cstdint>

constexpr std::int32_t HELP_PAGE_SIZE = 4000;
constexpr std::uint16_t HELP_SHOWN_BYTES = 3620;

// The records of the viewer and the information box (help_dialog and
// info_dialog, in file_state).
void init_help_dialog_records();

// Without the help file, asks whether to show the information box instead.
void show_help();
void show_information();

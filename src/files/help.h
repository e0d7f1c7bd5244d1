// The help viewer: KRONTVIX.HLP shown page by page.
#pragma once

#include <cstdint>

constexpr std::int32_t HELP_PAGE_SIZE = 4000;
constexpr std::uint16_t HELP_SHOWN_BYTES = 3620;

class Dialog;
// The viewer's dialog record: " Done " and " Next " on row 23.
extern Dialog help_dialog;

void show_help();

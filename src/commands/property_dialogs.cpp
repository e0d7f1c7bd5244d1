#include "commands/commands.h"
#include "core/level_store.h"

// Filled in with the property dialogs.
void init_property_dialog_records() {}
std::int16_t ask_level_number() { return level_store.current_level; }
void edit_level_name() {}
void edit_infotrons() {}
void show_information() {}

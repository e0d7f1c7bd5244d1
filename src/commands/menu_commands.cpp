#include "commands/commands.h"

// Filled in with the menus.
void menus_init() {}
void draw_menu_bar() {}
bool menu_bar_press() { return false; }
void menu_bar_key(std::uint8_t) {}

#include "files/help.h"

// Filled in with the help viewer.
void show_help() {}

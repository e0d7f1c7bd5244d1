/*
 * Holds the one screen state record and resets it whole.
 */
#include "screen/screen_state.h"

ScreenState screen_state;

void reset_screen_state() { screen_state = {}; }

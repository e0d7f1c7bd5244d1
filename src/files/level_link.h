// A level handed over by a front end (the browser page's link to a level),
// taken into a level of the file that the user picks from a list.
#pragma once

#include <cstdint>

// When the front end has handed a level over: shows the list of the 111
// levels; Enter takes the record into the highlighted one as one undo step
// and shows it, Escape takes nothing.
void take_linked_level();

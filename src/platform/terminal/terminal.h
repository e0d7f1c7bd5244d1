// The terminal backend: the text screen, keyboard and mouse on the Unix
// terminal of standard input and output.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::terminal {

// Takes over the terminal on standard input and output; nullptr and a message when there is none.
Backend* open_backend(std::string& error);

}  // namespace platform::terminal

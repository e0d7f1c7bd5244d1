// The terminal's program linked statically: no dynamic loader, so that a
// start maps nothing but the executable.  What needs the host's shared
// libraries (the window, the PNG encoder, the user database) is done by
// the full program, which this process becomes for it with the same
// arguments (run_in_full_program).  These stand in for
// linking/shared.cpp; being objects of the executable, they come before
// the libraries, so that the shared ones are never linked in.

#include <unistd.h>

#include <string>

#include "platform/host/host.h"

namespace platform::host {

void* open_module(const std::string& file, const char* /*entry*/, std::string& error) {
    error = file + " is loaded only by " + FULL_PROGRAM_FILE + ", which did not start";
    return nullptr;
}

const char* home_of_user() { return nullptr; }

void run_in_full_program(char** argv) {
    std::string path;
    std::string error;
    if (find_program_part(FULL_PROGRAM_FILE, path, error)) {
        execv(path.c_str(), argv);
    }
    // Without it this process goes on, and says what it cannot do when it
    // comes to it, as it does without the modules.
}

}  // namespace platform::host

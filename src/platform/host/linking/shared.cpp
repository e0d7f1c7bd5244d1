// What the program takes from the host's shared libraries: modules loaded
// at run time and the user database.  Linked into every build but the
// terminal's program linked statically, which has its own
// (linking/static.cpp).

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/host/host.h"

namespace platform::host {

void* open_module(const std::string& file, const char* entry, std::string& error) {
    // An absolute path: dlopen searches nothing else.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "cannot load " + file;
        return nullptr;
    }
    void* address = dlsym(handle, entry);
    if (address == nullptr) {
        error = file + " has no entry " + entry;
        dlclose(handle);
    }
    return address;
}

const char* home_of_user() {
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_dir : nullptr;
}

void run_in_full_program(char** /*argv*/) {}  // this is the full program

}  // namespace platform::host

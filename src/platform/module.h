// What names a module of the program, a shared library loaded only when its
// part of the program is used (platform/host/host.h loads one).
#pragma once

namespace platform {

struct ModuleName {
    const char* what;   // in messages: "window module"
    const char* file;   // the library's file name
    const char* entry;  // the function in it that returns the module's table
    // The first field of the table; it changes whenever the table or its
    // contract changes, so that a module of another build is refused
    // instead of called.
    int interface;
};

}  // namespace platform

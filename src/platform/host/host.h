// The host layer's own settings, for the launcher and the tests; the logic
// never sees them.
#pragma once

namespace platform {

// Where the program's own files (KRONTVIX.FNT, FONT.FNT, KRONTVIX.HLP) are
// looked for when they are not in the current directory: the installed data
// directory, or the directory next to the executable in a build.  Taken as a
// host path (absolute, or relative to the host's current directory at the
// time of each lookup).  Starts as the install directory of the build.
void set_data_directory(const char* host_path);
const char* data_directory();

}  // namespace platform

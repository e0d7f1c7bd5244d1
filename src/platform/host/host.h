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

// The host folder that the drive's root `\` stands for: absolute, without a
// trailing slash unless it is "/" (the default).  Names cannot reach above it.
void set_root_directory(const char* host_path);

// Called with the host path of every file that a close has just made
// permanent (a save); its false turns the close into a failure, for a front
// end that must still store the file elsewhere.  Null for none.
using SaveListener = bool (*)(const char* host_path);
void set_save_listener(SaveListener listener);

}  // namespace platform

// The host layer's own settings, for the launcher and the tests; the logic
// never sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module.h"

namespace platform {

// Where the program's own files (KRONTVIX.FNT, FONT.FNT, KRONTVIX.HLP) are
// looked for when they are not in the current directory: the installed data
// directory, or the directory next to the executable in a build.  Taken as a
// host path (absolute, or relative to the host's current directory at the
// time of each lookup).  Starts as the install directory of the build.
void set_data_directory(const char* host_path);
const char* data_directory();

// A host path or text as it may be shown on a terminal: control bytes
// written out as \xNN, so that no name moves the cursor or changes colours.
std::string shown_path(std::string_view text);

// Removes the save's temporary files that are open now.  Safe to call from
// a signal handler (it only unlinks names kept beside directory
// descriptors) and at any end of the program; a save under way then fails.
void remove_temporary_files();

// Forgets what the host layer learnt of the run: the names bound to host
// files and the files opened.  Part of the platform's reset.
void reset_host_state();

// How the file named on the command line reaches the program.
enum class CommandLineFile : std::uint8_t {
    ENTERED,   // a host file: its directory is now the current one, dos_name its DOS name there
    AS_GIVEN,  // a DOS name or path, or a folder: the program reads it by its own rules
    REFUSED,   // a host path that cannot be followed: reason says why
};
// A name given on the command line: a host path to an existing file (any
// name, shown as its 8.3 name or alias) or to a new one (its 8.3 name, or
// an alias bound to the long name) enters the file's directory; a DOS name
// (`SUB\X.DAT`, `B:\X.DAT`), a folder and a name with a control byte or a
// wildcard are left to the program.
CommandLineFile command_line_file(const char* arg, std::string& dos_name, std::string& reason);
// The host folder that the drive's root `\` stands for (absolute; "/", the
// default, unless a front end gives the drive a folder of its own).  Names
// cannot reach above it, and the current directory is shown from it.
void set_root_directory(const char* host_path);

// Called with every file that a close has just made permanent (a save): its
// directory's descriptor and its host name there.  Its false turns the
// close into a failure, for a front end that must still store the file
// elsewhere.  Null for none.
using SaveListener = bool (*)(int directory, const char* host_name);
void set_save_listener(SaveListener listener);

// Writes a whole file at a host path as a save does (a temporary beside it,
// flushed, renamed over it; an existing file keeps its mode, owner and
// other names).  Refuses, with nothing written, a path that names anything
// but a regular file or a new name: a directory, a device, a FIFO, a
// socket, a link to nothing.  False with the reason ("not a regular file: a
// FIFO", "No such file or directory").  Safe to call from several threads.
bool save_whole_file(const std::string& path, const void* data, std::size_t size, std::string& reason);

// What a host path names, in the words of the messages ("a directory", "a
// FIFO", ...); empty for a regular file.
const char* file_kind_text(unsigned mode);

// Loads a module of the program (a shared library beside the executable in
// a build, in its module directory once installed) and gives the address
// of its entry, or null and the reason, which names the module by its
// `what`.  The module stays loaded.
void* load_program_module(const ModuleName& module, std::string& error);

namespace host {

// The program built with the host's shared libraries, beside the modules:
// what the terminal's program linked statically hands the window and the
// pictures to.
inline constexpr const char* FULL_PROGRAM_FILE = "krontvix-full";

// A part of the program installed beside the modules (beside the
// executable in a build): its path, or false and "PATH is not installed".
bool find_program_part(const char* file_name, std::string& path, std::string& error);

// The module file's entry, loaded (null and the reason where it cannot be).
void* open_module(const std::string& file, const char* entry, std::string& error);

// The home directory the user database gives the user, or null.
const char* home_of_user();
// True when state_directory() has to ask the user database for the home
// directory: neither XDG_STATE_HOME nor HOME is an absolute path.
bool state_directory_asks_user_database();

// Where this process cannot use the host's shared libraries (the terminal's
// program linked statically), it becomes the full program with the same
// arguments, `argv` as main had it; it returns only where it is the full
// program already or that one is missing.  Called before anything is done.
void run_in_full_program(char** argv);

}  // namespace host

// The module's table, which its entry returns; null and the reason where
// the module cannot be loaded or its table is of another interface.
template <class Table>
const Table* load_module_table(const ModuleName& module, std::string& error) {
    void* address = load_program_module(module, error);
    if (address == nullptr) {
        return nullptr;
    }
    const Table* table = reinterpret_cast<const Table* (*)()>(address)();
    if (table == nullptr || table->interface != module.interface) {
        error = std::string(module.file) + " is a " + module.what + " of another build";
        return nullptr;
    }
    return table;
}

// The user's state directory for recovery copies: $XDG_STATE_HOME/krontvix
// when XDG_STATE_HOME is an absolute path, else ~/.local/state/krontvix;
// empty when there is no home directory.  Tests set their own; an empty
// setting goes back to the environment's.
void set_state_directory(const char* host_path);
std::string state_directory();

// One recovery copy: its directory, its file name in it, its time and
// size, and the host path of the file the work came from (empty when not
// recorded).
struct RecoveryCopy {
    std::string directory;
    std::string name;
    std::time_t written = 0;
    std::int64_t size = 0;
    std::string origin;
    std::string path() const { return directory + "/" + name; }
};
// The recovery copies in the state directory, newest first: those this
// program wrote in the order it wrote them, then any other by its time.
std::vector<RecoveryCopy> recovery_copies();

// The start is to open this recovery copy as unsaved changes of its
// origin (--recover): the program's first open of the origin takes it
// without asking.
void set_start_recovery(const RecoveryCopy& copy);

// The working copy's clock (milliseconds that never jump), for tests; null
// goes back to the host's.
using MillisecondClock = std::int64_t (*)();
void set_working_copy_clock(MillisecondClock clock);
// This run's working copy and the host path of its record, empty while
// there is none (for tests and benchmarks).
std::string working_copy_path();
// Forgets what the program read and wrote (for file_changed_on_disk), as
// a new process starts.
void forget_known_files();
// Forgets this run's working copy without touching the disk (a new process
// starts with none).
void reset_working_copy();
// The host layer's answer to the question whether the process that wrote a
// record is running: (process, start time, host).  Tests plant records of
// processes that are gone.
bool editor_running(long pid, unsigned long long start, const std::string& host);
// Where processes cannot be looked at (the browser page, where every page
// is the same process number), the backend tells whether editors of other
// runs are running now (another page of the same storage); without an
// answer, a record of another run is of one gone.
using OtherEditorsRunning = bool (*)();
void set_other_editors_running(OtherEditorsRunning answer);

namespace host {

// The play command's words as a POSIX shell splits them, without expanding
// anything (blanks separate; '...', "..." and backslashes quote); false on
// an unclosed quote or a trailing backslash.
bool split_command_words(const std::string& line, std::vector<std::string>& words);
// One word with %f the path (whole), %n the level number and %% a percent.
std::string substitute_word(const std::string& word, const std::string& path, int level);

}  // namespace host

}  // namespace platform

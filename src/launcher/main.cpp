// The executable's entry: takes the port's own options, picks a backend,
// tells the host layer where the program's data files are, and hands over
// to the editor's entry with the remaining arguments.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/backend.h"
#include "program/program.h"
#include "platform/host/host.h"
#include "launcher/key_help.h"
#include "launcher/window_loader.h"
#include "platform/terminal/terminal.h"
#include "tools/json.h"
#include "tools/tools.h"

#ifndef KRONTVIX_VERSION
#define KRONTVIX_VERSION "0"
#endif
#ifndef KRONTVIX_DATA_INSTALL_DIR
#define KRONTVIX_DATA_INSTALL_DIR "/usr/local/share/krontvix"
#endif
#ifndef KRONTVIX_DATA_FROM_MODULES
#define KRONTVIX_DATA_FROM_MODULES "../../../share/krontvix"
#endif

namespace {

// The options, one row each: the usage text and the parsing both come
// from this table.
enum class OptionId { HELP, VERSION, TERMINAL, WINDOW, RECOVER };
struct Option {
    OptionId id;
    const char* short_name;  // null when there is none
    const char* long_name;
    const char* help;
};
constexpr std::array options{
    Option{OptionId::TERMINAL, nullptr, "--terminal", "run in this terminal (at least 80 x 25)"},
    Option{OptionId::WINDOW, nullptr, "--window", "run in a window showing the 80 x 25 text screen"},
    Option{OptionId::RECOVER, nullptr, "--recover",
           "open the newest copy of unsaved work (--recover --list: list them)"},
    Option{OptionId::HELP, "-h", "--help", "show this help and exit"},
    Option{OptionId::VERSION, "-V", "--version", "show the version and exit"},
};

void print_usage(std::FILE* out) {
    std::fputs("usage: krontvix [OPTION]... [--] [FILE]\n"
               "\n"
               "Edits a levels file (default LEVELS.DAT in the current directory).  FILE is\n"
               "any path; the editor starts in its directory and shows long names as DOS\n"
               "aliases (MYLEVE~1.DAT).\n"
               "\n"
               "Options:\n",
               out);
    for (const Option& o : options) {
        std::string names = o.short_name != nullptr ? std::string(o.short_name) + ", " : "    ";
        names += o.long_name;
        std::fprintf(out, "  %-20s %s\n", names.c_str(), o.help);
    }
    std::fputs("  --                   end of options: a FILE that starts with - follows\n"
               "\n",
               out);
    std::fputs(tools::level_tools_usage, out);
    std::fputs("\n", out);
    std::fputs(launcher::key_help().c_str(), out);
    std::fputs("\nSee krontvix(1) and the README for more.\n", out);
}

const Option* find_option(const char* arg) {
    for (const Option& o : options) {
        if (std::strcmp(arg, o.long_name) == 0 || (o.short_name != nullptr && std::strcmp(arg, o.short_name) == 0)) {
            return &o;
        }
    }
    return nullptr;
}

// The program's own files, and where they are looked for when the current
// directory does not hold them: beside the executable (a build), in
// ../share/krontvix from it (an install under any prefix), then in the
// directory configured at build time.  The first place holding all of them
// wins, else the first holding any.
constexpr const auto& program_files = platform::DATA_FILES;

std::vector<std::filesystem::path> data_directory_candidates() {
    std::vector<std::filesystem::path> places;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back(exe.parent_path());
        places.push_back((exe.parent_path() / ".." / "share" / "krontvix").lexically_normal());
        // The full program is installed beside the modules.
        places.push_back((exe.parent_path() / KRONTVIX_DATA_FROM_MODULES).lexically_normal());
    }
    const std::filesystem::path configured = KRONTVIX_DATA_INSTALL_DIR;
    if (std::find(places.begin(), places.end(), configured) == places.end()) {
        places.push_back(configured);
    }
    return places;
}

// Where the level tools find the tile font: the first place that has it.
std::filesystem::path tools_data_directory() {
    const std::vector<std::filesystem::path> places = data_directory_candidates();
    std::error_code ec;
    for (const std::filesystem::path& dir : places) {
        if (std::filesystem::is_regular_file(dir / platform::PROGRAM_FONT_FILE, ec)) {
            return dir;
        }
    }
    return places.back();
}

int count_program_files(const std::filesystem::path& dir) {
    int found = 0;
    std::error_code ec;
    for (const char* name : program_files) {
        if (std::filesystem::is_regular_file(dir / name, ec)) {
            ++found;
        }
    }
    return found;
}

// The places looked in, kept for the line on standard error at exit when a
// program file was found nowhere.
std::string looked_in;

void report_missing_files() {
    std::fprintf(stderr, "krontvix: program files missing; looked in the current directory, %s\n",
                 looked_in.c_str());
}

std::filesystem::path find_data_directory() {
    const std::vector<std::filesystem::path> places = data_directory_candidates();
    const std::filesystem::path* best = nullptr;
    int best_count = 0;
    for (const std::filesystem::path& dir : places) {
        const int n = count_program_files(dir);
        if (n > best_count) {
            best = &dir;
            best_count = n;
        }
        if (n == static_cast<int>(std::size(program_files))) {
            break;
        }
    }
    const std::filesystem::path chosen = best != nullptr ? *best : places.back();
    if (best_count == static_cast<int>(std::size(program_files))) {
        return chosen;  // none is missing
    }
    std::error_code ec;
    for (const char* name : program_files) {
        if (!std::filesystem::is_regular_file(name, ec) && !std::filesystem::is_regular_file(chosen / name, ec)) {
            for (const std::filesystem::path& dir : places) {
                looked_in += (looked_in.empty() ? "" : ", ") + dir.string();
            }
            // The backends hand the screen back before exit handlers run.
            std::atexit(report_missing_files);
            break;
        }
    }
    return chosen;
}

std::string json_string(const std::string& text) {
    std::string out;
    tools::append_json_string(out, text);
    return out;
}

// Writes the whole listing; false when standard output cannot take it.
bool list_copies(const std::vector<platform::RecoveryCopy>& copies, bool json) {
    std::string text = json ? "[" : "";
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const platform::RecoveryCopy& c = copies[i];
        std::tm local{};
        localtime_r(&c.written, &local);
        char when[32];
        std::strftime(when, sizeof when, json ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &local);
        if (json) {
            text += std::string(i == 0 ? "\n" : ",\n") + "  {\"time\": \"" + when + "\", \"size\": " +
                    std::to_string(c.size) + ", \"origin\": " + (c.origin.empty() ? "null" : json_string(c.origin)) +
                    ", \"path\": " + json_string(c.path()) + "}";
        } else {
            char line[64];
            std::snprintf(line, sizeof line, "%s  %8lld  ", when, static_cast<long long>(c.size));
            text += line + platform::shown_path(c.path()) + "  (from " +
                    (c.origin.empty() ? std::string("an unknown file") : platform::shown_path(c.origin)) + ")\n";
        }
    }
    if (json) {
        text += copies.empty() ? "]\n" : "\n]\n";
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// --recover: lists the recovery copies (exit 0, 2 when the listing cannot be
// written), or opens the newest one as unsaved changes of the file it came
// from: the editor starts in that file's directory on that file (-1: go on).
int recover(bool list, bool json, std::vector<char*>& args) {
    const std::vector<platform::RecoveryCopy> copies = platform::recovery_copies();
    if (list) {
        return list_copies(copies, json) ? 0 : 2;
    }
    if (args.size() > 1) {
        std::fputs("krontvix: --recover takes no file\nTry 'krontvix --help'.\n", stderr);
        return 2;
    }
    if (copies.empty()) {
        std::fprintf(stderr, "krontvix: no recovery copy in %s\n", platform::shown_path(platform::state_directory().c_str()).c_str());
        return 1;
    }
    platform::RecoveryCopy copy = copies.front();
    static std::string file;
    std::error_code ec;
    const std::filesystem::path origin = copy.origin;
    if (copy.origin.empty() || !std::filesystem::is_directory(origin.parent_path(), ec)) {
        // The file it came from is not known, or its folder is gone: the
        // work is unsaved changes of a file of that name here.
        file = (std::filesystem::current_path(ec) / copy.name).string();
        copy.origin = file;
    } else {
        file = copy.origin;
    }
    platform::set_start_recovery(copy);
    args.push_back(file.data());
    return -1;
}

enum class Choice { AUTOMATIC, TERMINAL, WINDOW };

// What the command line asks for.
struct Invocation {
    Choice choice = Choice::AUTOMATIC;
    std::vector<char*> args;  // the program's name, then the editor's arguments
    bool recovering = false;
    bool listing_copies = false;
    bool json = false;
};

// The program goes on: no exit code yet.
constexpr int GO_ON = -1;

// Reads the options; the exit code when they end the program (--help,
// --version, an unknown option), else GO_ON.
int read_options(int argc, char** argv, Invocation& invocation) {
    invocation.args.push_back(argv[0]);
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options_ended || a[0] != '-' || a[1] == '\0') {
            invocation.args.push_back(argv[i]);
            continue;
        }
        if (std::strcmp(a, "--") == 0) {
            options_ended = true;
            continue;
        }
        const Option* o = find_option(a);
        if (o == nullptr && tools::is_level_tool_option(a)) {
            // Beside --recover, --list and --json choose its listing;
            // beside --help or --version, which win, nothing.
            invocation.listing_copies = invocation.listing_copies || std::strcmp(a, "--list") == 0;
            invocation.json = invocation.json || std::strcmp(a, "--json") == 0;
            continue;
        }
        if (o == nullptr) {
            std::fprintf(stderr, "krontvix: unknown option %s\nTry 'krontvix --help'.\n", platform::shown_path(a).c_str());
            return 2;
        }
        switch (o->id) {
        case OptionId::HELP:
            // Output that cannot be written (a full disk, a closed pipe) is a failure.
            print_usage(stdout);
            return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
        case OptionId::VERSION:
            std::printf("krontvix %s\n", KRONTVIX_VERSION);
            return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
        case OptionId::TERMINAL:
            invocation.choice = Choice::TERMINAL;
            break;
        case OptionId::WINDOW:
            invocation.choice = Choice::WINDOW;
            break;
        case OptionId::RECOVER:
            invocation.recovering = true;
            break;
        }
    }
    return GO_ON;
}

// A host file's directory becomes the current one and the editor gets the
// file's DOS name (kept in dos_name), before the screen is touched; a DOS
// name reaches the editor as typed.  More than one name: the editor ignores
// them all.  The exit code when the file is refused, else GO_ON.
int enter_file_directory(std::vector<char*>& args, std::string& dos_name) {
    if (args.size() != 2) {
        return GO_ON;
    }
    std::string reason;
    switch (platform::command_line_file(args[1], dos_name, reason)) {
    case platform::CommandLineFile::ENTERED:
        args[1] = dos_name.data();
        break;
    case platform::CommandLineFile::AS_GIVEN:
        break;
    case platform::CommandLineFile::REFUSED:
        std::fprintf(stderr, "krontvix: %s: %s\n", platform::shown_path(args[1]).c_str(), reason.c_str());
        return 2;
    }
    return GO_ON;
}

// A window where one is asked for or a display is named, else this
// terminal.  Null, with the exit code, when neither can be had.
platform::Backend* open_backend(Choice choice, int& exit_code) {
    std::string error;
    // The window module (and the window library with it) is loaded only
    // when a window may be used.
    if (choice == Choice::WINDOW || (choice == Choice::AUTOMATIC && launcher::display_named())) {
        const platform::window::WindowModule* window = launcher::load_window_module(error);
        if (window == nullptr && choice == Choice::WINDOW) {
            std::fprintf(stderr, "krontvix: no window backend: %s; use --terminal\n", error.c_str());
            exit_code = 2;
            return nullptr;
        }
        if (window != nullptr && (choice == Choice::WINDOW || window->display_available())) {
            platform::Backend* backend = window->open_backend(error);
            if (backend != nullptr || choice == Choice::WINDOW) {
                if (backend == nullptr) {
                    std::fprintf(stderr, "krontvix: cannot open a window: %s\n", error.c_str());
                    exit_code = 1;
                }
                return backend;
            }
        }
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("krontvix: needs a terminal on standard input and output, or a display\n", stderr);
        exit_code = 1;
        return nullptr;
    }
    platform::Backend* backend = platform::terminal::open_backend(error);
    if (backend == nullptr) {
        std::fprintf(stderr, "krontvix: cannot use this terminal: %s\n", error.c_str());
        exit_code = 1;
    }
    return backend;
}

}  // namespace

int main(int argc, char** argv) {
    // Blocks of the size of a levels file come from the heap and stay in it
    // when freed: the copy that tells saved from unsaved levels then takes
    // the memory the levels file's read has just given back, rather than
    // fresh pages (a fresh page costs more than copying its bytes).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
    // What needs the host's shared libraries (the user database here, the
    // window and the pictures below) is done by the full program when this
    // one is linked without them; it takes over before anything is done.
    if (platform::host::state_directory_asks_user_database()) {
        platform::host::run_in_full_program(argv);
    }
    if (tools::wants_level_tool(argc, argv)) {
        platform::set_data_directory(tools_data_directory().c_str());
        return tools::run_level_tool(argc, argv);
    }
    Invocation invocation;
    if (const int code = read_options(argc, argv, invocation); code != GO_ON) {
        return code;
    }
    if (invocation.choice == Choice::WINDOW ||
        (invocation.choice == Choice::AUTOMATIC && launcher::display_named())) {
        platform::host::run_in_full_program(argv);
    }
    if (invocation.recovering) {
        if (const int code = recover(invocation.listing_copies, invocation.json, invocation.args); code >= 0) {
            return code;
        }
    }
    std::string dos_name;
    if (const int code = enter_file_directory(invocation.args, dos_name); code != GO_ON) {
        return code;
    }
    int exit_code = 0;
    platform::Backend* backend = open_backend(invocation.choice, exit_code);
    if (backend == nullptr) {
        return exit_code;
    }

    platform::set_data_directory(find_data_directory().c_str());
    platform::install_backend(backend);
    std::vector<char*>& args = invocation.args;
    args.push_back(nullptr);
    editor::main(static_cast<int>(args.size() - 1), args.data());
}

// The executable's entry: takes the port's own options, picks a backend,
// tells the host layer where the program's data files are, and hands over
// to the editor's entry with the remaining arguments.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "backend.h"
#include "program/program.h"
#include "host/host.h"
#include "terminal/terminal.h"
#ifdef KRONTVIX_HAVE_WINDOW
#include "window/window.h"
#endif

#ifndef KRONTVIX_VERSION
#define KRONTVIX_VERSION "0"
#endif
#ifndef KRONTVIX_DATA_INSTALL_DIR
#define KRONTVIX_DATA_INSTALL_DIR "/usr/local/share/krontvix"
#endif

namespace {

const char* const usage_text =
    "usage: krontvix [--terminal | --window] [FILE]\n"
    "       krontvix --help | --version\n"
    "\n"
    "Edits a levels file (default LEVELS.DAT in the current directory).  FILE is\n"
    "any path; the editor starts in its directory and shows long names as DOS\n"
    "aliases (MYLEVE~1.DAT).\n"
    "  --terminal  run in this terminal\n"
    "  --window    run in a window showing the 80 x 25 text screen\n";

// The data files sit next to the executable in a build and in the share
// directory once installed.
std::string data_directory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path dir = exe.parent_path();
        for (const char* name : {"KRONTVIX.FNT", "FONT.FNT", "KRONTVIX.HLP"}) {
            if (std::filesystem::exists(dir / name, ec)) {
                return dir.string();
            }
        }
    }
    return KRONTVIX_DATA_INSTALL_DIR;
}

// A host path as it can be shown in a message: control bytes escaped, so
// that a file name cannot drive the terminal.
std::string shown_path(const char* path) {
    std::string out;
    for (const char* p = path; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    enum class Choice { AUTOMATIC, TERMINAL, WINDOW } choice = Choice::AUTOMATIC;
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--", 2) != 0) {
            args.push_back(argv[i]);
        } else if (std::strcmp(a, "--help") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (std::strcmp(a, "--version") == 0) {
            std::printf("krontvix %s\n", KRONTVIX_VERSION);
            return 0;
        } else if (std::strcmp(a, "--terminal") == 0) {
            choice = Choice::TERMINAL;
        } else if (std::strcmp(a, "--window") == 0) {
            choice = Choice::WINDOW;
        } else {
            std::fprintf(stderr, "krontvix: unknown option %s\n\n%s", a, usage_text);
            return 2;
        }
    }

    // The file's directory becomes the current one and the editor gets the
    // file's DOS name, before the screen is touched.
    std::string dos_name;
    if (args.size() == 2) {
        std::string reason;
        if (!platform::enter_directory_of(args[1], dos_name, reason)) {
            std::fprintf(stderr, "krontvix: %s: %s\n", shown_path(args[1]).c_str(), reason.c_str());
            return 2;
        }
        args[1] = dos_name.data();
    }

    platform::Backend* backend = nullptr;
    std::string error;
#ifdef KRONTVIX_HAVE_WINDOW
    if (choice == Choice::WINDOW ||
        (choice == Choice::AUTOMATIC && platform::window::display_available())) {
        backend = platform::window::open_backend(error);
        if (backend == nullptr && choice == Choice::WINDOW) {
            std::fprintf(stderr, "krontvix: cannot open a window: %s\n", error.c_str());
            return 1;
        }
    }
#else
    if (choice == Choice::WINDOW) {
        std::fputs("krontvix: this build has no window backend (SDL2 was missing); use --terminal\n", stderr);
        return 2;
    }
#endif
    if (backend == nullptr) {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            std::fputs("krontvix: needs a terminal on standard input and output, or a display\n", stderr);
            return 1;
        }
        backend = platform::terminal::open_backend(error);
        if (backend == nullptr) {
            std::fprintf(stderr, "krontvix: cannot use this terminal: %s\n", error.c_str());
            return 1;
        }
    }

    platform::set_data_directory(data_directory().c_str());
    platform::install_backend(backend);
    args.push_back(nullptr);
    editor::main(static_cast<int>(args.size() - 1), args.data());
}

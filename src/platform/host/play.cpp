// The user's play command: found in the environment or the user's config
// file, split into words without a shell, the levels file's host path put
// in whole, and run with the screen handed back to the host meanwhile.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host/dos_names.h"
#include "platform/host/host.h"
#include "platform/platform.h"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace platform {
namespace {

#ifndef __EMSCRIPTEN__
// KRONTVIX_PLAY, else the first line of the config file; empty for none.
std::string play_command_line() {
    const char* set = std::getenv("KRONTVIX_PLAY");
    if (set != nullptr && set[0] != '\0') {
        return set;
    }
    std::string file;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        file = std::string(xdg) + "/krontvix/play";
    } else if (home != nullptr && home[0] != '\0') {
        file = std::string(home) + "/.config/krontvix/play";
    } else {
        return "";
    }
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return "";
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}
#endif

}  // namespace

namespace host {

// Words as a POSIX shell splits them, without expanding anything: blanks
// separate, '...' keeps everything, "..." keeps everything but \" \\ \$ \`
// and a backslash outside quotes keeps the next character.  False on an
// unclosed quote or a trailing backslash.
bool split_command_words(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
            continue;
        }
        in_word = true;
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) {
                return false;
            }
            word.append(line, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    return false;
                }
                if (line[i] == '"') {
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size() && std::strchr("\"\\$`", line[i + 1]) != nullptr) {
                    ++i;
                }
                word += line[i];
            }
        } else if (c == '\\') {
            if (++i >= line.size()) {
                return false;
            }
            word += line[i];
        } else {
            word += c;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return true;
}

// %f the path, %n the level number, %% a percent sign; other text as it is.
std::string substitute_word(const std::string& word, const std::string& path, int level) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size()) {
            const char what = word[i + 1];
            if (what == 'f') {
                out += path;
                ++i;
                continue;
            }
            if (what == 'n') {
                out += std::to_string(level);
                ++i;
                continue;
            }
            if (what == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

}  // namespace host

PlayResult run_play_command(const char* dos_name, int level) {
#ifdef __EMSCRIPTEN__
    (void)dos_name;
    (void)level;
    return PlayResult{PLAY_UNAVAILABLE, 0};
#else
    const std::string line = play_command_line();
    std::vector<std::string> words;
    if (line.find_first_not_of(" \t") == std::string::npos) {
        return PlayResult{PLAY_NO_COMMAND, 0};
    }
    host::HostFile file;
    if (!host::split_command_words(line, words) || words.empty() || !host::map_file_name(dos_name, file) ||
        !file.directory.ok()) {
        return PlayResult{PLAY_CANNOT_RUN, 0};
    }
    char directory[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(file.directory.get());
    const ssize_t n = readlink(link.c_str(), directory, sizeof directory - 1);
    if (n <= 0) {
        return PlayResult{PLAY_CANNOT_RUN, 0};
    }
    directory[n] = '\0';
    const std::string path = std::string(directory) + (directory[n - 1] == '/' ? "" : "/") + file.leaf;

    std::vector<std::string> args;
    for (const std::string& w : words) {
        args.push_back(host::substitute_word(w, path, level));
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // The child starts with every signal at its default and none blocked;
    // meanwhile the editor ignores the keyboard's interrupt and quit, which
    // are the child's, as system(3) does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {};
    struct sigaction old_quit {};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    Backend* backend = installed_backend();
    if (backend != nullptr) {
        backend->hand_over(true);
    }
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    int status = 0;
    if (spawned == 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (backend != nullptr) {
        backend->hand_over(false);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return PlayResult{PLAY_CANNOT_RUN, 0};
    }
    if (WIFSIGNALED(status)) {
        return PlayResult{PLAY_RAN, 128 + WTERMSIG(status)};
    }
    return PlayResult{PLAY_RAN, WEXITSTATUS(status)};
#endif
}

}  // namespace platform

// Recovery copies in the user's state directory: one directory per copy,
// named by the local date and time it was written (20261224-120501, then
// 20261224-120501-2 for a second copy in the same second), holding the
// levels file under its DOS name.  So a copy opens with its full host path,
// or from its directory under a name the DOS rules accept.

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/platform.h"
#include "platform/host/whole_file.h"

namespace platform {
namespace {

constexpr std::size_t KEPT_COPIES = 20;
constexpr int MAX_SAME_SECOND = 99;

std::string& state_directory_setting() {
    static std::string dir;
    return dir;
}

// "20261224-120501" or "20261224-120501-N": the stamp's sort key (its
// number of the second, then N), or false for any other name.
bool copy_directory_key(const char* name, long long& stamp, int& number) {
    const std::size_t length = std::strlen(name);
    if (length < 15 || name[8] != '-') {
        return false;
    }
    stamp = 0;
    for (int i = 0; i < 15; ++i) {
        if (i == 8) {
            continue;
        }
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        stamp = stamp * 10 + (name[i] - '0');
    }
    number = 1;
    if (length == 15) {
        return true;
    }
    if (name[15] != '-' || length > 18) {
        return false;
    }
    number = 0;
    for (std::size_t i = 16; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        number = number * 10 + (name[i] - '0');
    }
    return number >= 2;
}

struct CopyDirectory {
    std::string name;
    long long stamp = 0;
    int number = 0;
};

// The copy directories in the state directory, newest first.
std::vector<CopyDirectory> copy_directories(const std::string& state) {
    std::vector<CopyDirectory> found;
    DIR* d = opendir(state.c_str());
    if (d == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(d)) {
        CopyDirectory c;
        struct stat st {};
        if (copy_directory_key(entry->d_name, c.stamp, c.number) &&
            lstat((state + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            c.name = entry->d_name;
            found.push_back(c);
        }
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const CopyDirectory& a, const CopyDirectory& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    return found;
}

// The regular files of a copy directory.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(d)) {
        struct stat st {};
        if (entry->d_name[0] != '.' && lstat((dir + "/" + entry->d_name).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the copies beyond the newest KEPT_COPIES: their files, then the
// directory (left when something else was put into it).
void remove_old_copies(const std::string& state) {
    const std::vector<CopyDirectory> dirs = copy_directories(state);
    for (std::size_t i = KEPT_COPIES; i < dirs.size(); ++i) {
        const std::string dir = state + "/" + dirs[i].name;
        for (const std::string& name : files_in(dir)) {
            unlink((dir + "/" + name).c_str());
        }
        rmdir(dir.c_str());
    }
}

// Makes the directory and its missing parents, private to the user.
bool make_directories(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        errno = ENOTDIR;
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash))) {
        return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The copy's file name: the last component of the current file's DOS name
// (a name the dialogs took although no file could have it may hold any
// character but a blank), without a closing dot ("NOTES." is the file
// NOTES), every character a DOS name refuses made '_'.
std::string copy_name(const char* dos_name) {
    const char* leaf = dos_name != nullptr ? dos_name : "";
    for (const char* p = leaf; *p != 0; ++p) {
        if (*p == '\\' || *p == ':') {
            leaf = p + 1;
        }
    }
    std::string name = leaf;
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    for (char& c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code <= 32 || code >= 127 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr) {
            c = '_';
        }
    }
    return name.empty() || name[0] == '.' ? "LEVELS.DAT" : name;
}

// The report goes to the terminal: control bytes of a path are written out
// as \xNN.
void copy_text(char* to, std::size_t size, const std::string& text) {
    if (size > 0) {
        std::snprintf(to, size, "%s", shown_path(text).c_str());
    }
}

}  // namespace

std::string shown_path(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

void set_state_directory(const char* host_path) { state_directory_setting() = host_path != nullptr ? host_path : ""; }

std::string state_directory() {
    if (!state_directory_setting().empty()) {
        return state_directory_setting();
    }
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {  // a relative setting is to be ignored
        return std::string(xdg) + "/krontvix";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return "";
    }
    return std::string(home) + "/.local/state/krontvix";
}

bool write_recovery_file(const char* name, const void* data, std::size_t size, char* report,
                         std::size_t report_size) {
    const std::string state = state_directory();
    if (state.empty()) {
        copy_text(report, report_size, "no home directory to keep them in");
        return false;
    }
    if (!make_directories(state)) {
        copy_text(report, report_size, state + ": " + std::strerror(errno));
        return false;
    }
    const std::string leaf = copy_name(name);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string dir;
    for (int n = 1; n <= MAX_SAME_SECOND; ++n) {
        dir = state + "/" + stamp + (n == 1 ? "" : "-" + std::to_string(n));
        if (mkdir(dir.c_str(), 0700) == 0) {
            break;
        }
        if (errno != EEXIST || n == MAX_SAME_SECOND) {
            copy_text(report, report_size, dir + ": " + std::strerror(errno));
            return false;
        }
    }
    const std::string path = dir + "/" + leaf;
    if (!host::write_whole_file(path, data, size)) {
        const int error = errno;
        rmdir(dir.c_str());
        copy_text(report, report_size, path + ": " + std::strerror(error));
        return false;
    }
    remove_old_copies(state);
    copy_text(report, report_size, path);
    return true;
}

std::vector<RecoveryCopy> recovery_copies() {
    std::vector<RecoveryCopy> copies;
    const std::string state = state_directory();
    if (state.empty()) {
        return copies;
    }
    for (const CopyDirectory& c : copy_directories(state)) {
        const std::string dir = state + "/" + c.name;
        for (const std::string& name : files_in(dir)) {
            // A run on a copy makes the item looks file beside it.
            struct stat st {};
            if (strcasecmp(name.c_str(), ATTRIBUTE_FILE) != 0 && stat((dir + "/" + name).c_str(), &st) == 0) {
                copies.push_back(RecoveryCopy{dir, name, st.st_mtime, static_cast<std::int64_t>(st.st_size)});
            }
        }
    }
    return copies;
}

}  // namespace platform

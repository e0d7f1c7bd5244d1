// Recovery copies in the user's state directory: one directory per copy,
// named by the local date and time it was written (20261224-120501, then
// 20261224-120501-2 for a second copy in the same second), holding the
// levels file under its DOS name and a hidden record of the file the work
// came from (.origin).  The copies this program wrote are listed, oldest
// first, in the state directory's own record (.copies): the rotation and
// the order of the listing go by it, never by the names, which a change of
// clock or time zone puts out of order, and the rotation removes only the
// files named there, never a file or folder that someone else put there.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"
#include "platform/host/host.h"
#include "platform/host/state_files.h"
#include "platform/host/whole_file.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr std::size_t KEPT_COPIES = 20;
constexpr int MAX_SAME_SECOND = 99;
constexpr const char* ORIGIN_RECORD = ".origin";
constexpr const char* COPIES_RECORD = ".copies";
constexpr const char* LOCK_FILE = ".lock";

std::string& state_directory_setting() {
    static std::string dir;
    return dir;
}

// "20261224-120501" or "20261224-120501-N".
bool is_copy_directory_name(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length < 15 || name[8] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 8 && i != 15 && (name[i] < '0' || name[i] > '9')) {
            return false;
        }
    }
    return length == 15 || (name[15] == '-' && length > 16 && length <= 18);
}

// The regular files of a copy directory, but for its hidden record.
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

// One copy of the state directory's record: its directory's name, its
// file's name, and the inode it was written as (a file put there since
// under the same name is not ours).
struct OwnCopy {
    std::string directory;
    std::string name;
    unsigned long long inode = 0;
};

std::vector<OwnCopy> read_own_copies(const std::string& state) {
    std::vector<OwnCopy> copies;
    std::string text;
    if (!host::read_small_file(state + "/" + COPIES_RECORD, text)) {
        return copies;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        const std::size_t tab2 = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        if (tab2 == std::string::npos) {
            continue;
        }
        OwnCopy c{line.substr(0, tab), line.substr(tab + 1, tab2 - tab - 1),
                  std::strtoull(line.c_str() + tab2 + 1, nullptr, 10)};
        if (is_copy_directory_name(c.directory.c_str()) && !c.name.empty() && c.name.find('/') == std::string::npos &&
            c.name[0] != '.') {
            copies.push_back(std::move(c));
        }
    }
    return copies;
}

bool write_own_copies(const std::string& state, const std::vector<OwnCopy>& copies) {
    std::string text;
    for (const OwnCopy& c : copies) {
        text += c.directory + "\t" + c.name + "\t" + std::to_string(c.inode) + "\n";
    }
    return host::write_whole_file(state + "/" + COPIES_RECORD, text.data(), text.size());
}

// Removes one copy this program wrote: its file (when it is still the one
// written) and its record, then the directory when nothing else is in it.
void remove_own_copy(const std::string& state, const OwnCopy& c) {
    const std::string dir = state + "/" + c.directory;
    struct stat st {};
    if (lstat((dir + "/" + c.name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_ino) == c.inode) {
        unlink((dir + "/" + c.name).c_str());
    }
    if (lstat((dir + "/" + ORIGIN_RECORD).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        unlink((dir + "/" + ORIGIN_RECORD).c_str());
    }
    rmdir(dir.c_str());
}

// The state directory's lock, held while its record is read and written,
// so that two editors ending together keep both their copies.
class StateLock {
public:
    explicit StateLock(const std::string& state)
        : fd_(open((state + "/" + LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StateLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    int fd_;
};

// Adds a new copy to the record and removes the own copies beyond the
// newest KEPT_COPIES.
void record_new_copy(const std::string& state, const OwnCopy& added) {
    const StateLock lock(state);
    std::vector<OwnCopy> copies = read_own_copies(state);
    copies.push_back(added);
    if (copies.size() > KEPT_COPIES) {
        const std::size_t old = copies.size() - KEPT_COPIES;
        for (std::size_t i = 0; i < old; ++i) {
            remove_own_copy(state, copies[i]);
        }
        copies.erase(copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(old));
    }
    write_own_copies(state, copies);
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

RecoveryCopy copy_at(const std::string& state, const std::string& directory, const std::string& name) {
    RecoveryCopy c{state + "/" + directory, name, 0, 0, {}};
    struct stat st {};
    if (stat(c.path().c_str(), &st) == 0) {
        c.written = st.st_mtime;
        c.size = static_cast<std::int64_t>(st.st_size);
    }
    std::string record;
    if (host::read_small_file(c.directory + "/" + ORIGIN_RECORD, record)) {
        c.origin = host::record_value(record, "origin");
    }
    return c;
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

bool host::make_directories(const std::string& path) {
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

std::string host::record_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string host::record_value(const std::string& record, std::string_view key) {
    const std::string_view text(record);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
            std::string value;
            for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    value += line[++i] == 'n' ? '\n' : line[i];
                } else {
                    value += line[i];
                }
            }
            return value;
        }
    }
    return {};
}

bool host::read_small_file(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // Read to the end: files of /proc tell no size.
    constexpr std::size_t LIMIT = 1 << 20;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(LIMIT)) {
        close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || text.size() + static_cast<std::size_t>(n) > LIMIT) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok;
}

std::uint64_t host::hash_bytes(const void* data, std::size_t size, std::uint64_t hash) {
    // One multiply per word rather than per byte: the files read at start
    // are hashed before the first frame, so this is on its path.
    constexpr std::uint64_t PRIME = 0x9e3779b97f4a7c15ULL;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + HASH_STEP <= size; i += HASH_STEP) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, HASH_STEP);
        hash = (hash ^ word) * PRIME;
        hash = (hash << 29) | (hash >> 35);
    }
    for (; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    }
    return hash;
}

bool host::host_path_of(const char* dos_name, std::string& path) {
    HostFile file;
    if (dos_name == nullptr || !map_file_name(dos_name, file) || !file.directory.ok()) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.directory.get());
    std::string directory(4096, '\0');
    const ssize_t n = readlink(link, directory.data(), directory.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= directory.size() || directory[0] != '/') {
        return false;
    }
    directory.resize(static_cast<std::size_t>(n));
    path = (directory == "/" ? "" : directory) + "/" + file.leaf;
    return true;
}

void set_state_directory(const char* host_path) { state_directory_setting() = host_path != nullptr ? host_path : ""; }

namespace {

// A setting of the environment that names an absolute path; a relative one
// is to be ignored.
const char* absolute_setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

bool host::state_directory_asks_user_database() {
    return state_directory_setting().empty() && absolute_setting("XDG_STATE_HOME") == nullptr &&
           absolute_setting("HOME") == nullptr;
}

std::string state_directory() {
    if (!state_directory_setting().empty()) {
        return state_directory_setting();
    }
    if (const char* xdg = absolute_setting("XDG_STATE_HOME")) {
        return std::string(xdg) + "/krontvix";
    }
    const char* home = absolute_setting("HOME");
    if (home == nullptr) {
        home = host::home_of_user();
    }
    if (home == nullptr || home[0] != '/') {
        return "";
    }
    return std::string(home) + "/.local/state/krontvix";
}

bool host::write_recovery_copy(const std::string& origin, const char* dos_name, const void* data, std::size_t size,
                               std::string& shown) {
    const std::string state = state_directory();
    if (state.empty()) {
        shown = "no home directory to keep them in";
        return false;
    }
    if (!make_directories(state)) {
        shown = state + ": " + std::strerror(errno);
        return false;
    }
    const std::string leaf = copy_name(dos_name);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name;
    // A directory of its own, made here and now: another editor ending in
    // the same second makes the next number.
    for (int n = 1; n <= MAX_SAME_SECOND; ++n) {
        name = std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n));
        if (mkdir((state + "/" + name).c_str(), 0700) == 0) {
            break;
        }
        if (errno != EEXIST || n == MAX_SAME_SECOND) {
            shown = state + "/" + name + ": " + std::strerror(errno);
            return false;
        }
    }
    const std::string dir = state + "/" + name;
    const std::string path = dir + "/" + leaf;
    if (!write_whole_file(path, data, size)) {
        const int error = errno;
        rmdir(dir.c_str());
        shown = path + ": " + std::strerror(error);
        return false;
    }
    const std::string record = "origin " + record_text(origin) + "\ntime " + std::to_string(now) + "\n";
    write_whole_file(dir + "/" + ORIGIN_RECORD, record.data(), record.size());
    struct stat st {};
    lstat(path.c_str(), &st);
    record_new_copy(state, OwnCopy{name, leaf, static_cast<unsigned long long>(st.st_ino)});
    shown = path;
    return true;
}

bool write_recovery_file(const char* name, const void* data, std::size_t size, char* report,
                         std::size_t report_size) {
    std::string origin;
    host::host_path_of(name, origin);
    std::string shown;
    const bool kept = host::write_recovery_copy(origin, name, data, size, shown);
    copy_text(report, report_size, shown);
    return kept;
}

std::vector<RecoveryCopy> recovery_copies() {
    std::vector<RecoveryCopy> copies;
    const std::string state = state_directory();
    if (state.empty()) {
        return copies;
    }
    // First the copies this program wrote, the last written first.
    const std::vector<OwnCopy> own = read_own_copies(state);
    for (auto c = own.rbegin(); c != own.rend(); ++c) {
        struct stat st {};
        const std::string path = state + "/" + c->directory + "/" + c->name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            copies.push_back(copy_at(state, c->directory, c->name));
        }
    }
    // Then any other copy directory (from an older build), newest first by
    // the time of its file.
    std::vector<RecoveryCopy> others;
    if (DIR* d = opendir(state.c_str())) {
        while (const dirent* entry = readdir(d)) {
            struct stat st {};
            const std::string dir = state + "/" + entry->d_name;
            if (!is_copy_directory_name(entry->d_name) || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                continue;
            }
            for (const std::string& name : files_in(dir)) {
                const bool listed = std::any_of(copies.begin(), copies.end(), [&](const RecoveryCopy& c) {
                    return c.directory == dir && c.name == name;
                });
                // A run on a copy makes the item looks file beside it.
                if (!listed && strcasecmp(name.c_str(), ATTRIBUTE_FILE) != 0) {
                    others.push_back(copy_at(state, entry->d_name, name));
                }
            }
        }
        closedir(d);
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.written > b.written; });
    copies.insert(copies.end(), others.begin(), others.end());
    return copies;
}

}  // namespace platform

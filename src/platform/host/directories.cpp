// The directory services of platform.h over POSIX: DOS find first / find
// next on the host's entries that have 8.3 names, the current drive and
// directory, and change directory through the DOS name mapping.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dos_names.h"
#include "platform.h"

namespace platform {
namespace {

// Names in the 11-character form of a DOS directory entry: 8 for the name,
// 3 for the extension, padded with blanks; "." and ".." as DOS stores them.
using Fcb = std::array<char, 11>;

Fcb fcb_of_name(const char* name) {
    Fcb out;
    out.fill(' ');
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        std::memcpy(out.data(), name, std::strlen(name));
        return out;
    }
    const char* dot = std::strchr(name, '.');
    const std::size_t base = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    for (std::size_t i = 0; i < base && i < 8; ++i) {
        out[i] = host::upper(name[i]);
    }
    if (dot) {
        for (std::size_t i = 0; dot[1 + i] != '\0' && i < 3; ++i) {
            out[8 + i] = host::upper(dot[1 + i]);
        }
    }
    return out;
}

// A search pattern in the same form: `*` fills the rest of its part with `?`.
Fcb fcb_of_pattern(const std::string& pattern) {
    Fcb out;
    out.fill(' ');
    const std::size_t dot = pattern.find('.');
    const std::string parts[2] = {pattern.substr(0, dot),
                                  dot == std::string::npos ? std::string() : pattern.substr(dot + 1)};
    const std::size_t offsets[2] = {0, 8};
    const std::size_t widths[2] = {8, 3};
    for (int part = 0; part < 2; ++part) {
        for (std::size_t i = 0; i < parts[part].size() && i < widths[part]; ++i) {
            if (parts[part][i] == '*') {
                for (std::size_t j = i; j < widths[part]; ++j) {
                    out[offsets[part] + j] = '?';
                }
                break;
            }
            out[offsets[part] + i] = host::upper(parts[part][i]);
        }
    }
    return out;
}

bool matches(const Fcb& pattern, const Fcb& name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

struct Search {
    DIR* dir = nullptr;
    Fcb pattern{};
    std::uint16_t attributes = 0;
    bool at_root = false;
    int step = 0;  // 0: ".", 1: "..", 2: the host's entries
};

// The one open search; a new find_first ends an abandoned one.
Search* live_search = nullptr;

void end_search(FindData& found) {
    if (live_search != nullptr) {
        closedir(live_search->dir);
        delete live_search;
        live_search = nullptr;
    }
    found.search = nullptr;
}

void report(FindData& found, const char* name, std::uint8_t attribute, std::uint32_t size) {
    found.attribute = attribute;
    std::memset(found.name, 0, sizeof found.name);
    for (std::size_t i = 0; name[i] != '\0' && i + 1 < sizeof found.name; ++i) {
        found.name[i] = host::upper(name[i]);
    }
    found.size = size;
}

}  // namespace

bool find_first(const char* pattern, std::uint16_t attributes, FindData& found) {
    if (live_search != nullptr) {
        closedir(live_search->dir);
        delete live_search;
        live_search = nullptr;
    }
    found.search = nullptr;
    host::DosName name;
    if (!host::parse_dos_name(pattern, true, name) || name.components.empty()) {
        return false;
    }
    std::string directory;
    if (!host::resolve_directory(name, name.components.size() - 1, directory)) {
        return false;
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return false;
    }
    live_search = new Search{dir, fcb_of_pattern(name.components.back()), attributes, directory == host::root_directory(), 0};
    found.search = live_search;
    return find_next(found);
}

bool find_next(FindData& found) {
    if (found.search == nullptr || found.search != live_search) {
        found.search = nullptr;
        return false;
    }
    Search& s = *live_search;
    const bool want_directories = (s.attributes & ATTR_DIRECTORY) != 0;
    while (s.step < 2) {
        const char* dots = s.step == 0 ? "." : "..";
        ++s.step;
        if (want_directories && !s.at_root && matches(s.pattern, fcb_of_name(dots))) {
            report(found, dots, ATTR_DIRECTORY, 0);
            return true;
        }
    }
    while (const dirent* entry = readdir(s.dir)) {
        const char* host_name = entry->d_name;
        if (std::strcmp(host_name, ".") == 0 || std::strcmp(host_name, "..") == 0 ||
            !host::is_dos_83_name(host_name) || !matches(s.pattern, fcb_of_name(host_name))) {
            continue;
        }
        struct stat st {};
        const int dfd = dirfd(s.dir);
        if (fstatat(dfd, host_name, &st, 0) != 0) {
            continue;  // a dangling link, or gone since
        }
        std::uint8_t attribute = 0;
        if (S_ISDIR(st.st_mode)) {
            attribute |= ATTR_DIRECTORY;
        } else if (!S_ISREG(st.st_mode)) {
            continue;  // devices, pipes and sockets have no DOS face
        }
        if (host_name[0] == '.') {
            attribute |= ATTR_HIDDEN;
        }
        if (faccessat(dfd, host_name, W_OK, 0) != 0) {
            attribute |= ATTR_READ_ONLY;
        }
        if (((attribute & ATTR_DIRECTORY) != 0 && !want_directories) ||
            ((attribute & ATTR_HIDDEN) != 0 && (s.attributes & ATTR_HIDDEN) == 0)) {
            continue;
        }
        const auto size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                                       : static_cast<std::uint32_t>(st.st_size);
        report(found, host_name, attribute, (attribute & ATTR_DIRECTORY) != 0 ? 0 : size);
        return true;
    }
    end_search(found);
    return false;
}

std::uint8_t current_drive() { return 2; }

bool current_directory(std::uint8_t drive, char* path, std::size_t size) {
    if ((drive != 0 && drive != 3) || path == nullptr || size == 0) {
        return false;
    }
    std::string cwd;
    std::vector<std::string> components;
    if (!host::current_host_directory(cwd) || !host::components_below_root(cwd, components)) {
        return false;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string part = (i == 0 ? "" : "\\") + components[i];
        for (std::size_t k = 0; k < part.size() && n + 1 < size; ++k) {
            path[n++] = part[k];
        }
    }
    path[n] = '\0';
    return true;
}

bool change_directory(const char* path) {
    host::DosName name;
    std::string directory;
    if (!host::parse_dos_name(path, false, name) ||
        !host::resolve_directory(name, name.components.size(), directory)) {
        return false;
    }
    return chdir(directory.c_str()) == 0;
}

}  // namespace platform

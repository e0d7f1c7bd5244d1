// The directory services of platform.h over POSIX: DOS find first / find
// next on the host's entries under their 8.3 names or aliases, the current
// drive and directory, and change directory through the DOS name mapping.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"
#include "platform/host/host.h"
#include "platform/platform.h"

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
    host::Fd dir;
    host::DirectoryReader reader;  // read only as far as the search goes
    Fcb pattern{};
    std::uint16_t attributes = 0;
    bool at_root = false;
    int step = 0;  // 0: ".", 1: "..", 2: the host's entries
};

// The one open search; a new find_first ends an abandoned one.  A search
// is known by its serial number, never reused, so that the record of an
// ended search cannot stand for a newer one.
Search* live_search = nullptr;
std::uintptr_t live_serial = 0;

void end_search(FindData& found) {
    delete live_search;
    live_search = nullptr;
    found.search = nullptr;
}

// The directory marked by mark_directory.
host::Fd marked_directory;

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
    end_search(found);
    host::DosName name;
    if (!host::parse_dos_name(pattern, true, name) || name.components.empty()) {
        return false;
    }
    auto search = std::make_unique<Search>();
    if (!host::resolve_directory(name, name.components.size() - 1, search->dir) ||
        !search->reader.open(search->dir.get())) {
        return false;
    }
    search->pattern = fcb_of_pattern(name.components.back());
    search->attributes = attributes;
    search->at_root = host::is_root(search->dir.get());
    live_search = search.release();
    found.search = reinterpret_cast<void*>(++live_serial);
    return find_next(found);
}

bool find_next(FindData& found) {
    if (found.search == nullptr || live_search == nullptr ||
        found.search != reinterpret_cast<void*>(live_serial)) {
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
    const int dfd = s.dir.get();
    host::Entry entry;
    while (s.reader.next(entry)) {
        if (!matches(s.pattern, fcb_of_name(entry.dos.c_str()))) {
            continue;
        }
        const char* host_name = entry.host.c_str();
        struct stat st {};
        if (fstatat(dfd, host_name, &st, 0) != 0) {
            continue;  // a dangling link, a loop, or gone since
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
        // A file without any write bit is read-only for everyone, root too.
        if ((st.st_mode & 0222) == 0 || faccessat(dfd, host_name, W_OK, 0) != 0) {
            attribute |= ATTR_READ_ONLY;
        }
        if (((attribute & ATTR_DIRECTORY) != 0 && !want_directories) ||
            ((attribute & ATTR_HIDDEN) != 0 && (s.attributes & ATTR_HIDDEN) == 0)) {
            continue;
        }
        const auto size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                                       : static_cast<std::uint32_t>(st.st_size);
        // A search that takes directories is the directory list's: the
        // files it passes over are not shown, and their names stay unbound.
        if (!want_directories || (attribute & ATTR_DIRECTORY) != 0) {
            host::bind_shown(dfd, entry);
        }
        report(found, entry.dos.c_str(), attribute, (attribute & ATTR_DIRECTORY) != 0 ? 0 : size);
        return true;
    }
    end_search(found);
    return false;
}

std::uint8_t current_drive() { return 2; }

namespace {

// The host names of the current directory's path from the root, when the
// host can tell them (not for a path longer than it allows).
bool host_path_names(std::vector<std::string>& names) {
    names.clear();
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd || cwd.get()[0] != '/') {
        return false;
    }
    const std::string path = cwd.get();
    for (std::size_t start = 1; start < path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        if (slash > start) {
            names.push_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return true;
}

// The entry of `parent` that is the directory `child`.
bool name_in_parent(const std::vector<host::Entry>& entries, int parent, const struct stat& child,
                    std::string& dos) {
    for (const bool by_listed_inode : {true, false}) {
        for (const host::Entry& e : entries) {
            if (by_listed_inode && e.inode != child.st_ino) {
                continue;
            }
            struct stat st {};
            if (fstatat(parent, e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == child.st_dev &&
                st.st_ino == child.st_ino) {
                dos = e.dos;
                host::bind_shown(parent, e);
                return true;
            }
        }
    }
    return false;
}

// The DOS names of the current directory's path, from the root: found by
// climbing from the current directory, so that any depth works.
bool dos_path_names(std::vector<std::string>& names) {
    names.clear();
    std::vector<std::string> host_names;
    const bool have_host_names = host_path_names(host_names);
    host::Fd here = host::open_directory(AT_FDCWD, ".");
    struct stat st {};
    if (!here.ok() || fstat(here.get(), &st) != 0 || st.st_nlink == 0) {
        return false;
    }
    for (std::size_t level = 0; !host::is_root(here.get()); ++level) {
        host::Fd parent = host::open_directory(here.get(), "..");
        struct stat parent_st {};
        if (!parent.ok() || fstat(parent.get(), &parent_st) != 0 ||
            (parent_st.st_dev == st.st_dev && parent_st.st_ino == st.st_ino)) {
            return false;
        }
        // The host's own path names this directory in its parent, unless a
        // link or a move since says otherwise: then the parent is searched.
        const std::string* hint =
            have_host_names && level < host_names.size() ? &host_names[host_names.size() - 1 - level] : nullptr;
        struct stat hinted {};
        const bool hint_is_here = hint != nullptr &&
                                  fstatat(parent.get(), hint->c_str(), &hinted, AT_SYMLINK_NOFOLLOW) == 0 &&
                                  hinted.st_dev == st.st_dev && hinted.st_ino == st.st_ino;
        std::string dos;
        if (hint_is_here && host::dos_name_of(parent.get(), *hint, dos)) {
            names.push_back(dos);
            here = std::move(parent);
            st = parent_st;
            continue;
        }
        std::vector<host::Entry> entries;
        const bool listed = host::read_entries(parent.get(), entries);
        if (listed && name_in_parent(entries, parent.get(), st, dos)) {
            names.push_back(dos);
        } else if (!listed && hint != nullptr) {
            // An unreadable parent cannot number aliases: the host name, cut
            // to what a listing could show.
            const std::string& host_name = *hint;
            for (char c : host_name) {
                if (c > 32 && c < 127 && c != '\\') {
                    dos += host::upper(c);
                }
            }
            names.push_back(dos.empty() ? std::string("~") : dos);
        } else {
            return false;
        }
        here = std::move(parent);
        st = parent_st;
    }
    std::reverse(names.begin(), names.end());
    return true;
}

}  // namespace

bool current_directory(std::uint8_t drive, char* path, std::size_t size) {
    if ((drive != 0 && drive != 3) || path == nullptr || size == 0) {
        return false;
    }
    std::vector<std::string> names;
    if (!dos_path_names(names)) {
        return false;
    }
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) {
            text += '\\';
        }
        text += name;
    }
    std::size_t n = 0;
    for (; n < text.size() && n + 1 < size; ++n) {
        path[n] = text[n];
    }
    path[n] = '\0';
    return true;
}

bool change_directory(const char* path) {
    host::DosName name;
    host::Fd directory;
    if (!host::parse_dos_name(path, false, name) ||
        !host::resolve_directory(name, name.components.size(), directory)) {
        return false;
    }
    return fchdir(directory.get()) == 0;
}

bool mark_directory() {
    marked_directory = host::open_directory(AT_FDCWD, ".");
    return marked_directory.ok();
}

bool return_to_marked_directory() { return marked_directory.ok() && fchdir(marked_directory.get()) == 0; }

}  // namespace platform

namespace {

// A name written the DOS way: a drive letter and colon first, or `\`
// anywhere.  Such a name is the program's to read, by its own rules.
bool is_dos_path(const std::string& arg) {
    const bool drive = arg.size() >= 2 && arg[1] == ':' &&
                       ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
    return drive || arg.find('\\') != std::string::npos;
}

// Characters that make a name no file's name a user means to create: a
// control byte or a wildcard.  The program ignores such a name or says it
// cannot read it.
bool has_no_file_characters(const std::string& leaf) {
    return std::any_of(leaf.begin(), leaf.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == '*' || c == '?';
    });
}

}  // namespace

platform::CommandLineFile platform::command_line_file(const char* arg, std::string& dos_name, std::string& reason) {
    const std::string path = arg == nullptr ? std::string() : arg;
    // A DOS path, or an empty name, goes to the program as it was typed: it
    // opens it or reports it as a DOS program would.
    if (path.empty() || is_dos_path(path)) {
        return CommandLineFile::AS_GIVEN;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    host::Fd dir = host::open_directory(AT_FDCWD, directory.c_str());
    if (!dir.ok()) {
        if (slash == std::string::npos) {
            return CommandLineFile::AS_GIVEN;  // the current directory is gone: the program says it cannot read
        }
        reason = std::string("no such directory: ") + std::strerror(errno);
        return CommandLineFile::REFUSED;
    }
    // A folder is no levels file: the program tries its name and says it
    // cannot read it (or ignores a name it does not take).
    struct stat st {};
    if (leaf.empty() || leaf == "." || leaf == ".." ||
        (fstatat(dir.get(), leaf.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))) {
        return CommandLineFile::AS_GIVEN;
    }
    if (fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!host::dos_name_of(dir.get(), leaf, dos_name)) {
            reason = "cannot read its directory";
            return CommandLineFile::REFUSED;
        }
    } else if (host::is_dos_83_name(leaf.c_str())) {
        dos_name.clear();
        for (char c : leaf) {
            dos_name += host::upper(c);
        }
    } else if (has_no_file_characters(leaf)) {
        return CommandLineFile::AS_GIVEN;
    } else {
        // A new file with a name only the host can hold: the editor starts on
        // empty levels under its alias, and a save creates it by its own name.
        host::new_file_dos_name(dir.get(), leaf, dos_name);
    }
    if (fchdir(dir.get()) != 0) {
        reason = std::string("cannot enter its directory: ") + std::strerror(errno);
        return CommandLineFile::REFUSED;
    }
    return CommandLineFile::ENTERED;
}

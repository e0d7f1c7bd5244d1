// DOS names over the host's file system (see dos_names.h).

#include "dos_names.h"
#include "host.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::host {
namespace {

// Names the program makes itself are checked by its own file-name rule;
// here a component may hold anything a host directory name can, so that a
// path read back from the current directory (blanks, accents and all) can
// be changed into again.  Only what would change the path's meaning is out.
bool allowed_char(char c, bool wildcards) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || c == '/' || c == ':') {
        return false;
    }
    if (c == '*' || c == '?') {
        return wildcards;
    }
    return true;
}

// The characters a DOS directory listing can hold in a name.
constexpr const char* FORBIDDEN_IN_83 = "\"*+,/:;<=>?[\\]|";

bool listable_char(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code > 32 && code < 127 && std::strchr(FORBIDDEN_IN_83, c) == nullptr;
}

bool valid_component(std::string& component, bool wildcards, bool leaf) {
    if (component == "." || component == "..") {
        return true;
    }
    // Hidden entries (the save's temporaries among them) cannot be named.
    if (component.empty() || (leaf && component[0] == '.')) {
        return false;
    }
    for (char c : component) {
        if (c != '.' && !allowed_char(c, wildcards)) {
            return false;
        }
    }
    if (component.back() == '.') {  // "README." is the file README
        component.pop_back();
        if (component.empty() || component.back() == '.') {
            return false;
        }
    }
    return true;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool current_host_directory(std::string& out) {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd || cwd.get()[0] != '/') {
        return false;
    }
    out = cwd.get();
    return true;
}

std::string& root_setting() {
    static std::string root = "/";
    return root;
}

const std::string& root_directory() { return root_setting(); }

bool components_below_root(const std::string& host_path, std::vector<std::string>& components) {
    const std::string& root = root_directory();
    components.clear();
    if (host_path.compare(0, root.size(), root) != 0) {
        return false;
    }
    std::size_t start = root.size();
    if (start < host_path.size() && root.back() != '/') {
        if (host_path[start] != '/') {
            return false;  // "/c2" is not below "/c"
        }
        ++start;
    }
    while (start < host_path.size()) {
        std::size_t slash = host_path.find('/', start);
        if (slash == std::string::npos) {
            slash = host_path.size();
        }
        if (slash > start) {
            components.push_back(host_path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return true;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

bool parse_dos_name(const char* name, bool wildcard_leaf, DosName& out) {
    out = DosName{};
    if (name == nullptr) {
        return false;
    }
    const char* p = name;
    if (p[0] != '\0' && p[1] == ':') {
        if (upper(p[0]) != 'C') {
            return false;  // no such drive
        }
        p += 2;
    }
    if (*p == '\0') {
        return false;
    }
    if (*p == '\\') {
        out.absolute = true;
        ++p;
        if (*p == '\0') {
            return true;  // the root itself
        }
    }
    while (true) {
        const char* end = std::strchr(p, '\\');
        std::string component = end ? std::string(p, end) : std::string(p);
        out.components.push_back(std::move(component));
        if (end == nullptr) {
            break;
        }
        p = end + 1;
    }
    for (std::size_t i = 0; i < out.components.size(); ++i) {
        const bool last = i + 1 == out.components.size();
        if (!valid_component(out.components[i], wildcard_leaf && last, last)) {
            return false;
        }
    }
    return true;
}

std::string join_path(const std::string& directory, const std::string& leaf) {
    if (!directory.empty() && directory.back() == '/') {
        return directory + leaf;
    }
    return directory + "/" + leaf;
}

std::string parent_directory(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

bool find_entry(const std::string& directory, const std::string& component, std::string& found) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        // Searchable but not readable: only the exact spelling can be found.
        struct stat st {};
        if (stat(join_path(directory, component).c_str(), &st) != 0) {
            return false;
        }
        found = component;
        return true;
    }
    bool have_variant = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string host_name = entry->d_name;
        if (host_name == component) {
            found = host_name;
            closedir(dir);
            return true;
        }
        if (!have_variant && equal_ignoring_case(host_name, component)) {
            found = host_name;
            have_variant = true;
        }
    }
    closedir(dir);
    return have_variant;
}

bool resolve_directory(const DosName& name, std::size_t count, std::string& directory) {
    std::vector<std::string> stack;
    if (!name.absolute) {
        std::string cwd;
        if (!current_host_directory(cwd) || !components_below_root(cwd, stack)) {
            return false;
        }
    }
    std::string path = root_directory();
    for (const std::string& part : stack) {
        path = join_path(path, part);
    }
    for (std::size_t i = 0; i < count && i < name.components.size(); ++i) {
        const std::string& component = name.components[i];
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (stack.empty()) {
                return false;  // the root has no parent
            }
            stack.pop_back();
            path = root_directory();
            for (const std::string& part : stack) {
                path = join_path(path, part);
            }
            continue;
        }
        std::string host_name;
        if (!find_entry(path, component, host_name)) {
            return false;
        }
        const std::string next = join_path(path, host_name);
        if (!is_directory(next)) {
            return false;
        }
        stack.push_back(host_name);
        path = next;
    }
    directory = path;
    return true;
}

bool map_file_name(const char* name, HostFile& out) {
    DosName dos;
    if (!parse_dos_name(name, false, dos) || dos.components.empty()) {
        return false;
    }
    const std::string& leaf = dos.components.back();
    if (leaf == "." || leaf == "..") {
        return false;
    }
    if (!resolve_directory(dos, dos.components.size() - 1, out.directory)) {
        return false;
    }
    out.exists = find_entry(out.directory, leaf, out.leaf);
    if (!out.exists) {
        out.leaf = leaf;
    }
    return true;
}

bool is_dos_83_name(const char* name) {
    std::size_t base = 0;
    std::size_t extension = 0;
    bool dot = false;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '.') {
            if (dot) {
                return false;
            }
            dot = true;
            continue;
        }
        if (!listable_char(*p)) {
            return false;
        }
        ++(dot ? extension : base);
    }
    return base >= 1 && base <= 8 && (!dot || (extension >= 1 && extension <= 3));
}

}  // namespace platform::host

namespace platform {

void set_root_directory(const char* host_path) {
    std::string root = host_path != nullptr && host_path[0] == '/' ? host_path : "/";
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    host::root_setting() = root;
}

}  // namespace platform

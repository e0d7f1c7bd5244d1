// DOS names over the host's file system (see dos_names.h).

#include "platform/host/dos_names.h"
#include "platform/host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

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

}  // namespace

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return a[i] == '\0' && i == b.size();
}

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

void Fd::reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

bool is_save_file(const char* host_name) {
    return std::strncmp(host_name, TEMP_PREFIX, sizeof TEMP_PREFIX - 1) == 0;
}

Fd open_directory(int at, const char* host_name) {
    return Fd(openat(at, host_name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

Fd open_for_listing(int directory) { return Fd(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// The host folder that is C:\.
std::string& root_setting() {
    static std::string root = "/";
    return root;
}

bool is_root(int directory) {
    struct stat here {};
    struct stat root {};
    return fstat(directory, &here) == 0 && stat(root_setting().c_str(), &root) == 0 && here.st_dev == root.st_dev &&
           here.st_ino == root.st_ino;
}

namespace {

// The characters of a host name that an alias keeps, upper-cased; dots go too.
std::string alias_characters(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '.' && listable_char(c)) {
            out += upper(c);
        }
    }
    return out;
}

// Base (at most six characters) and extension (at most three) of an alias:
// leading dots are not part of the name, the last dot starts the extension.
void alias_parts(const std::string& host_name, std::string& base, std::string& extension) {
    const std::size_t start = host_name.find_first_not_of('.');
    const std::string name = start == std::string::npos ? std::string() : host_name.substr(start);
    const std::size_t dot = name.rfind('.');
    base = alias_characters(dot == std::string::npos ? name : name.substr(0, dot)).substr(0, 6);
    extension = dot == std::string::npos ? std::string() : alias_characters(name.substr(dot + 1)).substr(0, 3);
}

std::string alias(const std::string& base, unsigned number, const std::string& extension) {
    const std::string digits = std::to_string(number);
    const std::size_t keep = std::min(base.size(), 8 - 1 - std::min<std::size_t>(digits.size(), 7));
    std::string out = base.substr(0, keep) + "~" + digits;
    if (!extension.empty()) {
        out += "." + extension;
    }
    return out;
}

std::string upper_case(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = upper(c);
    }
    return out;
}

// The names bound in one directory, both ways.
struct BoundNames {
    DirectoryKey key;
    std::unordered_map<std::string, std::string> host_of;  // DOS name -> host name
    std::unordered_map<std::string, std::string> dos_of;   // host name -> DOS name
    // For each alias group (base and extension), a number below which every
    // alias is taken, where the search for a free one starts.
    mutable std::unordered_map<std::string, unsigned> free_from;
};

// The host layer's record of names for the run.
struct NamesState {
    std::deque<BoundNames> directories;  // references stay valid as it grows
};
NamesState names_state;
std::uint64_t entries_read = 0;

BoundNames* bound_names(int directory) {
    DirectoryKey key;
    if (!directory_key(directory, key)) {
        return nullptr;
    }
    for (BoundNames& b : names_state.directories) {
        if (b.key == key) {
            return &b;
        }
    }
    names_state.directories.push_back(BoundNames{key, {}, {}, {}});
    return &names_state.directories.back();
}

void bind_name(BoundNames* b, const std::string& dos, const std::string& host) {
    if (b == nullptr || dos == host || b->dos_of.count(host) != 0) {
        return;
    }
    b->host_of.emplace(dos, host);
    b->dos_of.emplace(host, dos);
}

// A directory read whole for every name it is asked about: up to a few
// hundred entries, one host call.  A bigger one is read only as far as a
// listing goes, or whole for an alias that no one has seen yet.
constexpr off_t SMALL_DIRECTORY_BYTES = 16384;

bool is_small(int directory) {
    struct stat st {};
    return fstat(directory, &st) == 0 && st.st_size <= SMALL_DIRECTORY_BYTES;
}

// Gives every entry its DOS name.  Bound names keep theirs; then names
// that are already 8.3 in upper case, then the other 8.3 names (a case
// twin of a name already taken gets an alias), then the aliases, each
// group in the bytewise order of the host names; an alias takes the lowest
// number not yet taken.
void name_entries(std::vector<Entry>& entries, const BoundNames* bound) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].host < entries[b].host; });
    std::unordered_set<std::string> taken;
    taken.reserve(entries.size() * 2);
    if (bound != nullptr) {
        for (const auto& [dos, host] : bound->host_of) {
            taken.insert(dos);
        }
        for (Entry& e : entries) {
            if (const auto it = bound->dos_of.find(e.host); it != bound->dos_of.end()) {
                e.dos = it->second;
            }
        }
    }
    for (const bool exact_only : {true, false}) {
        for (const std::size_t i : order) {
            Entry& e = entries[i];
            if (!e.dos.empty() || !is_dos_83_name(e.host.c_str())) {
                continue;
            }
            std::string dos = upper_case(e.host);
            if ((exact_only && dos != e.host) || taken.count(dos) != 0) {
                continue;
            }
            taken.insert(dos);
            e.dos = std::move(dos);
        }
    }
    std::unordered_map<std::string, unsigned> next_number;
    for (const std::size_t i : order) {
        Entry& e = entries[i];
        if (!e.dos.empty()) {
            continue;
        }
        std::string base;
        std::string extension;
        alias_parts(e.host, base, extension);
        unsigned& number = next_number[base + "." + extension];
        std::string candidate;
        do {
            candidate = alias(base, ++number, extension);
        } while (taken.count(candidate) != 0);
        taken.insert(candidate);
        e.dos = std::move(candidate);
    }
}

// Reads a directory's entries without naming them; `keep` picks the host
// names worth holding (null: all).
bool read_host_entries(int directory, std::vector<Entry>& out, const std::function<bool(const char*)>& keep) {
    out.clear();
    Fd listing = open_for_listing(directory);
    if (!listing.ok()) {
        return false;
    }
    DIR* dir = fdopendir(listing.get());
    if (dir == nullptr) {
        return false;
    }
    listing.release();
    while (const dirent* entry = readdir(dir)) {
        ++entries_read;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || is_save_file(name) || (keep && !keep(name))) {
            continue;
        }
        out.push_back(Entry{name, std::string(), entry->d_ino});
    }
    closedir(dir);
    return true;
}

// Whether some entry other than `host` is spelled `dos`, or `dos` in lower
// case (the spellings that would show as `dos`), as far as asking the host
// for those names tells.
bool spelled_by_another(int directory, const std::string& dos, const std::string& host) {
    struct stat own {};
    const bool have_own = fstatat(directory, host.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0;
    std::string lower = dos;
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const std::string& spelling : {dos, lower}) {
        struct stat st {};
        if (spelling != host && fstatat(directory, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !(have_own && st.st_dev == own.st_dev && st.st_ino == own.st_ino)) {
            return true;
        }
    }
    return false;
}

// The DOS name of one host name in a directory that is not read whole: its
// bound name, its own 8.3 name, or the lowest free alias.
// The real 8.3 names with a `~` in a directory, in upper case: the only
// entries whose names an alias could be spelled as.
using TildeNames = std::unordered_set<std::string>;

std::string name_without_listing(int directory, const BoundNames* bound, const std::string& host,
                                 const TildeNames* tilde_names = nullptr) {
    if (bound != nullptr) {
        if (const auto it = bound->dos_of.find(host); it != bound->dos_of.end()) {
            return it->second;
        }
    }
    const auto taken = [&](const std::string& dos) {
        if (bound != nullptr && bound->host_of.count(dos) != 0) {
            return true;
        }
        if (tilde_names != nullptr && dos.find('~') != std::string::npos) {
            return tilde_names->count(dos) != 0 && !equal_ignoring_case(host, dos);
        }
        return spelled_by_another(directory, dos, host);
    };
    if (is_dos_83_name(host.c_str())) {
        const std::string dos = upper_case(host);
        const bool own_bound = bound != nullptr && bound->host_of.count(dos) != 0;
        if (dos == host ? !own_bound : !taken(dos)) {
            return dos;
        }
    }
    std::string base;
    std::string extension;
    alias_parts(host, base, extension);
    unsigned scratch = 1;
    unsigned& from = bound != nullptr ? bound->free_from.try_emplace(base + "." + extension, 1).first->second : scratch;
    for (unsigned number = from;; ++number) {
        std::string candidate = alias(base, number, extension);
        if (!taken(candidate)) {
            from = number;  // those below are bound, or real names
            return candidate;
        }
    }
}

}  // namespace

bool directory_key(int directory, DirectoryKey& key) {
    struct stat st {};
    if (fstat(directory, &st) != 0) {
        return false;
    }
    key = DirectoryKey{st.st_dev, st.st_ino, 0};
#ifdef STATX_BTIME
    struct statx sx {};
    if (statx(directory, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        key.birth = static_cast<long long>(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
    }
#endif
    return true;
}

std::uint64_t directory_entries_read() { return entries_read; }

void forget_bound_names() { names_state = NamesState{}; }

void bind_shown(int directory, const Entry& entry) { bind_name(bound_names(directory), entry.dos, entry.host); }

DirectoryReader::~DirectoryReader() {
    if (stream_ != nullptr) {
        closedir(static_cast<DIR*>(stream_));
    }
}

bool DirectoryReader::open(int directory) {
    directory_ = directory;
    whole_ = is_small(directory);
    if (whole_) {
        return read_entries(directory, entries_);
    }
    Fd listing = open_for_listing(directory);
    DIR* dir = listing.ok() ? fdopendir(listing.get()) : nullptr;
    if (dir == nullptr) {
        return false;
    }
    listing.release();
    stream_ = dir;
    return true;
}

bool DirectoryReader::next(Entry& entry) {
    if (whole_) {
        if (next_ >= entries_.size()) {
            return false;
        }
        entry = entries_[next_++];
        return true;
    }
    if (stream_ == nullptr) {
        return false;
    }
    while (const dirent* e = readdir(static_cast<DIR*>(stream_))) {
        ++entries_read;
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || is_save_file(name)) {
            continue;
        }
        entry.host = name;
        entry.inode = e->d_ino;
        // A search that goes on through a big directory reads it once for
        // the real names that look like aliases, instead of asking the host
        // about each alias it gives.
        if (++streamed_ == STREAMED_BEFORE_SCAN) {
            auto names = std::make_shared<TildeNames>();
            std::vector<Entry> tildes;
            if (read_host_entries(directory_, tildes, [](const char* n) {
                    return std::strchr(n, '~') != nullptr && is_dos_83_name(n);
                })) {
                for (const Entry& t : tildes) {
                    names->insert(upper_case(t.host));
                }
                tilde_names_ = names;
            }
        }
        if (bound_ == nullptr) {
            bound_ = bound_names(directory_);
        }
        entry.dos = name_without_listing(directory_, static_cast<const BoundNames*>(bound_), entry.host,
                                         static_cast<const TildeNames*>(tilde_names_.get()));
        return true;
    }
    return false;
}

bool read_entries(int directory, std::vector<Entry>& out) {
    if (!read_host_entries(directory, out, nullptr)) {
        return false;
    }
    name_entries(out, bound_names(directory));
    return true;
}

Lookup look_up(int directory, const std::string& component, std::string& found) {
    BoundNames* bound = bound_names(directory);
    const std::string wanted = upper_case(component);
    struct stat st {};
    if (bound != nullptr) {
        if (const auto it = bound->host_of.find(wanted); it != bound->host_of.end()) {
            found = it->second;
            return fstatat(directory, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? Lookup::FOUND : Lookup::GONE;
        }
    }
    if (fstatat(directory, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found = component;
        return Lookup::FOUND;
    }
    // Only the entries that could have the name are held and numbered: an
    // alias's own group (and the real names that look like aliases), or
    // the names that differ only in case (a name without `~` is no alias).
    std::vector<Entry> entries;
    const bool small = is_small(directory);
    if (wanted.find('~') != std::string::npos) {
        // An alias no one has seen yet: a bigger directory is read whole
        // for it too, and numbered as a small one would be.
        const std::size_t tilde = wanted.find('~');
        const std::size_t dot = wanted.find('.');
        const std::string prefix = wanted.substr(0, tilde);
        const std::string extension = dot == std::string::npos ? std::string() : wanted.substr(dot + 1);
        const auto in_group = [&](const char* name) {
            if ((is_dos_83_name(name) && std::strchr(name, '~') != nullptr) || equal_ignoring_case(name, component)) {
                return true;  // a real name that looks like an alias
            }
            std::string base;
            std::string ext;
            alias_parts(name, base, ext);
            return ext == extension && base.compare(0, prefix.size(), prefix) == 0;
        };
        if (!read_host_entries(directory, entries, in_group)) {
            return Lookup::MISSING;  // searchable but not readable: only the exact spelling is found
        }
        name_entries(entries, bound);
    } else if (small) {
        if (!read_host_entries(directory, entries,
                               [&](const char* name) { return equal_ignoring_case(name, component); })) {
            return Lookup::MISSING;
        }
        name_entries(entries, bound);
    } else {
        // Not read whole for one name: the usual spellings of a name in
        // other case.
        std::string lower = component;
        for (char& c : lower) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        std::string capital = lower;
        capital[0] = upper(capital[0]);
        for (const std::string& spelling : {wanted, lower, capital}) {
            if (spelling != component && fstatat(directory, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                name_without_listing(directory, bound, spelling) == wanted) {
                found = spelling;
                bind_name(bound, wanted, found);
                return Lookup::FOUND;
            }
        }
        return Lookup::MISSING;
    }
    const Entry* variant = nullptr;
    for (const Entry& e : entries) {
        if (e.dos == wanted) {
            found = e.host;
            bind_name(bound, e.dos, e.host);
            return Lookup::FOUND;
        }
        if (equal_ignoring_case(e.host, component) && (variant == nullptr || e.host < variant->host)) {
            variant = &e;
        }
    }
    if (variant != nullptr) {
        found = variant->host;
        return Lookup::FOUND;
    }
    return Lookup::MISSING;
}

bool find_entry(int directory, const std::string& component, std::string& found) {
    return look_up(directory, component, found) == Lookup::FOUND;
}

bool dos_name_of(int directory, const std::string& host_name, std::string& dos) {
    BoundNames* bound = bound_names(directory);
    // A name that is 8.3 in upper case is its own DOS name, unless a name
    // bound before took it: no entry beside it matters.
    if (is_dos_83_name(host_name.c_str()) && upper_case(host_name) == host_name &&
        (bound == nullptr || bound->host_of.count(host_name) == 0)) {
        dos = host_name;
        return true;
    }
    if (!is_small(directory)) {
        dos = name_without_listing(directory, bound, host_name);
        bind_name(bound, dos, host_name);
        return true;
    }
    // The entries that could take its name or its alias: its case twins,
    // its alias group and those sharing its first characters (a long
    // number shortens the base), and real names that look like aliases.
    std::string base;
    std::string extension;
    alias_parts(host_name, base, extension);
    const std::string prefix = base.substr(0, 4);
    const auto related = [&](const char* name) {
        if (std::strcmp(name, host_name.c_str()) == 0 || equal_ignoring_case(name, host_name) ||
            (is_dos_83_name(name) && std::strchr(name, '~') != nullptr)) {
            return true;
        }
        std::string b;
        std::string e;
        alias_parts(name, b, e);
        return e == extension && b.compare(0, prefix.size(), prefix) == 0;
    };
    std::vector<Entry> entries;
    if (!read_host_entries(directory, entries, related)) {
        return false;
    }
    name_entries(entries, bound);
    for (const Entry& e : entries) {
        if (e.host == host_name) {
            dos = e.dos;
            bind_name(bound, dos, host_name);
            return true;
        }
    }
    return false;
}

void new_file_dos_name(int directory, const std::string& host_name, std::string& dos) {
    BoundNames* bound = bound_names(directory);
    dos = name_without_listing(directory, bound, host_name);
    bind_name(bound, dos, host_name);
}

bool resolve_directory(const DosName& name, std::size_t count, Fd& directory) {
    // The directories passed on the way, so that ".." goes back along the
    // path as written (through a symbolic link, back to where it was).
    std::vector<Fd> path;
    path.push_back(open_directory(AT_FDCWD, name.absolute ? root_setting().c_str() : "."));
    if (!path.back().ok()) {
        return false;
    }
    struct stat st {};
    if (!name.absolute && (fstat(path.back().get(), &st) != 0 || st.st_nlink == 0)) {
        return false;  // the current directory was removed
    }
    for (std::size_t i = 0; i < count && i < name.components.size(); ++i) {
        const std::string& component = name.components[i];
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (path.size() > 1) {
                path.pop_back();
                continue;
            }
            if (is_root(path.back().get())) {
                return false;  // the root has no parent
            }
            Fd parent = open_directory(path.back().get(), "..");
            if (!parent.ok()) {
                return false;
            }
            path.back() = std::move(parent);
            continue;
        }
        std::string host_name;
        if (!find_entry(path.back().get(), component, host_name)) {
            return false;
        }
        Fd next = open_directory(path.back().get(), host_name.c_str());
        if (!next.ok()) {
            return false;
        }
        path.push_back(std::move(next));
    }
    directory = std::move(path.back());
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
    // A bound name whose file is gone stands for that file's host name, so
    // that a save makes it again under that name.
    const Lookup found = look_up(out.directory.get(), leaf, out.leaf);
    out.exists = found == Lookup::FOUND;
    if (found == Lookup::MISSING) {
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
    host::root_setting() = host_path != nullptr && host_path[0] == '/' ? host_path : "/";
}

}  // namespace platform

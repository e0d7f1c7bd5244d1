// DOS names over the host's file system: the only drive is C:, `\`
// separates components, the root `\` is the host's `/` (or a folder that a
// front end gives the drive), and each component
// is matched against the entries of its directory: the exact host name, else
// the entry whose DOS name it is (an 8.3 name in any case, or the alias of a
// long name), else a host name that differs only in case.  Names are
// resolved from directory descriptors, so a current directory of any depth
// works.  Internal to the host layer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::host {

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The hidden files the save makes in a directory start with this; they are
// never listed, numbered among the aliases or named.
constexpr char TEMP_PREFIX[] = ".krontvix-";
bool is_save_file(const char* host_name);

// A DOS name taken apart: drive checked, split at `\`, every component
// checked for characters DOS does not allow.  "README." is "README".
struct DosName {
    bool absolute = false;                // started with `\` (after the drive)
    std::vector<std::string> components;  // ".", ".." or a name; never empty strings
};

// False for a null or empty name, another drive than C:, an empty component
// (`A\\B`, `SUB\`), a control character, a forward slash or a colon, or a
// last component starting with a dot other than "." and "..".  With
// wildcard_leaf, `*` and `?` are allowed in the last component.
bool parse_dos_name(const char* name, bool wildcard_leaf, DosName& out);

// A directory opened to resolve names in (not to read it): `at` is a
// directory descriptor or AT_FDCWD.
Fd open_directory(int at, const char* host_name);
// A directory opened to read its entries.
Fd open_for_listing(int directory);
// The drive's root: the host's "/", or the folder a front end gave C:\.
bool is_root(int directory);

// The directory named by the first `count` components (relative ones start
// at the current directory).  False when a component is missing or not a
// directory, ".." is taken at the root, or the current directory was removed.
bool resolve_directory(const DosName& name, std::size_t count, Fd& directory);

// One entry of a directory as DOS sees it: its host name, and its DOS name
// (the 8.3 name in upper case, or an alias).  The aliases are numbered in
// the bytewise order of the host names, so the same directory gives the same
// ones every time; entries come in the host's order.
struct Entry {
    std::string host;
    std::string dos;
    ino_t inode = 0;  // as the listing reports it
};
bool read_entries(int directory, std::vector<Entry>& out);

// Look for `component` in a directory (the rule at the top).
bool find_entry(int directory, const std::string& component, std::string& found);

// The DOS name of one entry of a directory.
bool dos_name_of(int directory, const std::string& host_name, std::string& dos);

// A file name mapped onto the host: its directory and its last component as
// spelled on the host, or as given when nothing matches.
struct HostFile {
    Fd directory;
    std::string leaf;
    bool exists = false;
};
bool map_file_name(const char* name, HostFile& out);

// A host entry name that DOS could show: 1-8 characters, optionally a dot and
// 1-3 more, printable ASCII without the characters DOS forbids.
bool is_dos_83_name(const char* name);

bool equal_ignoring_case(const std::string& a, const std::string& b);
char upper(char c);

}  // namespace platform::host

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
#include <memory>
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
// (the 8.3 name in upper case, or an alias).  Entries come in the host's
// order.
struct Entry {
    std::string host;
    std::string dos;
    ino_t inode = 0;  // as the listing reports it
};

// A directory as one of the run: device, inode and (where the host keeps
// it) birth time, so that a directory made later on a freed inode is
// another one.
struct DirectoryKey {
    dev_t device = 0;
    ino_t inode = 0;
    long long birth = 0;
    bool operator==(const DirectoryKey&) const = default;
};
bool directory_key(int directory, DirectoryKey& key);

// Aliases are bound for the run.  The first time a DOS name that is not
// the host name itself (an alias, or an 8.3 name in other case) is shown
// or given, it is bound to that host name in that directory: from then on
// it names that entry, and only it, whatever appears or goes beside it.
// Names never shown get the lowest number that no bound name and no entry
// holds.  In a directory small enough to read at once they are numbered
// in the bytewise order of the host names, as the same directory gives the
// same ones every time; a bigger directory is never read whole for one
// name, and its names get their numbers as they are first needed.
//
// A search of a directory in the host's order, one entry at a time.
class DirectoryReader {
public:
    DirectoryReader() = default;
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // False when the directory cannot be read.
    bool open(int directory);
    // The next entry with its DOS name (not yet bound); false at the end.
    bool next(Entry& entry);
    int directory() const { return directory_; }

private:
    int directory_ = -1;
    bool whole_ = false;
    std::vector<Entry> entries_;  // a small directory, named at once
    std::size_t next_ = 0;
    void* stream_ = nullptr;  // DIR* of a bigger one
    std::size_t streamed_ = 0;
    const void* bound_ = nullptr;  // the directory's bound names
    std::shared_ptr<void> tilde_names_;  // once far into a bigger one: its names with `~`
    static constexpr std::size_t STREAMED_BEFORE_SCAN = 1000;
};
// Binds a DOS name that a listing shows (the entry next() gave).
void bind_shown(int directory, const Entry& entry);

// Every entry of a directory with its DOS name (a small one's listing).
bool read_entries(int directory, std::vector<Entry>& out);

// What a DOS name is in a directory.
enum class Lookup : std::uint8_t {
    FOUND,    // `found` is its host name
    GONE,     // a bound name whose entry is gone: `found` is the host name it had
    MISSING,  // no entry has that name
};
// Look for `component` in a directory: a name bound there, else the exact
// host name, else the entry whose DOS name it is, else a host name that
// differs only in case.  What it finds stays bound.
Lookup look_up(int directory, const std::string& component, std::string& found);
bool find_entry(int directory, const std::string& component, std::string& found);

// The DOS name of one entry of a directory, bound from then on.
bool dos_name_of(int directory, const std::string& host_name, std::string& dos);
// The DOS name of a file not made yet: its 8.3 name, or an alias free among
// the entries and the bound names, bound to that host name from then on,
// so that a save through it creates the file under that name.
void new_file_dos_name(int directory, const std::string& host_name, std::string& dos);

// Directory entries read from the host so far, all directories together.
std::uint64_t directory_entries_read();

// Forgets every bound name (a new run).
void forget_bound_names();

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
bool equal_ignoring_case(const char* a, const std::string& b);
char upper(char c);

}  // namespace platform::host

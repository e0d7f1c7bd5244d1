// DOS names over the host's file system: the only drive is C:, `\`
// separates components, the root `\` is the host's `/`, and each component
// is matched case-insensitively against the entries of its directory (an
// exact match wins).  A front end may give C:\ a host folder of its own.  Internal to the host layer.
#pragma once

#include <string>
#include <vector>

namespace platform::host {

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

// The host directory that is C:\ ("/" unless the front end gives the drive
// a folder of its own), and the components of a host path below it; false
// for a path outside it.
const std::string& root_directory();
bool components_below_root(const std::string& host_path, std::vector<std::string>& components);

// The host's current directory as an absolute path; false when unknown.
bool current_host_directory(std::string& out);

// The absolute host path of the directory named by the first `count`
// components (relative ones start at the host's current directory).  False
// when a component is missing or not a directory, or ".." is taken at the
// root.
bool resolve_directory(const DosName& name, std::size_t count, std::string& directory);

// Look for `component` in a host directory: the exact entry when there is
// one, else the first case-insensitive match in the directory's order.
bool find_entry(const std::string& directory, const std::string& component, std::string& found);

std::string join_path(const std::string& directory, const std::string& leaf);
std::string parent_directory(const std::string& path);

// A file name mapped onto the host: its directory (absolute) and its last
// component as spelled on the host, or as given when nothing matches.
struct HostFile {
    std::string directory;
    std::string leaf;
    bool exists = false;
    std::string path() const { return join_path(directory, leaf); }
};
bool map_file_name(const char* name, HostFile& out);

// A host entry name that DOS could show: 1-8 characters, optionally a dot and
// 1-3 more, printable ASCII without the characters DOS forbids.
bool is_dos_83_name(const char* name);

bool equal_ignoring_case(const std::string& a, const std::string& b);
char upper(char c);

}  // namespace platform::host

// Writing a whole new file at a host path with the save's all-or-nothing
// rule.  Internal to the host layer.
#pragma once

#include <cstddef>
#include <string>

namespace platform::host {

// A temporary in the file's directory, flushed to the disk and renamed to
// `path`.  False, with errno telling why, when it fails; then nothing is left.
bool write_whole_file(const std::string& path, const void* data, std::size_t size);

}  // namespace platform::host

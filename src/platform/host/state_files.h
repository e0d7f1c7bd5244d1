// The files the host keeps in the user's state directory (recovery copies,
// working copies and their records), and what they share.  Internal to the
// host layer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::host {

// The absolute host path of the file a DOS name stands for now (an existing
// file, or the one a save would create); false when its directory cannot
// be named.
bool host_path_of(const char* dos_name, std::string& path);

// Makes the directory and its missing parents, private to the user.
bool make_directories(const std::string& path);

// A line of a record: backslashes and line ends written out, so that any
// path fits on one line; read back by record_value.
std::string record_text(std::string_view text);
// The value of "key text" in a record, unescaped; empty when missing.
std::string record_value(const std::string& record, std::string_view key);
// The whole of a small file, or false.
bool read_small_file(const std::string& path, std::string& text);

// A 64-bit hash of bytes, continued from `hash`: eight bytes a step, then
// the tail byte by byte, so that pieces whose sizes are multiples of
// HASH_STEP (all but the last) give the hash of the whole.
constexpr std::size_t HASH_STEP = 8;
constexpr std::uint64_t HASH_START = 0xcbf29ce484222325ULL;
std::uint64_t hash_bytes(const void* data, std::size_t size, std::uint64_t hash = HASH_START);

// The recovery copy of one file's unsaved work: its levels written to a new
// copy directory, with the origin recorded.  `shown` gets the copy's path,
// or why it could not be written (false).
bool write_recovery_copy(const std::string& origin, const char* dos_name, const void* data, std::size_t size,
                         std::string& shown);

}  // namespace platform::host

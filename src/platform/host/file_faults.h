// Planned failures of the host's file services, for tests only.  Each *_at
// counts the calls of its service from the moment set_file_faults is called:
// 1 = the next call, 0 = never.
#pragma once

#include <cstdint>

namespace platform {

// The host's own steps under the DOS calls, each of which can be made to
// fail with an error of the host's (EIO, ENOSPC, ...).
enum class HostStep : std::uint8_t {
    NONE,
    READ,            // the one read of a whole file (or of the bytes a save keeps)
    MAKE_TEMPORARY,  // the save's temporary file
    WRITE,           // the one write of the new content
    SYNC,            // flushing it to the disk
    RENAME,          // putting it in the old file's place
};

struct FileFaults {
    int fail_open_at = 0;      // that file_open returns -1
    int fail_create_at = 0;    // that file_create returns -1
    int fail_seek_at = 0;      // that file_seek returns -1, the position stays (a handle
                               // that writes fails, as after a failed write)
    int fail_read_at = 0;      // that file_read returns -1
    int fail_write_at = 0;     // that file_write returns -1 and fails the handle
    int short_read_at = 0;     // that file_read moves only half the bytes asked for
    int short_write_at = 0;    // that file_write moves only half and fails the handle
    long disk_space = -1;      // bytes all file_writes together may still move, then
                               // the disk is full (short write, then -1); -1 unlimited
    bool fail_commit = false;  // a file_close that would make writes permanent fails
    HostStep host_step = HostStep::NONE;  // fails with host_error ...
    int host_error = 0;
    long host_read_bytes = 0;             // ... READ after giving this many bytes
};

// The host's reads and writes of file content since the faults were set or
// cleared: what the DOS calls cost the host.
struct HostCalls {
    int reads = 0;
    int writes = 0;
    long long directory_entries = 0;  // entries of directories read
};
HostCalls host_calls();

void set_file_faults(const FileFaults& faults);
void clear_file_faults();

// Handles open now, and closing all of them without committing anything
// (temporary files removed), so a failed test cannot leak into the next one.
int open_file_count();
void close_all_files();

}  // namespace platform

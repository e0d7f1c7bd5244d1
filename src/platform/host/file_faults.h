// Planned failures of the host's file services, for tests only.  Each *_at
// counts the calls of its service from the moment set_file_faults is called:
// 1 = the next call, 0 = never.
#pragma once

namespace platform {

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
};

void set_file_faults(const FileFaults& faults);
void clear_file_faults();

// Handles open now, and closing all of them without committing anything
// (temporary files removed), so a failed test cannot leak into the next one.
int open_file_count();
void close_all_files();

}  // namespace platform

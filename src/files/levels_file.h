// Reading and writing the levels file: 111 records of 1536 bytes, no header.
#pragma once

#include <cstddef>

// Reads every level whose load flag is set from the file; failures are
// shown.  Inside an undo step the levels it replaces are noted.  True when
// every level asked for was read.
bool load_levels(const char* name);
struct LevelRecord;
// Reads all 111 levels of a file into `levels` (111 records), leaving the
// store alone; failures are shown as load_levels shows them.
bool read_levels_file(const char* name, LevelRecord* levels);
// Writes all 111 levels after setting each level's border ring to tile 6.
// True when the file now holds them.
bool save_levels(const char* name);
// Writes a copy of all 111 levels, border rings set in the copy only, into
// the user's state directory under the current file's name.  `report` gets
// the copy's host path, or why it could not be written.
bool keep_recovery_copy(char* report, std::size_t report_size);

// Before an open of all levels replaces them: unsaved levels are kept in a
// recovery copy first; the line that names the copy waits for the end
// (open_copy_report).
void keep_unsaved_levels();
// The lines of the copies kept before opens in this run, one per line (at
// most the last few), empty for none.
const char* open_copy_report();

// Reading and writing the levels file: 111 records of 1536 bytes, no header.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The line on standard error for a copy kept (or not) by keep_recovery_copy
// or taken from the kept work: "krontvix: unsaved changes kept in PATH".
void report_kept_copy(bool kept, const char* report);
// Before an open of all levels replaces them: unsaved levels are kept in a
// recovery copy first, with the line on standard error.
void keep_unsaved_levels();
// The working copy's source (see platform.h): the levels with the save's
// border and the current file name, or false when they are as the file.
bool working_copy_levels(const void*& data, std::size_t& size, const char*& name);
// After an open of all levels (the start's included): says when another
// editor has the file open, and offers the unsaved work that an editor
// which is gone kept of it.  Taken, the work is one undo step of unsaved
// changes of the file; not taken, it stays as a recovery copy.
void offer_kept_work();

// The files the tools read and write: levels files from a path or standard
// input, results on standard output, whole new files written as a save
// writes them, and the looks and tile font that the editor would use for a
// levels file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/level_store.h"
#include "tools/texts.h"

namespace tools {

// "-" and "/dev/stdin" stand for standard input.
bool is_standard_input(const std::string& path);
// "-" and "/dev/stdout" stand for standard output.
bool is_standard_output(const std::string& path);

// Reads a levels file whole (standard input to its end, as far as a levels
// file goes); false with the message shown.  A file must have the size of
// 111 levels, as the editor requires.
bool read_levels(const std::string& path, Levels& levels);

// Writes the text to standard output; false (with the message) when it
// cannot, as on a full disk.
bool write_output(const std::string& text);

// Writes a whole file (see platform::save_whole_file), or standard output
// for "-" unless it is a terminal; false with the message shown.
bool write_result_file(const std::string& path, const std::string& bytes);

// The directory a levels file's own files are looked for in ("." for
// standard input).
std::string directory_of(const std::string& path);

// Sets the tile looks the editor would start with for a levels file: the
// built-in table, with codes 0-35 from the attribute file chosen (false,
// with the message, when it is no attribute file) or, without one, from
// KRONTVIX.ATR beside the levels file when it has a valid one.
bool load_looks(const std::string& levels_path, const std::string& chosen);

// The tile font as the editor finds it for a levels file: KRONTVIX.FNT
// beside it, else in the program's data directory; the standard font, with
// a warning, when there is none.
void load_tile_font(const std::string& levels_path, std::uint8_t* glyphs);

}  // namespace tools

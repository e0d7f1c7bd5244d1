// Levels files and the level store as bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

// A levels file image: 111 levels, level i filled with tile (i % 40) inside,
// its name "LEVEL i", its infotrons i.
std::vector<std::uint8_t> sample_levels_file();

// Every level of the store, as a levels file would hold it.
std::vector<std::uint8_t> store_bytes();
// Puts a levels file image into the store's 111 buffers.
void fill_store(const std::vector<std::uint8_t>& file_image);

}  // namespace test

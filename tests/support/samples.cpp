/*
 * Converts between the level store and the flat bytes of a levels file, where the records lie one
 * after another with nothing between them, so that level i starts at byte i * sizeof(LevelRecord).
 */
#include "support/samples.h"

#include <cstdio>
#include <cstring>

#include "model/level_store.h"
#include "model/model_state.h"

namespace test {

std::vector<std::uint8_t> sample_levels_file() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        auto* level = reinterpret_cast<LevelRecord*>(bytes.data() + i * sizeof(LevelRecord));
        // The loops leave out the outermost rows and columns, so the border cells keep the 0 of
        // the vector's fill.
        for (int y = 1; y < LEVEL_HEIGHT - 1; ++y) {
            for (int x = 1; x < LEVEL_WIDTH - 1; ++x) {
                level->tiles[y * LEVEL_WIDTH + x] = static_cast<std::uint8_t>(i % 40);
            }
        }
        std::snprintf(level->name, sizeof level->name, "LEVEL %d", i);
        level->infotrons_needed = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

std::vector<std::uint8_t> store_bytes() {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(LEVELS_FILE_SIZE));
    for (const LevelRecord* level : level_store.levels) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(level);
        bytes.insert(bytes.end(), p, p + sizeof(LevelRecord));
    }
    return bytes;
}

// The store's buffers must be allocated before this call, and the image must hold a whole record
// for each of them.
void fill_store(const std::vector<std::uint8_t>& file_image) {
    for (std::size_t i = 0; i < level_store.levels.size(); ++i) {
        std::memcpy(level_store.levels[i], file_image.data() + i * sizeof(LevelRecord), sizeof(LevelRecord));
    }
}

}  // namespace test

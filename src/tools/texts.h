// Small pieces of the tools' text outputs, shared by the listing, the
// checks and the comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/level_store.h"

namespace tools {

using Levels = std::vector<LevelRecord>;

// "1 level", "3 levels".
std::string plural(int n, const char* one, const char* many);

// The record's 23 name bytes.
inline const std::uint8_t* name_bytes(const LevelRecord& level) {
    return reinterpret_cast<const std::uint8_t*>(level.name);
}

// The name as the UTF-8 of its glyphs: control bytes show as their pictures.
std::string name_glyphs(const LevelRecord& level);

}  // namespace tools

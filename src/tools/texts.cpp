/*
 * Turns a count and its noun, or a level's name bytes, into text for the tools' output.
 */
#include "tools/texts.h"

#include "platform/cp437.h"

namespace tools {

// Only 1 takes the singular, so 0 gives "0 levels".
std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string name_glyphs(const LevelRecord& level) {
    std::string out;
    const int n = level_name_length(level);
    for (int i = 0; i < n; ++i) {
        platform::append_glyph(out, name_bytes(level)[i]);
    }
    return out;
}

}  // namespace tools

/*
 * Prepares a directory with a zeroed font and a zeroed levels file, then runs the whole program on
 * a key script and checks how it ends.
 */
#include "support/harness.h"

#include "model/level_store.h"
#include "platform/platform.h"
#include "model/model_state.h"

namespace test {

EditorMachine::EditorMachine() {
    dir.write(platform::PROGRAM_FONT_FILE, std::vector<std::uint8_t>(4096, 0));
    dir.write("LEVELS.DAT", std::vector<std::uint8_t>(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0));
}

std::uint8_t EditorMachine::tile(int level, int x, int y) const {
    return level_store.levels[static_cast<std::size_t>(level)]->tiles[y * LEVEL_WIDTH + x];
}

void EditorMachine::run_then_quit(const std::function<void()>& check) {
    // Escape is queued after check, so check still sees the editor running.
    backend.then(check).key(platform::keys::ESCAPE);
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(backend.script_done());
}

}  // namespace test

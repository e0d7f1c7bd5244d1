// The web build's entry: the browser backend, then the editor, and what the
// page asks of the editor's levels.

#include <emscripten.h>

#include <cstring>

#include "model/level_store.h"
#include "model/model_state.h"
#include "model/undo.h"
#include "platform/backend.h"
#include "platform/browser/browser.h"
#include "program/program.h"

extern "C" {

// Whether the levels differ from what was last opened or saved (the page
// asks before it is closed).
EMSCRIPTEN_KEEPALIVE int krontvix_unsaved() { return levels_changed() ? 1 : 0; }

// Copies the current level's record (1536 bytes) to `out`; its index, or -1
// before the levels exist.
EMSCRIPTEN_KEEPALIVE int krontvix_current_level(std::uint8_t* out) {
    const auto index = static_cast<std::size_t>(level_store.current_level);
    if (index >= level_store.levels.size() || level_store.levels[index] == nullptr) {
        return -1;
    }
    std::memcpy(out, level_store.levels[index], LEVEL_RECORD_SIZE);
    return static_cast<int>(index);
}

}  // extern "C"

int main() {
    platform::install_backend(platform::browser::start());
    char program_name[] = "krontvix";
    char* args[] = {program_name, nullptr};
    editor::main(1, args);
}

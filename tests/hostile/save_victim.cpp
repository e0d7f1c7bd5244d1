// A program that does nothing but save: the real levels file routines on
// the headless backend, writing LEVELS.DAT in the current directory over
// and over with two contents in turn, answering Yes to the overwrite
// question.  The kill test ends it with SIGKILL at random moments.
//
// save_victim [once]: with "once", one save of the first content, then exit.
// Before its first save it writes "r" to standard output, and "s" after
// each save, so that the test knows it is at work.

#include <unistd.h>

#include <cstring>
#include <memory>

#include "model/level_store.h"
#include "program/program.h"
#include "files/levels_file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "save_contents.h"
#include "model/model_state.h"

int main(int argc, char** argv) {
    const bool once = argc == 2 && std::strcmp(argv[1], "once") == 0;
    std::unique_ptr<platform::headless::HeadlessBackend> backend;
    run_static_initialisers();
    for (LevelRecord*& level : level_store.levels) {
        level = static_cast<LevelRecord*>(platform::memory_allocate(sizeof(LevelRecord)));
    }
    [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, "r", 1);
    for (long round = 0; round < 1000000; ++round) {
        // A new backend each time, so that its record of frames stays small.
        backend = std::make_unique<platform::headless::HeadlessBackend>();
        platform::install_backend(backend.get());
        const std::vector<std::uint8_t> content = save_contents::version(round % 2);
        for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
            std::memcpy(level_store.levels[i], content.data() + i * sizeof(LevelRecord), sizeof(LevelRecord));
        }
        backend->key(platform::pc_key(platform::SCAN_Y));
        save_levels("LEVELS.DAT");
        if (!backend->script_done()) {
            return 3;  // no overwrite question: the file was not there
        }
        ignored = write(STDOUT_FILENO, "s", 1);
        if (once) {
            break;
        }
    }
    platform::install_backend(nullptr);
    return 0;
}

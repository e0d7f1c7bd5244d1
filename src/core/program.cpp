/*
 * Starts the program, waits for Esc and shuts everything down. Main saves the screen first, then
 * gives each level a zeroed record, because the levels are loaded only after the whole table of
 * records exists. Leaving goes through exit_program, which releases the records and puts the saved
 * screen back before the process ends.
 */
#include "core/program.h"

#include <cstring>

#include "core/level_store.h"
#include "dialogs/dialog.h"
#include "files/levels_file.h"
#include "platform/platform.h"
#include "screen/input.h"

ScreenSave start_screen;

void run_static_initialisers() {}

namespace {

void uppercase(char* text) {
    for (; *text != 0; ++text) {
        if (*text >= 'a' && *text <= 'z') {
            *text = static_cast<char>(*text - 'a' + 'A');
        }
    }
}

}  // namespace

[[noreturn]] int editor::main(int argc, char** argv) {
    run_static_initialisers();
    save_screen(&start_screen);
    mouse_call(0);
    mouse_call(4, 0, 0, 0);
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        void* block = platform::memory_allocate(sizeof(LevelRecord));
        if (block == nullptr) {
            error_box(ERR_NO_MEMORY);
            exit_program();
        }
        std::memset(block, 0, sizeof(LevelRecord));
        level_store.levels[i] = static_cast<LevelRecord*>(block);
        level_store.load_flags[i] = 1;
    }
    // A name is taken only if it fits with its terminating zero; otherwise the file name already
    // in the store is used.
    if (argc == 2 && std::strlen(argv[1]) < FILE_NAME_SIZE) {
        std::strcpy(level_store.current_file_name, argv[1]);
        uppercase(level_store.current_file_name);
    }
    load_levels(level_store.current_file_name);
    wait_event(WAIT_REFRESH_ONLY);
    for (;;) {
        if (wait_event(0) == 27) {
            exit_program();
        }
    }
}

void exit_program() {
    // Null entries are skipped because main also comes here when an allocation fails partway
    // through the table.
    for (LevelRecord*& level : level_store.levels) {
        if (level != nullptr) {
            platform::memory_release(level);
            level = nullptr;
        }
    }
    mouse_call(0);
    restore_screen(&start_screen, 0);
    platform::end_program(0);
}

#include "program/program.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "program/command_keys.h"
#include "program/editor.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/undo.h"
#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "files/help.h"
#include "files/level_link.h"
#include "files/levels_file.h"
#include "files/tile_looks.h"
#include "menus/menu.h"
#include "model/map_view.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

ProgramState program_state;

namespace {
constexpr auto STATIC_INITIALISERS = std::to_array<void (*)()>(
    {init_dialog_records, init_help_dialog_records, init_property_dialog_records, menus_init, init_file_dialog_records});
}  // namespace

const std::span<void (*const)()> static_initialisers{STATIC_INITIALISERS};

void run_static_initialisers() {
    for (void (*initialise)() : static_initialisers) {
        initialise();
    }
    exit_handler = exit_program;
}

void reset_program_state() {
    reset_screen_state();
    reset_dialog_state();
    reset_menu_state();
    reset_model_state();
    clear_undo_history();
    reset_file_state();
    reset_command_state();
    program_state = {};
}

int editor::main(int argc, char** argv) {
    // The fixed records are complete before anything else runs.
    run_static_initialisers();
    // The window's close button and the signals that end a terminal program
    // leave as Escape does.
    platform::set_end_request_handler(exit_program);
    // Unsaved levels are kept as a working copy while the program runs.
    platform::set_working_copy_source(working_copy_levels);

    save_screen(&start_screen);
    mouse_call(0);
    mouse_call(4, 0, 0, 0);
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        void* buffer = platform::memory_allocate(sizeof(LevelRecord));
        if (buffer == nullptr) {
            error_box(ERR_NO_MEMORY);
            exit_program();
        }
        std::memset(buffer, 0, sizeof(LevelRecord));
        level_store.levels[i] = static_cast<LevelRecord*>(buffer);
        level_store.load_flags[i] = 1;
    }
    if (!load_font(0)) {
        exit_program();
    }
    load_tile_looks();
    // The check keeps every accepted name within the 13-byte buffer.
    if (argc == 2 && is_bad_file_name(argv[1]) == 0) {
        std::strcpy(level_store.current_file_name, argv[1]);
        uppercase_name(level_store.current_file_name);
    }
    load_levels(level_store.current_file_name);
    mark_levels_saved();
    draw_menu_bar();
    wait_event(WAIT_REFRESH_ONLY);
    run_editor();
}

void exit_program() {
    // Every way out passes here: levels that differ from the file are kept
    // in a recovery copy, and one line says where once the screen is back.
    // When they could be kept nowhere the program ends with 1.
    static char report[4200];
    const bool unsaved = levels_changed();
    bool kept = !unsaved || keep_recovery_copy(report, sizeof report);
    if (!kept) {
        // The working copy may hold them still.
        static char working[4200];
        if (platform::close_working_copy(false, working, sizeof working)) {
            std::memcpy(report, working, sizeof report);
            kept = true;
        }
    } else {
        platform::close_working_copy(true, nullptr, 0);
    }
    clear_undo_history();
    for (LevelRecord*& level : level_store.levels) {
        if (level != nullptr) {
            platform::memory_release(level);
            level = nullptr;
        }
    }
    mouse_call(0);
    load_font(1);
    restore_screen(&start_screen, 0);
    if (unsaved) {
        report_kept_copy(kept, report);
    }
    platform::end_program(kept ? 0 : 1);
}

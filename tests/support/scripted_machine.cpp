/*
 * Runs the editor inside this process on a scripted keyboard and a screen held in memory. The
 * constructor installs the backend, state directory and clock before it resets the globals, and
 * the destructor takes them away again. run() turns the exceptions that stop a program into an
 * outcome, and run_program() puts a new process's start in front of it. The level store and the
 * platform's settings belong to the process, so one machine at a time can use them.
 */
#include "support/scripted_machine.h"

#include <cstring>

#include "model/level_store.h"
#include "platform/host/file_faults.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "program/program.h"
#include "model/model_state.h"

namespace test {

namespace {
// The value outlives a machine: what one test adds, the next one starts from.
std::int64_t clock_ms = 0;
std::int64_t machine_clock() { return clock_ms; }
}  // namespace

void ScriptedMachine::advance_clock(std::int64_t ms) { clock_ms += ms; }

// The leading :: below calls the global function of the same name; without it this one would call
// itself.
void reset_program_state() {
    for (LevelRecord*& level : level_store.levels) {
        platform::memory_release(level);
        level = nullptr;
    }
    level_store.load_flags.fill(0);
    ::reset_program_state();
}

// state_dir copies the path of state_, which works because the class declares state_ first.
ScriptedMachine::ScriptedMachine(Levels levels, const std::string& scratch_base)
    : levels_(levels), state_(ScratchDir::STAY, scratch_base, "s"), state_dir(state_.path()) {
    platform::set_state_directory(state_dir.c_str());
    platform::set_working_copy_clock(machine_clock);
    platform::install_backend(&backend);
    platform::close_all_files();
    platform::clear_file_faults();
    platform::set_data_directory("");
    if (levels == Levels::NONE) {
        reset_program_state();
    } else {
        for (LevelRecord*& level : level_store.levels) {
            if (level == nullptr) {
                level = static_cast<LevelRecord*>(platform::memory_allocate(sizeof(LevelRecord)));
            }
        }
        level_store.load_flags.fill(1);
        ::reset_program_state();
    }
    run_static_initialisers();
}

ScriptedMachine::~ScriptedMachine() {
    platform::close_all_files();
    platform::clear_file_faults();
    if (levels_ == Levels::NONE) {
        for (LevelRecord*& level : level_store.levels) {
            platform::memory_release(level);
            level = nullptr;
        }
    }
    platform::install_backend(nullptr);
    platform::set_state_directory("");
    platform::set_working_copy_clock(nullptr);
}

ScriptedMachine::Run ScriptedMachine::run(const std::function<void()>& routine) {
    // The routine's frames are unwound on either exception. A plain return falls through to the
    // default Run, and other exceptions pass on to the caller.
    try {
        routine();
    } catch (const platform::headless::ProgramEnded& ended) {
        return {Outcome::ENDED, ended.exit_code};
    } catch (const platform::headless::ScriptSpent&) {
        return {Outcome::SCRIPT_SPENT, 0};
    }
    return {};
}

int ScriptedMachine::run_program(const std::vector<std::string>& args) {
    reset_program_state();
    // A new process has no working copy and has read no file yet.
    platform::reset_working_copy();
    platform::forget_known_files();
    std::vector<std::string> owned = {"krontvix"};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of owned, so owned must not change from here on.
    for (std::string& a : owned) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const Run r = run([&] { editor::main(static_cast<int>(owned.size()), argv.data()); });
    // A plain return from editor::main gives -1 too, as only ENDED carries an exit code.
    return r.outcome == Outcome::ENDED ? r.exit_code : -1;
}

void ScriptedMachine::make_levels() {
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        if (level_store.levels[i] == nullptr) {
            level_store.levels[i] = static_cast<LevelRecord*>(platform::memory_allocate(sizeof(LevelRecord)));
        }
        std::memset(level_store.levels[i], 0, sizeof(LevelRecord));
        level_store.load_flags[i] = 1;
    }
}

std::uint8_t ScriptedMachine::ch(int col, int row) const {
    // A cell is two bytes, character then attribute, and a row is 160. Both counts start at 1:
    // column 3 of row 2 is at 160 + 4 = 164.
    return platform::video_memory()[(row - 1) * 160 + (col - 1) * 2];
}

std::uint8_t ScriptedMachine::attr(int col, int row) const {
    return platform::video_memory()[(row - 1) * 160 + (col - 1) * 2 + 1];
}

std::string ScriptedMachine::text(int row, int first, int last) const {
    return platform::headless::row_text(platform::video_memory(), row, first, last);
}

bool ScriptedMachine::shown(const std::string& text, std::size_t from) const {
    const auto& frames = backend.frames();
    for (std::size_t f = from; f < frames.size(); ++f) {
        for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
            if (platform::headless::row_text(frames[f].data(), row).find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace test

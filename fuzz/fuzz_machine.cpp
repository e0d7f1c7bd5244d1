#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/file_faults.h"
#include "platform/host/host.h"
#include "platform/platform.h"

namespace fuzz {

Machine* Machine::machine_for_exit = nullptr;

namespace {

// Saves flush to disk; a memory file system keeps that from ruling the speed.
std::string scratch_base() {
    if (const char* own = std::getenv("KRONTVIX_FUZZ_DIR"); own != nullptr && *own != 0) {
        return own;
    }
    if (access("/dev/shm", W_OK | X_OK) == 0) {
        return "/dev/shm";
    }
    return "";  // TMPDIR or /tmp
}

std::string current_directory() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
}

}  // namespace

Machine::Machine() : dir_(test::ScratchDir::STAY, scratch_base(), "f") { machine_for_exit = this; }

// Made once and never destroyed: at exit the host's own state may already
// be gone, so only the two directories are removed then, by path.
Machine& Machine::get() {
    static Machine* const machine = [] {
        auto* made = new Machine;
        std::atexit([] {
            std::error_code ec;
            if (machine_for_exit->scripted_) {
                std::filesystem::remove_all(machine_for_exit->scripted_->state_dir, ec);
            }
            [[maybe_unused]] const int ignored = chdir("/");
            std::filesystem::remove_all(machine_for_exit->dir_.path(), ec);
        });
        return made;
    }();
    return *machine;
}

platform::headless::HeadlessBackend& Machine::fresh() {
    scripted_.reset();
    if (chdir(dir_.path().c_str()) != 0) {
        fail(__FILE__, __LINE__, "cannot return to the scratch directory");
    }
    dir_.clear();
    // exit_program releases the level buffers; the next input has them again.
    scripted_.emplace(test::ScriptedMachine::Levels::ALLOCATED, scratch_base());
    return scripted_->backend;
}

bool Machine::run(const std::function<void()>& routine) {
    return scripted_->run(routine).outcome != test::ScriptedMachine::Outcome::SCRIPT_SPENT;
}

Session::Session() : previous_(current_directory()), machine(Machine::get()), backend(machine.fresh()) {}

Session::~Session() {
    platform::close_all_files();
    platform::clear_file_faults();
    if (chdir(previous_.c_str()) != 0) {
        std::perror("krontvix fuzz: back to the start directory");
    }
}

}  // namespace fuzz

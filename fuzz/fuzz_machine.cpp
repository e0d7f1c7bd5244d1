#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/file_faults.h"
#include "platform/host/host.h"
#include "platform/platform.h"

namespace fuzz {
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

Machine::Machine() : dir_(test::ScratchDir::STAY, scratch_base(), "f") {}

Machine& Machine::get() {
    static Machine machine;
    return machine;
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

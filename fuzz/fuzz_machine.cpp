/*
 * Runs program routines against a scripted backend, in a scratch directory that lasts for the
 * process. A Session remembers the caller's directory, takes the one Machine and has fresh()
 * install a new backend, enter and empty the scratch directory and reset the globals. The target
 * then places files with write(), scripts keys on the backend, calls run(), and inspects frames,
 * files and the level store. When the Session ends, files are closed, planned faults cleared and
 * the old directory restored.
 */
#include "fuzz_machine.h"

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "program/program.h"
#include "host/file_faults.h"
#include "host/host.h"
#include "menus/menu.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "support/program_state.h"

namespace fuzz {
namespace {

std::string scratch_path;
std::string state_path;  // recovery copies of the runs that end with changes

// A nonzero result stops the nftw walk, so the first entry that cannot be removed ends the
// cleanup.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// FTW_DEPTH visits contents before their directory, which remove() needs because it deletes only
// empty directories; FTW_PHYS keeps the walk from following symbolic links out of the tree.
void remove_scratch() {
    if (!scratch_path.empty()) {
        [[maybe_unused]] const int ignored = chdir("/");
        nftw(scratch_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    if (!state_path.empty()) {
        nftw(state_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

std::string current_directory() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
}

}  // namespace

Machine::Machine() {
    // Saves flush to disk; a memory file system keeps that from ruling the speed.
    const char* tmp = std::getenv("TMPDIR");
    // KRONTVIX_FUZZ_DIR wins when set and not empty, then a usable /dev/shm, then TMPDIR, then
    // /tmp.
    std::string base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    if (const char* own = std::getenv("KRONTVIX_FUZZ_DIR"); own != nullptr && *own != 0) {
        base = own;
    } else if (tmp != nullptr && *tmp != 0 && base != "/dev/shm") {
        base = tmp;
    }
    std::string pattern = base + "/krontvix-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, so afterwards the string is the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("krontvix fuzz: scratch directory");
        std::abort();
    }
    dir_ = pattern;
    scratch_path = pattern;
    std::string state = base + "/krontvix-fuzz-state-XXXXXX";
    if (mkdtemp(state.data()) == nullptr) {
        std::perror("krontvix fuzz: state directory");
        std::abort();
    }
    state_path = state;
    platform::set_state_directory(state.c_str());
    // Exit handlers run in reverse order of registration, and the static Machine registers its
    // destructor after this constructor returns. It is therefore gone when remove_scratch runs,
    // which is why the paths are also kept outside it.
    std::atexit(remove_scratch);
    platform::set_data_directory("");  // only the scratch directory's files count
    fresh();
}

Machine& Machine::get() {
    static Machine machine;
    return machine;
}

platform::headless::HeadlessBackend& Machine::fresh() {
    auto next = std::make_unique<platform::headless::HeadlessBackend>();  // resets the shared state
    platform::install_backend(next.get());
    // The assignment destroys the previous backend, so the new one must be installed first.
    backend_ = std::move(next);
    platform::close_all_files();
    platform::clear_file_faults();
    if (chdir(dir_.c_str()) != 0) {
        fail(__FILE__, __LINE__, "cannot return to the scratch directory");
    }
    for (const std::string& name : entries()) {
        ::remove((dir_ + "/" + name).c_str());
    }
    // exit_program releases the level buffers; the next input has them again.
    for (LevelRecord*& level : level_store.levels) {
        // A buffer that still exists is kept with its contents; a target that needs known levels
        // calls fill_store.
        if (level == nullptr) {
            level = static_cast<LevelRecord*>(platform::memory_allocate(sizeof(LevelRecord)));
        }
    }
    level_store.load_flags.fill(1);
    test::reset_logic_globals();
    run_static_initialisers();
    return *backend_;
}

// Exceptions other than these two pass through to the caller.
bool Machine::run(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const platform::headless::ProgramEnded&) {
        return true;
    } catch (const platform::headless::ScriptSpent&) {
        return false;
    }
    return true;
}

// Each row is searched separately, so text broken across two rows is not found.
bool Machine::shown(const char* text, std::size_t from) const {
    const auto& frames = backend_->frames();
    for (std::size_t f = from; f < frames.size(); ++f) {
        for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
            if (platform::headless::row_text(frames[f].data(), row).find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

void Machine::write(const std::string& host_name, const Bytes& bytes) const {
    std::ofstream out(dir_ + "/" + host_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        // A failed open also leaves the stream in a failed state, so this one test covers opening
        // and writing.
        fail(__FILE__, __LINE__, "cannot write " + host_name);
    }
}

Bytes Machine::read(const std::string& host_name, bool* exists) const {
    Bytes bytes;
    std::FILE* f = std::fopen((dir_ + "/" + host_name).c_str(), "rb");
    if (exists != nullptr) {
        *exists = f != nullptr;
    }
    if (f != nullptr) {
        std::uint8_t buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        std::fclose(f);
    }
    return bytes;
}

std::vector<std::string> Machine::entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.emplace_back(e->d_name);
            }
        }
        closedir(d);
    }
    // readdir promises no order; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Members initialise in declaration order, so the directory is recorded before fresh() changes it.
Session::Session() : previous_(current_directory()), machine(Machine::get()), backend(machine.fresh()) {}

Session::~Session() {
    platform::close_all_files();
    platform::clear_file_faults();
    if (chdir(previous_.c_str()) != 0) {
        std::perror("krontvix fuzz: back to the start directory");
    }
}

Bytes store_bytes() {
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(LEVELS_FILE_SIZE));
    for (const LevelRecord* level : level_store.levels) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(level);
        bytes.insert(bytes.end(), p, p + sizeof(LevelRecord));
    }
    return bytes;
}

// The image must cover every level and each buffer must be allocated. With 170496 bytes for 111
// levels, a record takes 1536, so index 2 starts at byte 3072.
void fill_store(const Bytes& file_image) {
    for (std::size_t i = 0; i < level_store.levels.size(); ++i) {
        std::memcpy(level_store.levels[i], file_image.data() + i * sizeof(LevelRecord), sizeof(LevelRecord));
    }
}

}  // namespace fuzz

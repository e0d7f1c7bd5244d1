#include "support/harness.h"
#include "support/program_state.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "program/program.h"
#include "menus/menu.h"
#include "host/file_faults.h"
#include "host/host.h"
#include "platform/platform.h"
#include "screen/input.h"

namespace test {

ScratchDir::ScratchDir() {
    char cwd[4096];
    previous_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    char pattern[] = "/tmp/ktXXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::abort();
    }
    path_ = made;
    if (chdir(path_.c_str()) != 0) {
        std::abort();
    }
}

ScratchDir::~ScratchDir() {
    if (chdir(previous_.c_str()) != 0) {
        std::perror("chdir");
    }
    remove_tree(path_);
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        std::filesystem::remove(path, ec);
        return;
    }
    chmod(path.c_str(), 0700);
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
        if (std::filesystem::is_directory(e.symlink_status(ec))) {
            remove_tree(e.path().string());
        }
    }
    std::filesystem::remove_all(path, ec);
}

void ScratchDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ScratchDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool ScratchDir::exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.emplace_back(e->d_name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Machine::Machine() {
    char pattern[] = "/tmp/krontvix-state-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::abort();
    }
    state_dir = made;
    platform::set_state_directory(state_dir.c_str());
    platform::install_backend(&backend);
    platform::clear_file_faults();
    platform::set_data_directory("");  // only the scratch directory's files count
    reset_program_state();
    run_static_initialisers();  // the fixed records exist before any code runs
}

Machine::~Machine() {
    platform::close_all_files();
    platform::clear_file_faults();
    for (LevelRecord*& level : level_store.levels) {
        platform::memory_release(level);
        level = nullptr;
    }
    platform::install_backend(nullptr);
    platform::set_state_directory("");
    std::error_code ec;
    std::filesystem::remove_all(state_dir, ec);
}

std::uint8_t Machine::ch(int col, int row) const {
    return platform::video_memory()[(row - 1) * 160 + (col - 1) * 2];
}

std::uint8_t Machine::attr(int col, int row) const {
    return platform::video_memory()[(row - 1) * 160 + (col - 1) * 2 + 1];
}

std::string Machine::text(int row, int first, int last) const {
    return platform::headless::row_text(platform::video_memory(), row, first, last);
}

void Machine::make_levels() {
    for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
        if (level_store.levels[i] == nullptr) {
            level_store.levels[i] = static_cast<LevelRecord*>(platform::memory_allocate(sizeof(LevelRecord)));
        }
        std::memset(level_store.levels[i], 0, sizeof(LevelRecord));
        level_store.load_flags[i] = 1;
    }
}

void reset_program_state() {
    // What a new process starts with: no level buffers yet.
    for (LevelRecord*& level : level_store.levels) {
        platform::memory_release(level);
        level = nullptr;
    }
    level_store.load_flags.fill(0);
    reset_logic_globals();
}

int Machine::run_program(const std::vector<std::string>& args) {
    reset_program_state();
    std::vector<std::string> owned = {"krontvix"};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    try {
        editor::main(static_cast<int>(owned.size()), argv.data());
    } catch (const platform::headless::ProgramEnded& ended) {
        return ended.exit_code;
    } catch (const platform::headless::ScriptSpent&) {
        return -1;
    }
}

EditorMachine::EditorMachine() {
    dir.write("KRONTVIX.FNT", std::vector<std::uint8_t>(4096, 0));
    dir.write("LEVELS.DAT", std::vector<std::uint8_t>(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0));
}

std::uint8_t EditorMachine::tile(int level, int x, int y) const {
    return level_store.levels[static_cast<std::size_t>(level)]->tiles[y * LEVEL_WIDTH + x];
}

void EditorMachine::run_then_quit(const std::function<void()>& check) {
    backend.then(check).key(27, 0x01);
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(backend.script_done());
}

std::vector<std::uint8_t> store_bytes() {
    std::vector<std::uint8_t> bytes;
    for (const LevelRecord* level : level_store.levels) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(level);
        bytes.insert(bytes.end(), p, p + sizeof(LevelRecord));
    }
    return bytes;
}

std::vector<std::uint8_t> sample_levels_file() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(LEVELS_FILE_SIZE), 0);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        auto* level = reinterpret_cast<LevelRecord*>(bytes.data() + i * 1536);
        for (int y = 1; y < LEVEL_HEIGHT - 1; ++y) {
            for (int x = 1; x < LEVEL_WIDTH - 1; ++x) {
                level->tiles[y * LEVEL_WIDTH + x] = static_cast<std::uint8_t>(i % 40);
            }
        }
        std::snprintf(level->name, sizeof level->name, "LEVEL %d", i);
        level->infotrons_needed = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

}  // namespace test

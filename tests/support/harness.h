// Shared fixtures for the logic tests: a headless machine, a scratch
// directory, level buffers and whole runs from the program's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"

namespace test {

using platform::headless::HeadlessBackend;

// A fresh scratch directory, made current for the life of the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Names in the directory, host spelling, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
    std::string previous_;
};

// Removes a directory tree that tests may have left unreadable or
// read-only: every directory is made the owner's to search and change first.
void remove_tree(const std::string& path);

// Puts the logic's globals back as a new process has them.
void reset_program_state();

// A headless machine installed as the platform, with the logic's globals
// back at their start values.
class Machine : public ::testing::Test {
protected:
    Machine();
    ~Machine() override;

    HeadlessBackend backend;
    // The user's state directory of this machine's runs, empty at the start.
    std::string state_dir;

    std::uint8_t ch(int col, int row) const;
    std::uint8_t attr(int col, int row) const;
    std::string text(int row, int first = 1, int last = 80) const;
    // Allocates the 111 level buffers, zeroed, all load flags 1.
    void make_levels();
    // Runs the program from its entry until it ends (its exit code) or the
    // script is spent (-1).
    int run_program(const std::vector<std::string>& args = {});
};

// The editor run from the program's entry in a scratch directory holding a
// font and LEVELS.DAT of 111 empty levels.
class EditorMachine : public Machine {
protected:
    EditorMachine();

    ScratchDir dir;

    std::uint8_t tile(int level, int x, int y) const;
    // Runs the program on the script so far, then check() inside the
    // running editor, then Escape; the program must end with 0 and use the
    // whole script.
    void run_then_quit(const std::function<void()>& check);
};

// Every level of the store, as a levels file would hold it.
std::vector<std::uint8_t> store_bytes();

// A levels file image: 111 levels, level i filled with tile (i % 40) inside,
// its name "LEVEL i".
std::vector<std::uint8_t> sample_levels_file();

}  // namespace test

// GoogleTest fixtures over the test support library: the scripted headless
// machine, and the editor run from its entry in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/samples.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace test {

// A headless machine installed as the platform, with the logic's globals
// back at their start values.
class Machine : public ::testing::Test, public ScriptedMachine {};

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

}  // namespace test

// The machine every fuzz target runs on: the test support library's
// scripted machine (the headless backend, the real logic and the real host
// file layer) in a scratch directory of its own.  Each input gets a fresh
// machine (empty script, blank screen) with the logic's globals as a new
// process has them; the level buffers are allocated once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/headless/headless.h"
#include "support/samples.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace fuzz {

class Machine {
public:
    // Made on the first call, with a scratch directory of its own.
    static Machine& get();

    // Starts an input: a new machine, no faults planned, no files in the
    // scratch directory (which becomes current), the 111 level buffers
    // allocated and the logic's other globals as at start.
    platform::headless::HeadlessBackend& fresh();

    // Runs a logic routine; false when it waited for input after the script
    // was spent.  The end of the program counts as a return.
    bool run(const std::function<void()>& routine);

    const std::string& dir() const { return dir_.path(); }
    void write(const std::string& host_name, const Bytes& bytes) const { dir_.write(host_name, bytes); }
    // Empty, and `exists` false, when there is no such file.
    Bytes read(const std::string& host_name, bool* exists = nullptr) const { return dir_.read(host_name, exists); }
    // Host names in the scratch directory, sorted.
    std::vector<std::string> entries() const { return dir_.entries(); }
    // True when a frame presented from frame `from` on showed the text (an
    // error box or a question).
    bool shown(const char* text, std::size_t from = 0) const { return scripted_->shown(text, from); }
    std::size_t frame_count() const { return scripted_->backend.frames().size(); }

private:
    Machine();
    static Machine* machine_for_exit;
    test::ScratchDir dir_;
    std::optional<test::ScriptedMachine> scripted_;
};

// One input's run: a fresh machine, with the scratch directory current
// until the session ends (libFuzzer's own paths stay relative to its start).
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::string previous_;  // first, so that it is taken before anything changes directory

public:
    Machine& machine;
    platform::headless::HeadlessBackend& backend;
};

// The store as the levels file would hold it, and back.
using test::fill_store;
using test::store_bytes;

}  // namespace fuzz

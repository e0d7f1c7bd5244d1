// The machine every fuzz target runs on: the headless backend, the real
// logic and the real host file layer, in a scratch directory of its own.
// Each input gets a fresh backend (empty script, blank screen) and the
// logic's globals as a new process has them; the level buffers are
// allocated once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/headless/headless.h"

namespace fuzz {

class Machine {
public:
    // Made on the first call, with a scratch directory of its own.
    static Machine& get();

    // Starts an input: a new backend, no faults planned, no files in the
    // scratch directory (which becomes current), the 111 level buffers
    // allocated and the logic's other globals as at start.
    platform::headless::HeadlessBackend& fresh();

    // Runs a logic routine; false when it waited for input after the script
    // was spent.  The end of the program counts as a return.
    bool run(const std::function<void()>& routine);

    const std::string& dir() const { return dir_; }
    void write(const std::string& host_name, const Bytes& bytes) const;
    // Empty, and `exists` false, when there is no such file.
    Bytes read(const std::string& host_name, bool* exists = nullptr) const;
    // Host names in the scratch directory, sorted.
    std::vector<std::string> entries() const;
    // True when a frame presented from frame `from` on showed the text (an
    // error box or a question).
    bool shown(const char* text, std::size_t from = 0) const;
    std::size_t frame_count() const { return backend_->frames().size(); }

private:
    Machine();
    std::string dir_;
    std::unique_ptr<platform::headless::HeadlessBackend> backend_;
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

// The store as the levels file would hold it.
Bytes store_bytes();
void fill_store(const Bytes& file_image);

}  // namespace fuzz

// What every fuzz target uses: a check that stops the run, and a reader of
// the input's bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Stops the run with a message; libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The message is built only when the check fails.
#define FUZZ_CHECK(condition, what)                   \
    do {                                              \
        if (!(condition)) {                           \
            ::fuzz::fail(__FILE__, __LINE__, (what)); \
        }                                             \
    } while (false)

// Reads the fuzz input front to back; past the end every read gives 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool empty() const { return at_ >= size_; }
    // The bytes not read yet.
    Bytes rest() const { return Bytes(data_ + std::min(at_, size_), data_ + size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace fuzz

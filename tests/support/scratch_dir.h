// A scratch directory of its own, for a test, a fuzz target or a benchmark:
// made fresh, current while the object lives when asked, and removed with
// everything in it at the end, after the modes a test took away are given
// back (a directory without write or search permission cannot be emptied).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

class ScratchDir {
public:
    enum Enter : bool { STAY = false, ENTER = true };

    // k<tag>XXXXXX under `base` (TMPDIR or /tmp when empty): a short path,
    // so that the host's DOS paths into it stay within their 64 characters.
    // With ENTER it is the current directory until the object goes.
    explicit ScratchDir(Enter enter = ENTER, const std::string& base = "", const std::string& tag = "t");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The real path, no symbolic link in it.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const Bytes& bytes) const;
    // Empty, and `exists` false, when there is no such file.
    Bytes read(const std::string& name, bool* exists = nullptr) const;
    bool exists(const std::string& name) const;
    // Names in the directory, or in its subdirectory `sub`, host spelling,
    // sorted.
    std::vector<std::string> entries(const std::string& sub = "") const;
    // Removes everything in the directory.
    void clear() const;

private:
    std::string path_;
    std::string previous_;  // the directory to go back to; empty with STAY
};

}  // namespace test

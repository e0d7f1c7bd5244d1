/*
 * Makes a uniquely named directory, steps into it when asked, and reads, writes and lists files
 * below it by name. The destructor undoes this in reverse: it leaves the directory, gives the
 * modes back and then deletes the tree. Failing to make, enter or write aborts the process, while
 * errors during removal are dropped.
 */
#include "support/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test {
namespace {

[[noreturn]] void fail(const char* what, const std::string& path) {
    std::perror((std::string("scratch directory: ") + what + " " + path).c_str());
    std::abort();
}

// Gives every directory below `path` its owner's permissions back, so that
// it can be emptied.
void restore_modes(const std::string& path) {
    std::error_code ec;
    ::chmod(path.c_str(), 0700);
    // The iterator goes down into a directory only when it is incremented, so the chmod in the
    // loop body comes before the directory is opened.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because chmod follows them and would change a directory outside the
        // tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
}

}  // namespace

ScratchDir::ScratchDir(Enter enter, const std::string& base, const std::string& tag) {
    std::string parent = base;
    if (parent.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    }
    std::string pattern = parent + "/k" + tag + "XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("cannot make", pattern);
    }
    char real[PATH_MAX];
    path_ = realpath(pattern.c_str(), real) != nullptr ? real : pattern;
    if (enter == ENTER) {
        char cwd[PATH_MAX];
        previous_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
        if (chdir(path_.c_str()) != 0) {
            fail("cannot enter", path_);
        }
    }
}

ScratchDir::~ScratchDir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        std::perror("scratch directory: back to the previous directory");
    }
    restore_modes(path_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        fail("cannot write", file(name));
    }
}

Bytes ScratchDir::read(const std::string& name, bool* exists) const {
    std::ifstream in(file(name), std::ios::binary);
    if (exists != nullptr) {
        *exists = static_cast<bool>(in);
    }
    // A stream that did not open is at its end at once, which gives the empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool ScratchDir::exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }

std::vector<std::string> ScratchDir::entries(const std::string& sub) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? path_ : file(sub), ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ScratchDir::clear() const {
    restore_modes(path_);
    std::error_code ec;
    // entries() has gathered the names before the first removal, so nothing is deleted under a
    // running directory iterator.
    for (const std::string& name : entries()) {
        std::filesystem::remove_all(file(name), ec);
    }
}

}  // namespace test

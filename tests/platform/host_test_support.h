// A fresh temporary directory per test, made current for the test's run, with
// small helpers to lay out files and look at them afterwards.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/file_faults.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "support/scratch_dir.h"

namespace host_test {

class HostTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace(test::ScratchDir::ENTER, "", "h");
        base_ = scratch_->path();
        old_umask_ = umask(022);
        platform::clear_file_faults();
        platform::reset_host_state();
    }

    void TearDown() override {
        platform::close_all_files();
        platform::clear_file_faults();
        umask(old_umask_);
        scratch_.reset();  // back to the previous directory; modes given back, all removed
    }

    // The base directory as a DOS path from the root, in upper case.
    std::string dos_base() const {
        std::string out;
        for (char c : base_) {
            out += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return out;
    }

    static void put(const std::string& path, const std::string& content, mode_t mode = 0644) {
        std::ofstream(path, std::ios::binary) << content;
        ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    }
    static void make_dir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

    static std::optional<std::string> get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static struct stat info(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st;
    }

    // All entries but "." and "..", sorted, as the host spells them.
    static std::vector<std::string> entries(const std::string& dir = ".") {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") {
                    out.push_back(n);
                }
            }
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The entries a save makes beside its file (temporaries, safety
    // copies) and anything named like them in the current directory:
    // .krontvix-*, sorted.
    static std::vector<std::string> save_files() {
        std::vector<std::string> out;
        for (const std::string& e : entries()) {
            if (e.rfind(".krontvix-", 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }

    // Reads all of a platform handle from its position.
    static std::string read_all(std::int16_t handle) {
        std::string out;
        char buffer[64];
        std::int32_t n = 0;
        while ((n = platform::file_read(handle, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // What a DOS name opens for reading, or nullopt when the open fails.
    static std::optional<std::string> open_and_read(const std::string& name) {
        const std::int16_t h = platform::file_open(name.c_str(), platform::OPEN_READ);
        if (h < 0) {
            return std::nullopt;
        }
        std::string content = read_all(h);
        platform::file_close(h);
        return content;
    }

    std::string base_;

private:
    std::optional<test::ScratchDir> scratch_;
    mode_t old_umask_ = 022;
};

}  // namespace host_test

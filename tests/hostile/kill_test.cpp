// The editor killed with SIGKILL in the middle of saves, many times, at
// random moments: the levels file is always exactly the old or the new
// content, never a mix, and the temporaries of killed saves do not pile
// up (the next save that succeeds removes them).

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "save_contents.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const VICTIM = KRONTVIX_SAVE_VICTIM;

class KillDuringSave : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kkXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    Bytes read_levels() const {
        std::ifstream in(file("LEVELS.DAT"), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // The save's temporaries in the directory, by name.
    std::set<std::string> temporaries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".krontvix-", 0) == 0) {
                names.insert(name);
            }
        }
        return names;
    }

    // Starts the victim in the scratch directory; its standard output
    // comes back through `out`.
    pid_t start(int& out, const char* mode = nullptr) const {
        int fds[2];
        if (pipe(fds) != 0) {
            return -1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            if (chdir(dir_.c_str()) != 0) {
                _exit(126);
            }
            execl(VICTIM, VICTIM, mode, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        return pid;
    }

    // Reads what the victim has written so far, waiting at most timeout_ms
    // for the first byte.
    static std::string take(int fd, int timeout_ms) {
        std::string got;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, got.empty() ? timeout_ms : 0) > 0) {
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    std::string dir_;
};

TEST_F(KillDuringSave, TheFileIsAlwaysTheOldOrTheNewOne) {
    const Bytes old_content = save_contents::version(0);
    const Bytes new_content = save_contents::version(1);
    std::ofstream(file("LEVELS.DAT"), std::ios::binary)
        .write(reinterpret_cast<const char*>(old_content.data()), static_cast<std::streamsize>(old_content.size()));

    // How long one save takes here, so that the kills fall anywhere in it.
    int out = -1;
    pid_t pid = start(out);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(take(out, 5000).substr(0, 1), "r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const std::string warm_up = take(out, 0);
    close(out);
    const long saves = static_cast<long>(std::count(warm_up.begin(), warm_up.end(), 's'));
    ASSERT_GT(saves, 0) << "the victim saved nothing in 300 ms";
    const long save_us = std::max(50L, 300000 / saves);
    RecordProperty("save_microseconds", static_cast<int>(save_us));

    std::mt19937 random(20261223);
    std::uniform_int_distribution<long> delay_us(0, 3 * save_us);
    int killed_mid_save = 0;     // kills that left a temporary behind
    int rounds_without_save = 0;  // rounds since one whose victim finished a save
    int most_temporaries = 0;
    constexpr int ROUNDS = 200;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::set<std::string> before = temporaries();
        pid = start(out);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(take(out, 5000).substr(0, 1), "r") << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string progress = take(out, 0);
        close(out);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the victim ended by itself, status " << status;

        const Bytes now = read_levels();
        ASSERT_TRUE(now == old_content || now == new_content)
            << "round " << round << ": the levels file is a mix (" << now.size() << " bytes)";
        const std::set<std::string> after = temporaries();
        const int left = static_cast<int>(after.size());
        most_temporaries = std::max(most_temporaries, left);
        for (const std::string& name : after) {
            killed_mid_save += before.count(name) == 0 ? 1 : 0;
        }
        rounds_without_save = progress.find('s') != std::string::npos ? 0 : rounds_without_save + 1;
        // One temporary of the killed save, and those of earlier kills
        // only while no save has succeeded since.
        EXPECT_LE(left, 1 + rounds_without_save) << "round " << round << ": temporaries pile up";
    }
    RecordProperty("kills_in_the_middle_of_a_save", killed_mid_save);
    RecordProperty("most_temporaries_at_once", most_temporaries);
    EXPECT_GT(killed_mid_save, 0) << "no kill fell inside a save";

    // One save that runs to its end leaves the file and nothing else.
    pid = start(out, "once");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_levels(), old_content);
    EXPECT_TRUE(temporaries().empty()) << "temporaries of killed saves are still there";
}

}  // namespace

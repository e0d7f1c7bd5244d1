// The editor killed with SIGKILL in the middle of saves, many times, at
// random moments: the levels file is always exactly the old or the new
// content, never a mix, and the temporaries of killed saves do not pile
// up (the next save that succeeds removes them).  Also for a file with a
// second name, which is saved in place behind a safety copy: there the file
// as the next open finds it (which puts the old bytes back after a kill in
// the middle) is the old or the new one, and the second name sees the same.

#include <dirent.h>
#include <sys/stat.h>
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

#include "platform/platform.h"
#include "save_contents.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const VICTIM = KRONTVIX_SAVE_VICTIM;

// The levels file as the program's next open finds it.
Bytes open_levels() {
    const std::int16_t h = platform::file_open("LEVELS.DAT", platform::OPEN_READ);
    if (h < 0) {
        return {};
    }
    Bytes out(static_cast<std::size_t>(LEVELS_FILE_SIZE) + 1);
    std::size_t got = 0;
    for (std::int32_t n = 1; n > 0 && got < out.size(); got += static_cast<std::size_t>(n)) {
        n = platform::file_read(h, out.data() + got, static_cast<std::uint16_t>(std::min<std::size_t>(out.size() - got, 60000)));
        if (n < 0) {
            break;
        }
    }
    platform::file_close(h);
    out.resize(got);
    return out;
}

struct Variant {
    const char* name;
    bool second_name;  // a hard link: the save goes in place
};

class KillDuringSave : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kkXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        std::filesystem::remove_all(dir_);
    }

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
    std::string previous_;
};

TEST_P(KillDuringSave, TheFileIsAlwaysTheOldOrTheNewOne) {
    const bool in_place = GetParam().second_name;
    const Bytes old_content = save_contents::version(0);
    const Bytes new_content = save_contents::version(1);
    std::ofstream(file("LEVELS.DAT"), std::ios::binary)
        .write(reinterpret_cast<const char*>(old_content.data()), static_cast<std::streamsize>(old_content.size()));
    if (in_place) {
        ASSERT_EQ(link(file("LEVELS.DAT").c_str(), file("SECOND.DAT").c_str()), 0);
    }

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
    int repaired = 0;  // kills in the middle of an overwrite in place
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

        bool safety_copy_left = false;
        for (const std::string& name : temporaries()) {
            safety_copy_left |= name.rfind(".krontvix-keep-", 0) == 0;
        }
        repaired += safety_copy_left ? 1 : 0;
        const Bytes now = in_place ? open_levels() : read_levels();
        ASSERT_TRUE(now == old_content || now == new_content)
            << "round " << round << ": the levels file is a mix (" << now.size() << " bytes)";
        if (in_place) {
            ASSERT_EQ(read_levels(), now) << "round " << round << ": the open did not repair the file";
            std::ifstream second(file("SECOND.DAT"), std::ios::binary);
            ASSERT_TRUE(Bytes(std::istreambuf_iterator<char>(second), {}) == now) << "round " << round;
        }
        const std::set<std::string> after = temporaries();
        const int left = static_cast<int>(after.size());
        most_temporaries = std::max(most_temporaries, left);
        for (const std::string& name : after) {
            killed_mid_save += before.count(name) == 0 ? 1 : 0;
        }
        rounds_without_save = progress.find('s') != std::string::npos ? 0 : rounds_without_save + 1;
        // One temporary of the killed save (two in place: the new content
        // and the safety copy being written), and those of earlier kills
        // only while no save has succeeded since.
        const int per_kill = in_place ? 2 : 1;
        EXPECT_LE(left, per_kill * (1 + rounds_without_save)) << "round " << round << ": temporaries pile up";
    }
    RecordProperty("kills_in_the_middle_of_a_save", killed_mid_save);
    RecordProperty("most_temporaries_at_once", most_temporaries);
    RecordProperty("kills_in_the_middle_of_an_overwrite_in_place", repaired);
    EXPECT_GT(killed_mid_save, 0) << "no kill fell inside a save";
    if (in_place) {
        EXPECT_GT(repaired, 0) << "no kill fell inside an overwrite in place";
    }

    // One save that runs to its end leaves the file and nothing else.
    pid = start(out, "once");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_levels(), old_content);
    EXPECT_TRUE(temporaries().empty()) << "temporaries of killed saves are still there";
    if (in_place) {
        struct stat st {};
        ASSERT_EQ(stat(file("LEVELS.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u) << "the second name was split off";
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, KillDuringSave,
                         ::testing::Values(Variant{"Replaced", false}, Variant{"InPlace", true}),
                         [](const ::testing::TestParamInfo<Variant>& variant) { return std::string(variant.param.name); });

}  // namespace

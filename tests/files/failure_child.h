// Runs part of a test in a forked child that is set up in a way the test
// process must not be: as the unprivileged user nobody (root ignores
// permission bits, so read-only files and directories only refuse a
// writer who is not root), or with mounts of its own.  The child's
// gtest failures are printed as they happen; the parent fails the test if
// the child had any, and skips it when the child could not be set up.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace failure_child {

constexpr int CANNOT_SET_UP = 100;

enum class Setup {
    NOBODY,       // become uid and gid 65534 (when root)
    OWN_MOUNTS,   // a mount namespace of its own, so mounts end with the child
};

inline bool set_up(Setup setup) {
    switch (setup) {
    case Setup::NOBODY:
        return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0 && geteuid() == 65534);
    case Setup::OWN_MOUNTS:
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    return false;
}

// Runs body in a child set up as asked.  `directory` (the test's scratch
// directory) is opened up to everyone first, so that nobody can work in it.
inline void run(Setup setup, const std::string& directory, const std::function<void()>& body) {
    if (setup == Setup::NOBODY) {
        ASSERT_EQ(chmod(directory.c_str(), 0777), 0);
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!set_up(setup)) {
            std::fflush(nullptr);
            _exit(CANNOT_SET_UP);
        }
        umask(022);
        try {
            body();
        } catch (...) {
            ADD_FAILURE() << "the child's part ended in an exception";
        }
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == CANNOT_SET_UP) {
        GTEST_SKIP() << (setup == Setup::NOBODY ? "cannot become the user nobody"
                                                : "needs root and a mount namespace of its own (unshare), "
                                                  "not given here");
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (printed above)";
}

}  // namespace failure_child

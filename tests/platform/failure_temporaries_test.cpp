// Temporaries that a program killed in the middle of a save leaves behind
// are removed by the next save that succeeds in their directory; those of
// saves still under way (locked by their handles, in this process or
// another) and anything that only looks like one stay.

#include <sys/file.h>

#include <string>
#include <vector>

#include "host_test_support.h"

namespace {

using host_test::HostTempDir;
using namespace platform;

class FailureTemporaries : public HostTempDir {
protected:
    void save(const char* name, const std::string& content) {
        const std::int16_t h = file_create(name, ATTR_ARCHIVE);
        ASSERT_GE(h, 0) << name;
        ASSERT_EQ(file_write(h, content.data(), static_cast<std::uint16_t>(content.size())),
                  static_cast<std::int32_t>(content.size()));
        ASSERT_TRUE(file_close(h)) << name;
    }
};

TEST_F(FailureTemporaries, AGoodSaveRemovesOnlyTheStaleOnes) {
    put(".krontvix-AAAAAA", "left by a killed save");
    put(".krontvix-BBBBBB", "left by another");
    // Look-alikes that are not the save's temporaries.
    put(".krontvix-CC", "too short");
    put("krontvix-DDDDDD", "no dot");
    make_dir(".krontvix-EEEEEE");
    ASSERT_EQ(symlink("krontvix-DDDDDD", ".krontvix-FFFFFF"), 0);

    // A save under way in this process, and one in another process.
    put("live.dat", "old");
    const std::vector<std::string> stale = save_files();
    const std::int16_t live = file_open("LIVE.DAT", OPEN_WRITE);
    ASSERT_GE(live, 0);
    ASSERT_EQ(file_write(live, "new", 3), 3);
    std::vector<std::string> live_temporary;
    for (const std::string& name : save_files()) {
        if (std::find(stale.begin(), stale.end(), name) == stale.end()) {
            live_temporary.push_back(name);
        }
    }
    // Its writes wait in memory: its temporary is made in the close.
    ASSERT_TRUE(live_temporary.empty());
    put(".krontvix-GGGGGG", "locked by another program");
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        const int fd = open(".krontvix-GGGGGG", O_RDWR);
        char byte = 0;
        const bool ok = fd >= 0 && flock(fd, LOCK_EX) == 0 && write(ready[1], "r", 1) == 1 &&
                        read(done[0], &byte, 1) >= 0;
        _exit(ok ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    save("OTHER.DAT", "saved");
    std::vector<std::string> expected = {".krontvix-CC", ".krontvix-EEEEEE", ".krontvix-FFFFFF",
                                         ".krontvix-GGGGGG"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(save_files(), expected);
    EXPECT_EQ(get("krontvix-DDDDDD"), "no dot");

    // Both saves under way still end well.
    EXPECT_TRUE(file_close(live));
    EXPECT_EQ(get("live.dat"), "new");
    ASSERT_EQ(write(done[1], "d", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(get(".krontvix-GGGGGG"), "locked by another program");

    // Unlocked now, it goes with the next good save.
    save("OTHER.DAT", "again");
    EXPECT_EQ(save_files(), (std::vector<std::string>{".krontvix-CC", ".krontvix-EEEEEE", ".krontvix-FFFFFF"}));
}

}  // namespace

// What a save keeps of the file it replaces: owner and group, other names
// (hard links), extended attributes and ACLs, the read-only attribute and a
// write-only mode; that its temporary exists only while it writes; and that
// a save in place behind a safety copy leaves the old or the new file.

#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/xattr.h>

#include <array>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_test_support.h"
#include "platform/host/host.h"

namespace {

using host_test::HostTempDir;
using namespace platform;

// Users and a group that no one else has, for the tests as several users.
constexpr uid_t OWNER = 47001;
constexpr uid_t SAVER = 47002;
constexpr gid_t SHARED_GROUP = 47000;
constexpr gid_t SAVER_GROUP = 47003;

constexpr int CANNOT_SWITCH = 100;

class HostSaves : public HostTempDir {
protected:
    // Runs `body` in a child (so that its limits and signal dispositions
    // stay there); its exit status, 200 when it ended by a signal.
    static int in_child(const std::function<int()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            _exit(body());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    }

    // Runs `body` in a child that has become `uid` (with `gid` and the extra
    // groups); CANNOT_SWITCH when the switch failed (only root may switch).
    static int as_user(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<int()>& body) {
        return in_child([&] {
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
                geteuid() != uid) {
                return CANNOT_SWITCH;
            }
            return body();
        });
    }

    // The name of a save in place's safety copy of a file: by its inode and
    // birth time.
    static std::string safety_copy_of(const char* path) {
        struct statx sx {};
        if (statx(AT_FDCWD, path, 0, STATX_INO | STATX_BTIME, &sx) != 0) {
            return "";
        }
        const bool born = (sx.stx_mask & STATX_BTIME) != 0;
        char name[96];
        std::snprintf(name, sizeof name, ".krontvix-keep-%llx-%llx.%x", static_cast<unsigned long long>(sx.stx_ino),
                      born ? static_cast<unsigned long long>(sx.stx_btime.tv_sec) : 0ULL,
                      born ? sx.stx_btime.tv_nsec : 0U);
        return name;
    }

    // Writes the whole of `content` through a handle that opens `name`
    // for writing and cuts it there, as the levels save does.
    static bool save(const char* name, const std::string& content) {
        const std::int16_t h = file_open(name, OPEN_WRITE);
        return h >= 0 && file_seek(h, 0, SEEK_FROM_START) == 0 &&
               file_write(h, content.data(), static_cast<std::uint16_t>(content.size())) ==
                   static_cast<std::int32_t>(content.size()) &&
               file_write(h, nullptr, 0) == 0 && file_close(h);
    }
};

TEST_F(HostSaves, TheTemporaryExistsOnlyInTheClose) {
    put("levels.dat", "old");
    std::int16_t h = file_open("LEVELS.DAT", OPEN_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(save_files().empty()) << "nothing made before writing starts (the question may be up)";
    ASSERT_EQ(file_write(h, "new", 3), 3);
    EXPECT_TRUE(save_files().empty()) << "the writes wait in memory for the close";
    // The end of the program (or a signal) in the middle of the close
    // removes the temporary; the save then fails.
    remove_temporary_files();
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("levels.dat"), "new");

    h = file_create("NEW.DAT", ATTR_ARCHIVE);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(save_files().empty());
    remove_temporary_files();  // nothing to remove: harmless
    ASSERT_TRUE(file_close(h));
    EXPECT_EQ(get("NEW.DAT"), "");
    EXPECT_TRUE(save_files().empty());
}

// A save by a name read this run writes the file the name led to then: a
// link that has taken the name's place since, or now leads elsewhere, is
// not followed.  A link that still leads to the file read is, as ever.
TEST_F(HostSaves, ALinkPutInTheNamesPlaceSinceItWasReadIsNotFollowed) {
    struct Row {
        const char* what;
        std::function<void()> before_read;
        std::function<void()> after_read;
        std::vector<std::pair<std::string, std::string>> after_save;  // host file, content
    };
    const std::vector<Row> rows = {
        {"the file replaced by a link to another",
         [] { put("levels.dat", "old"); },
         [] {
             ASSERT_EQ(symlink("other.txt", "new link"), 0);
             ASSERT_EQ(rename("new link", "levels.dat"), 0);
         },
         {{"levels.dat", "new"}, {"other.txt", "other"}}},
        {"a link turned to another file",
         [] {
             put("real.dat", "old");
             ASSERT_EQ(symlink("real.dat", "levels.dat"), 0);
         },
         [] {
             ASSERT_EQ(unlink("levels.dat"), 0);
             ASSERT_EQ(symlink("other.txt", "levels.dat"), 0);
         },
         {{"real.dat", "new"}, {"other.txt", "other"}}},
        {"a link left as it was",
         [] {
             put("real.dat", "old");
             ASSERT_EQ(symlink("real.dat", "levels.dat"), 0);
         },
         [] {}, {{"real.dat", "new"}, {"other.txt", "other"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reset_host_state();
        for (const std::string& name : entries()) {
            ASSERT_EQ(unlink(name.c_str()), 0);
        }
        put("other.txt", "other");
        row.before_read();
        ASSERT_EQ(open_and_read("LEVELS.DAT"), "old");
        row.after_read();
        ASSERT_TRUE(save("LEVELS.DAT", "new"));
        for (const auto& [name, content] : row.after_save) {
            EXPECT_EQ(get(name), content) << name;
        }
    }
}

// DOS's read-only attribute is a file without write bits: root cannot save
// over it either, and listings show the attribute.
TEST_F(HostSaves, NoWriteBitIsReadOnlyForEveryone) {
    put("ro.dat", "old", 0444);
    EXPECT_EQ(file_open("RO.DAT", OPEN_WRITE), -1);
    EXPECT_EQ(file_create("RO.DAT", ATTR_ARCHIVE), -1);
    FindData found;
    ASSERT_TRUE(find_first("RO.DAT", 0, found));
    EXPECT_NE(found.attribute & ATTR_READ_ONLY, 0);
    EXPECT_FALSE(find_next(found));
    EXPECT_EQ(get("ro.dat"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"ro.dat"});
}

// A file its user can write but not read: opening it for writing works (so
// the save asks before replacing it), a save that rewrites it whole keeps
// the mode, and one that would need its old bytes fails and leaves it.
TEST_F(HostSaves, AWriteOnlyFileIsAskedAboutAndKeepsItsMode) {
    // Root ignores permission bits: as root the check runs as nobody, as
    // anyone else as that user.
    ASSERT_EQ(chmod(base_.c_str(), 0777), 0);
    const auto check = [] {
        umask(022);
        std::ofstream("wo.dat") << "0123456789";
        if (chmod("wo.dat", 0200) != 0) {
            return 1;
        }
        if (file_open("WO.DAT", OPEN_READ) != -1) {
            return 2;
        }
        std::int16_t h = file_open("WO.DAT", OPEN_WRITE);
        if (h < 0 || file_write(h, "ab", 2) != 2 || file_close(h)) {
            return 3;  // the bytes after "ab" cannot be read: the save must fail
        }
        if (!save("WO.DAT", "whole")) {
            return 4;
        }
        struct stat st {};
        if (stat("wo.dat", &st) != 0 || (st.st_mode & 07777) != 0200) {
            return 5;
        }
        return 0;
    };
    const int status = geteuid() == 0 ? as_user(65534, 65534, {}, check) : in_child(check);
    if (status == CANNOT_SWITCH) {
        GTEST_SKIP() << "cannot become an unprivileged user";
    }
    ASSERT_EQ(status, 0) << "failed check";
    ASSERT_EQ(chmod((base_ + "/wo.dat").c_str(), 0600), 0);  // to be read back by its owner
    EXPECT_EQ(get("wo.dat"), "whole");
    EXPECT_TRUE(save_files().empty());
}

TEST_F(HostSaves, OtherNamesOfTheFileSeeTheNewContent) {
    make_dir("other");
    put("levels.dat", "old content", 0640);
    ASSERT_EQ(link("levels.dat", "other/backup name.dat"), 0);
    const ino_t inode = info("levels.dat").st_ino;
    ASSERT_TRUE(save("LEVELS.DAT", "new"));
    EXPECT_EQ(get("levels.dat"), "new");
    EXPECT_EQ(get("other/backup name.dat"), "new");
    EXPECT_EQ(info("levels.dat").st_ino, inode);
    EXPECT_EQ(info("levels.dat").st_nlink, 2u);
    EXPECT_EQ(info("levels.dat").st_mode & 07777, 0640u);
    EXPECT_TRUE(save_files().empty());
}

// Saved by a user who may write the file through its group but does not
// own it: the file stays its owner's, in its group, readable by its owner.
TEST_F(HostSaves, AnotherUsersSaveKeepsOwnerAndGroup) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to set up two users";
    }
    ASSERT_EQ(chown(base_.c_str(), 0, SHARED_GROUP), 0);
    ASSERT_EQ(chmod(base_.c_str(), 0775), 0);
    put("levels.dat", "the owner's levels", 0660);
    ASSERT_EQ(chown("levels.dat", OWNER, SHARED_GROUP), 0);
    const ino_t inode = info("levels.dat").st_ino;
    const int status = as_user(SAVER, SAVER_GROUP, {SHARED_GROUP}, [] { return save("LEVELS.DAT", "saved by another") ? 0 : 1; });
    ASSERT_NE(status, CANNOT_SWITCH);
    ASSERT_EQ(status, 0) << "the save failed";
    const struct stat st = info("levels.dat");
    EXPECT_EQ(st.st_uid, OWNER);
    EXPECT_EQ(st.st_gid, SHARED_GROUP);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(get("levels.dat"), "saved by another");
    const int owner_reads = as_user(OWNER, SHARED_GROUP, {}, [] {
        return file_open("LEVELS.DAT", OPEN_READ) >= 0 ? 0 : 1;
    });
    EXPECT_EQ(owner_reads, 0) << "the owner can no longer read the file";
    EXPECT_TRUE(save_files().empty());
}

// A write-only file of another user (mode 0222, root's) in a folder the
// saver may write: written in place, as DOS writes what it may open for
// writing, its mode and owner kept; no safety copy, whose bytes could not
// be read.
TEST_F(HostSaves, AWriteOnlyFileOfAnotherUserIsWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file the saver does not";
    }
    ASSERT_EQ(chmod(base_.c_str(), 0777), 0);
    put("levels.dat", "root's old levels", 0222);
    ASSERT_EQ(chown("levels.dat", 0, 0), 0);
    const ino_t inode = info("levels.dat").st_ino;
    const int status = as_user(SAVER, SAVER_GROUP, {}, [] {
        const std::int16_t h = file_open("LEVELS.DAT", OPEN_WRITE);
        if (h < 0) {
            return 1;  // "Owerwrite?" is asked once this opens
        }
        file_close(h);
        return save("LEVELS.DAT", "saved by another") ? 0 : 2;
    });
    ASSERT_NE(status, CANNOT_SWITCH);
    ASSERT_EQ(status, 0) << "the save failed";
    const struct stat st = info("levels.dat");
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0222u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(get("levels.dat"), "saved by another");
    EXPECT_TRUE(save_files().empty());
}

// The ACL as the kernel stores it: version 2, then tag, permissions, id.
std::string access_acl(uid_t extra_user) {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    const std::array<Entry, 5> entries = {{
        {0x01, 6, 0xFFFFFFFF},  // owner
        {0x02, 4, extra_user},  // one more user
        {0x04, 4, 0xFFFFFFFF},  // group
        {0x10, 4, 0xFFFFFFFF},  // mask
        {0x20, 0, 0xFFFFFFFF},  // others
    }};
    std::string out(4, '\0');
    out[0] = 2;
    for (const Entry& e : entries) {
        out.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return out;
}

TEST_F(HostSaves, ExtendedAttributesAndAclsAreCarriedOver) {
    put("levels.dat", "old", 0640);
    const std::string acl = access_acl(OWNER);
    if (setxattr("levels.dat", "user.krontvix.note", "kept", 4, 0) != 0 ||
        setxattr("levels.dat", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "this file system takes no extended attributes or ACLs";
    }
    ASSERT_TRUE(save("LEVELS.DAT", "new"));
    EXPECT_EQ(get("levels.dat"), "new");
    char value[256] = {};
    EXPECT_EQ(getxattr("levels.dat", "user.krontvix.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "kept");
    const ssize_t n = getxattr("levels.dat", "system.posix_acl_access", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), acl);
    EXPECT_EQ(info("levels.dat").st_mode & 07777, 0640u);
    EXPECT_TRUE(save_files().empty());
}

// A save in place that fails half-way (here the file may not grow) puts
// the old bytes back from its safety copy and removes the copy.
TEST_F(HostSaves, AFailedSaveInPlaceLeavesTheOldFile) {
    const std::string old_content(4000, 'o');
    put("levels.dat", old_content);
    ASSERT_EQ(link("levels.dat", "second.dat"), 0);
    const int status = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const std::string longer(9000, 'n');
        const std::int16_t h = file_open("LEVELS.DAT", OPEN_WRITE);
        if (h < 0 || file_write(h, longer.data(), static_cast<std::uint16_t>(longer.size())) != 9000) {
            return 1;
        }
        const rlimit limit{6000, 6000};  // the temporary is written; the file itself may not grow
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        return file_close(h) ? 3 : 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(get("levels.dat"), old_content);
    EXPECT_EQ(get("second.dat"), old_content);
    EXPECT_TRUE(save_files().empty());
}

// A program killed in the middle of a save in place leaves its safety copy
// and the content it was writing: the next open puts the old bytes back
// when the file holds what that save left (new bytes, then old ones), and
// never over content that another program wrote since; not while that save
// is still under way.
TEST_F(HostSaves, AnInterruptedSaveInPlaceIsRepairedByTheNextOpenOnlyOverWhatItLeft) {
    const struct {
        const char* what;
        const char* file;
        const char* opened;  // as the next open finds the file
    } cases[] = {
        {"cut short in the middle", "THE NEW content", "the old content"},
        {"cut short before a byte", "the old content", "the old content"},
        {"cut short after the last byte", "THE NEW CONTENT", "THE NEW CONTENT"},
        {"written since by another program", "newer bytes of another program", "newer bytes of another program"},
        {"grown since by another program", "THE NEW content, and more", "THE NEW content, and more"},
    };
    for (const auto& c : cases) {
        put("levels.dat", c.file);
        const std::string name = safety_copy_of("levels.dat");
        put(name, "the old content");
        put(name + ".new", "THE NEW CONTENT");
        put(".krontvix-keep-1-2.3", "a copy of another file");

        // Still locked by the save that made it: the file is not to be read yet.
        const int locked = open(name.c_str(), O_RDONLY);
        ASSERT_GE(locked, 0);
        ASSERT_EQ(flock(locked, LOCK_EX), 0);
        const int status = in_child([] {
            return file_open("LEVELS.DAT", OPEN_READ) == -1 && file_open("LEVELS.DAT", OPEN_WRITE) == -1 ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.what << ": a file under a save in place was opened";
        close(locked);

        EXPECT_EQ(open_and_read("LEVELS.DAT"), c.opened) << c.what;
        EXPECT_EQ(save_files(), std::vector<std::string>{".krontvix-keep-1-2.3"}) << c.what << ": only its own copy";
        EXPECT_EQ(open_and_read("LEVELS.DAT"), c.opened) << c.what;
        unlink(".krontvix-keep-1-2.3");
        unlink("levels.dat");
    }
}

// A safety copy without the content its save was writing (an older build's)
// cannot tell a half-written file from a newer one: both stay.
TEST_F(HostSaves, ASafetyCopyOfUnknownSaveLeavesTheFileAndItself) {
    put("levels.dat", "newer bytes of another program");
    const std::string name = safety_copy_of("levels.dat");
    put(name, "the old content");
    EXPECT_EQ(open_and_read("LEVELS.DAT"), "newer bytes of another program");
    EXPECT_EQ(get(name), "the old content");
}

// Whole files saved from several threads at once, as the level tools save
// their pictures: each gets its own content and the mode it should, the
// mask is as it was, and no temporary is left.
TEST_F(HostSaves, WholeFilesSavedFromSeveralThreadsAtOnce) {
    constexpr int FILES = 64;
    for (int i = 0; i < FILES; i += 2) {
        put(base_ + "/f" + std::to_string(i), "old", 0640);  // every other one replaced
    }
    std::vector<std::thread> threads;
    std::vector<int> failed(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < FILES; i += 8) {
                const std::string content(static_cast<std::size_t>(1000 + i), static_cast<char>('a' + i % 26));
                std::string reason;
                failed[static_cast<std::size_t>(t)] +=
                    !save_whole_file(base_ + "/f" + std::to_string(i), content.data(), content.size(), reason);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failed, std::vector<int>(8, 0));
    for (int i = 0; i < FILES; ++i) {
        const std::string name = "f" + std::to_string(i);
        EXPECT_EQ(get(name), std::string(static_cast<std::size_t>(1000 + i), static_cast<char>('a' + i % 26))) << name;
        struct stat st {};
        ASSERT_EQ(stat((base_ + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, i % 2 == 0 ? 0640u : 0644u) << name;
    }
    const mode_t mask = umask(022);
    EXPECT_EQ(mask, 022u) << "the mask as it was";
    EXPECT_EQ(save_files(), std::vector<std::string>{});
    EXPECT_EQ(open_file_count(), 0);
}

}  // namespace

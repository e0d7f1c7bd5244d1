// The host's file services: DOS names, reading, the all-or-nothing save,
// planned failures and the data directory of the program's own files.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host_test_support.h"
#include "platform/host/host.h"

namespace {

using host_test::HostTempDir;
using namespace platform;

// The result expected of open_and_read() or get() when there is nothing to read. It is distinct
// from an empty string, which means a file that exists and has no bytes.
const std::optional<std::string> FAILS = std::nullopt;

// ------------------------------------------------------------- names ---

class HostNames : public HostTempDir {
protected:
    // Case.dat and CASE.DAT are one name to DOS but two files on the host, so these tests need a
    // case-sensitive file system. Each file holds different content, which shows which one was
    // opened.
    void SetUp() override {
        HostTempDir::SetUp();
        put("levels.dat", "levels");
        put("readme", "readme");
        put("Case.dat", "Case");
        put("CASE.DAT", "CASE");
        put(".hidden", "hidden");
        make_dir("SUB");
        put("SUB/x.dat", "subx");
    }
};

TEST_F(HostNames, MapDosNamesOntoHostFiles) {
    struct Row {
        const char* cwd;
        std::string name;
        std::optional<std::string> content;
    };
    // Each name is tried from the directory in its row. Letter case does not matter for the drive,
    // the directories or the file, and "." and ".." are followed within the path. Wildcards,
    // slashes, empty parts, other drives and names that DOS would not accept all fail, even where
    // a similar host file exists.
    const std::vector<Row> rows = {
        {"", "LEVELS.DAT", "levels"},
        {"", "levels.dat", "levels"},
        {"", "LeVeLs.DaT", "levels"},
        {"", "C:LEVELS.DAT", "levels"},
        {"", "c:levels.dat", "levels"},
        {"", "C:" + dos_base() + "\\LEVELS.DAT", "levels"},
        {"", dos_base() + "\\SUB\\X.DAT", "subx"},
        {"", "SUB\\X.DAT", "subx"},
        {"", "sub\\x.dat", "subx"},
        {"", ".\\SUB\\.\\X.DAT", "subx"},
        {"SUB", "X.DAT", "subx"},
        {"SUB", "..\\LEVELS.DAT", "levels"},
        {"SUB", "..\\SUB\\X.DAT", "subx"},
        {"", "Case.dat", "Case"},  // an exact match wins over a case variant
        {"", "CASE.DAT", "CASE"},
        {"", "README", "readme"},
        {"", "README.", "readme"},  // DOS: "README." is README
        {"", "A:LEVELS.DAT", FAILS},
        {"", "B:\\X.DAT", FAILS},
        {"", "SUB/X.DAT", FAILS},  // not a separator
        {"", "SUB\\\\X.DAT", FAILS},
        {"", "SUB", FAILS},  // a directory
        {"", "\\", FAILS},
        {"", "C:", FAILS},
        {"", "", FAILS},
        {"", "NOFILE.DAT", FAILS},
        {"", "*.DAT", FAILS},
        {"", "LEVELS.DA?", FAILS},
        {"", ".HIDDEN", FAILS},
        {"", "\\..\\LEVELS.DAT", FAILS},  // the root has no parent
        {"", "LEVELS.DAT;rm", FAILS},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(chdir((base_ + "/" + row.cwd).c_str()), 0);
        EXPECT_EQ(open_and_read(row.name), row.content) << "cwd '" << row.cwd << "', name " << row.name;
        // Covers the refused names too: a failed open must not use up a handle.
        EXPECT_EQ(open_file_count(), 0) << row.name;
    }
    EXPECT_EQ(file_open(nullptr, OPEN_READ), -1);
}

TEST_F(HostNames, CreateUsesTheNameAsGivenUnlessAVariantExists) {
    struct Row {
        const char* name;
        const char* host_path;  // nullptr: the create fails
    };
    // A new file keeps the spelling given, as new2.Dat shows, except that a final dot goes. Where
    // a case variant exists it is reused: LEVELS.DAT writes to levels.dat, and sub\X.DAT writes to
    // SUB/x.dat.
    const std::vector<Row> rows = {
        {"NEW.DAT", "NEW.DAT"},       {"new2.Dat", "new2.Dat"},   {"LEVELS.DAT", "levels.dat"},
        {"SUB\\N.DAT", "SUB/N.DAT"},  {"sub\\X.DAT", "SUB/x.dat"}, {"NOEXT.", "NOEXT"},
        {"NODIR\\N.DAT", nullptr},    {"B:N.DAT", nullptr},        {"SUB", nullptr},
        {"A/B", nullptr},             {"SUB\\", nullptr},
    };
    std::vector<std::string> expected = entries();
    for (const Row& row : rows) {
        const std::int16_t h = file_create(row.name, ATTR_ARCHIVE);
        if (row.host_path == nullptr) {
            EXPECT_EQ(h, -1) << row.name;
            continue;
        }
        ASSERT_GE(h, 0) << row.name;
        EXPECT_EQ(file_write(h, "new", 3), 3);
        EXPECT_TRUE(file_close(h)) << row.name;
        EXPECT_EQ(get(row.host_path), "new") << row.name;
        // Takes the first part of the path, as entries() shows only the top level: "SUB/N.DAT"
        // gives "SUB", which is already expected. Without a slash, find() returns npos and the
        // whole name is kept.
        const std::string top = std::string(row.host_path).substr(0, std::string(row.host_path).find('/'));
        if (std::find(expected.begin(), expected.end(), top) == expected.end()) {
            expected.push_back(top);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);  // no temporary left, no second spelling
    EXPECT_EQ(entries("SUB"), (std::vector<std::string>{"N.DAT", "x.dat"}));
}

// --------------------------------------------------------- read, seek ---

class HostFiles : public HostTempDir {
protected:
    void SetUp() override {
        HostTempDir::SetUp();
        // 0640 differs from the 0644 that a newly created file gets here, so a save that lost the
        // old permissions would be noticed.
        put("levels.dat", "0123456789", 0640);
    }
    std::int16_t open_write() { return file_open("LEVELS.DAT", OPEN_WRITE); }
};

TEST_F(HostFiles, ReadAndSeekRawBytes) {
    // The length is given because the string contains a zero byte. Line ends must not be
    // translated, and 0x1a, which ends a text file in DOS, must be read like any other byte.
    put("bin.dat", std::string("\r\n\0\x1a\xff", 5));
    const std::int16_t b = file_open("BIN.DAT", OPEN_READ);
    ASSERT_GE(b, 0);
    EXPECT_EQ(read_all(b), std::string("\r\n\0\x1a\xff", 5));
    EXPECT_TRUE(file_close(b));

    const std::int16_t h = file_open("LEVELS.DAT", OPEN_READ);
    ASSERT_GE(h, 0);
    // A seek returns the new position from the start of the file, so seeking to the end tells the
    // size. A read from there gives 0, which is not an error.
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_END), 10);
    char buf[16] = {};
    EXPECT_EQ(file_read(h, buf, sizeof buf), 0);
    EXPECT_EQ(file_seek(h, 3, SEEK_FROM_START), 3);
    EXPECT_EQ(file_seek(h, 2, SEEK_FROM_CURRENT), 5);
    EXPECT_EQ(file_read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "567");
    // A position before the start is refused.
    EXPECT_EQ(file_seek(h, -1, SEEK_FROM_START), -1);
    EXPECT_EQ(file_write(h, "x", 1), -1);  // opened for reading only
    EXPECT_TRUE(file_close(h));
    // A closed handle is dead: closing it again or reading from it fails. So do numbers that were
    // never handles.
    EXPECT_FALSE(file_close(h));
    EXPECT_EQ(file_read(h, buf, 1), -1);
    EXPECT_EQ(file_seek(-1, 0, SEEK_FROM_START), -1);
    EXPECT_EQ(file_write(999, "x", 1), -1);
}

TEST_F(HostFiles, HandlesAreSmallAndLimited) {
    std::vector<std::int16_t> handles;
    std::int16_t h = 0;
    // The open comes before the size check, so h holds the result of the failed open when the loop
    // ends. The limit of 100 only keeps the loop finite should handles never run out.
    while ((h = file_open("LEVELS.DAT", OPEN_READ)) >= 0 && handles.size() < 100) {
        handles.push_back(h);
    }
    EXPECT_EQ(h, -1);
    EXPECT_EQ(handles.size(), 15U);  // 20 DOS handles less the five standard ones
    for (std::int16_t each : handles) {
        EXPECT_GE(each, 5);
        EXPECT_LT(each, 20);
    }
    // With no handle free, opening for writing and creating fail as well. The check of the entries
    // at the end shows that the refused create left neither NEW.DAT nor a temporary.
    EXPECT_EQ(file_open("LEVELS.DAT", OPEN_WRITE), -1);
    EXPECT_EQ(file_create("NEW.DAT", 0), -1);
    for (std::int16_t each : handles) {
        EXPECT_TRUE(file_close(each));
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"levels.dat"});
}

// ------------------------------------------------------- the safe save ---

TEST_F(HostFiles, OpenForWritingWithoutWritesLeavesTheFileAlone) {
    // The inode number tells whether the file was replaced: a save puts a new file in its place,
    // which has another number.
    const ino_t inode = info("levels.dat").st_ino;
    const std::int16_t h = open_write();
    ASSERT_GE(h, 0);
    char c = 0;
    EXPECT_EQ(file_read(h, &c, 1), -1);  // write-only, as DOS opens it
    // Seeking works although reading is refused, and it already sees the old length before
    // anything has been written.
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_END), 10);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(info("levels.dat").st_ino, inode);
    EXPECT_EQ(get("levels.dat"), "0123456789");
    EXPECT_EQ(entries(), std::vector<std::string>{"levels.dat"});
}

// A file written again with the bytes it had is no change, whatever its
// size against the hash's step and the read buffer; one byte more or
// different anywhere is.
TEST_F(HostFiles, AFileWrittenAgainIsChangedOnlyWhenItsBytesDiffer) {
    // Times far from those of the first reading, set in every row. The time stamp therefore
    // differs even when the bytes do not, and only the content can give the right answer.
    const timespec long_ago[2] = {{1000000, 0}, {1000000, 0}};
    for (const std::size_t size : {std::size_t{10}, std::size_t{65536}, std::size_t{65541}, std::size_t{170499}}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The pattern repeats every 251 bytes, which does not line up with blocks of a power
            // of two, so neighbouring blocks differ.
            bytes[i] = static_cast<char>(i * 7 % 251);
        }
        std::string last = bytes;
        // Flips a single bit, so the size stays the same and gives no hint.
        last.back() = static_cast<char>(last.back() ^ 1);
        const struct {
            const char* what;
            std::string content;
            bool changed;
        } rows[] = {
            {"the same bytes", bytes, false},
            {"the last byte different", last, true},
            {"the first byte different", std::string(1, static_cast<char>(bytes[0] ^ 1)) + bytes.substr(1), true},
            {"one byte more", bytes + "x", true},
        };
        for (const auto& row : rows) {
            put("data.dat", bytes);
            // The file is read to its end and closed before it is rewritten. That reading is what
            // the later question compares with, so the order of these steps matters.
            const std::int16_t r = file_open("DATA.DAT", OPEN_READ);
            ASSERT_GE(r, 0);
            EXPECT_EQ(read_all(r).size(), size);
            ASSERT_TRUE(file_close(r));
            put("data.dat", row.content);
            ASSERT_EQ(utimensat(AT_FDCWD, "data.dat", long_ago, 0), 0);
            // The question is asked on the handle opened for writing, before any write. Closing it
            // without a write then saves nothing.
            const std::int16_t w = file_open("DATA.DAT", OPEN_WRITE);
            ASSERT_GE(w, 0);
            EXPECT_EQ(file_changed_on_disk(w), row.changed) << size << " bytes, " << row.what;
            EXPECT_TRUE(file_close(w));
        }
    }
}

TEST_F(HostFiles, WritesReplaceTheFileOnCloseKeepingOldBytesAndPermissions) {
    const ino_t inode = info("levels.dat").st_ino;
    const std::int16_t h = open_write();
    ASSERT_GE(h, 0);
    EXPECT_EQ(file_seek(h, 2, SEEK_FROM_START), 2);
    // Overwrites positions 2 and 3 only, so the saved file is "01ab456789". The other bytes must
    // be carried over from the old file, since the close puts a new file in its place.
    EXPECT_EQ(file_write(h, "ab", 2), 2);
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_END), 10);
    EXPECT_EQ(get("levels.dat"), "0123456789");  // nothing reaches the file before the close
    for (const std::string& e : entries()) {
        EXPECT_TRUE(e == "levels.dat" || e[0] == '.') << e;  // the temporary hides
    }
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("levels.dat"), "01ab456789");
    EXPECT_NE(info("levels.dat").st_ino, inode);
    EXPECT_EQ(info("levels.dat").st_mode & 07777, 0640U);
    EXPECT_EQ(entries(), std::vector<std::string>{"levels.dat"});
}

TEST_F(HostFiles, WritesPastTheOldEndGrowTheFile) {
    const std::int16_t h = open_write();
    ASSERT_GE(h, 0);
    // Position 12 lies two bytes past the old end. Writing one byte there makes the size 13, and
    // the gap at 10 and 11 must read as zero bytes.
    EXPECT_EQ(file_seek(h, 12, SEEK_FROM_START), 12);
    EXPECT_EQ(file_write(h, "x", 1), 1);
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_END), 13);
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_START), 0);
    EXPECT_EQ(file_write(h, "A", 1), 1);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("levels.dat"), std::string("A123456789\0\0x", 13));
}

TEST_F(HostFiles, ZeroByteWriteCutsTheFile) {
    const std::int16_t h = open_write();
    ASSERT_GE(h, 0);
    EXPECT_EQ(file_seek(h, 4, SEEK_FROM_START), 4);
    // In DOS a write of no bytes sets the file's length to the current position, here 4. It counts
    // as a change, so the close saves the shorter file.
    EXPECT_EQ(file_write(h, nullptr, 0), 0);
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_END), 4);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("levels.dat"), "0123");
}

TEST_F(HostFiles, SavingThroughASymbolicLinkReplacesItsTarget) {
    ASSERT_EQ(symlink("levels.dat", "link.dat"), 0);
    const std::int16_t h = file_open("LINK.DAT", OPEN_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(file_write(h, "L", 1), 1);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("levels.dat"), "L123456789");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. If the save had replaced the
    // link, link.dat would now be an ordinary file and levels.dat would still have its old bytes.
    ASSERT_EQ(lstat("link.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(HostFiles, CreateStartsEmptyAndAlwaysMakesTheFile) {
    std::int16_t h = file_create("NEW.DAT", ATTR_ARCHIVE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(get("NEW.DAT"), FAILS);  // appears only on close
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("NEW.DAT"), "");
    EXPECT_EQ(info("NEW.DAT").st_mode & 07777, 0644U);  // 0666 & ~umask 022

    h = file_create("RO.DAT", ATTR_READ_ONLY);
    ASSERT_GE(h, 0);
    // The read-only attribute applies to the finished file, not to this handle, which can still
    // write.
    EXPECT_EQ(file_write(h, "r", 1), 1);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(info("RO.DAT").st_mode & 07777, 0444U);

    h = file_create("LEVELS.DAT", ATTR_ARCHIVE);  // over an existing file
    ASSERT_GE(h, 0);
    // The handle starts at length 0 although levels.dat still has its ten bytes until the close.
    // The existing file's spelling and its mode 0640 are kept.
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_END), 0);
    EXPECT_EQ(file_write(h, "xy", 2), 2);
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_START), 0);
    char buf[4] = {};
    EXPECT_EQ(file_read(h, buf, 4), 2);  // a created file is open for both
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(get("levels.dat"), "xy");
    EXPECT_EQ(info("levels.dat").st_mode & 07777, 0640U);
    EXPECT_EQ(entries(), (std::vector<std::string>{"NEW.DAT", "RO.DAT", "levels.dat"}));
}

// Every way a save can fail leaves the old file byte for byte, and no
// temporary behind.
TEST_F(HostFiles, FailedSaveLeavesTheOldFile) {
    struct Row {
        const char* what;
        FileFaults faults;
    };
    // Starts from the default FileFaults, which plans no failure, and changes only what a row
    // names.
    auto plan = [](auto change) {
        FileFaults f;
        change(f);
        return f;
    };
    const std::vector<Row> rows = {
        {"second write fails", plan([](FileFaults& f) { f.fail_write_at = 2; })},
        {"first write short", plan([](FileFaults& f) { f.short_write_at = 1; })},
        {"disk full after 6 bytes", plan([](FileFaults& f) { f.disk_space = 6; })},
        {"disk full at once", plan([](FileFaults& f) { f.disk_space = 0; })},
        {"commit fails", plan([](FileFaults& f) { f.fail_commit = true; })},
    };
    const ino_t inode = info("levels.dat").st_ino;
    for (const Row& row : rows) {
        for (const bool create : {false, true}) {
            // Set again for each run, as the counting starts from here. The open itself succeeds
            // in every row; the failure comes at a write or at the close.
            set_file_faults(row.faults);
            const std::int16_t h = create ? file_create("LEVELS.DAT", ATTR_ARCHIVE) : open_write();
            ASSERT_GE(h, 0) << row.what;
            std::int32_t total = 0;
            for (int i = 0; i < 3; ++i) {
                const std::int32_t n = file_write(h, "AAAA", 4);
                // Adds up only what was accepted, as a failed write returns -1. With room for 6
                // bytes, the three writes of 4 take 4, then 2, then none.
                total += n > 0 ? n : 0;
            }
            // A failure in any write must be remembered until the close, even if later writes
            // succeed. Otherwise a file with a piece missing would replace the good one.
            EXPECT_FALSE(file_close(h)) << row.what;
            EXPECT_EQ(get("levels.dat"), "0123456789") << row.what;
            EXPECT_EQ(info("levels.dat").st_ino, inode) << row.what;
            EXPECT_EQ(entries(), std::vector<std::string>{"levels.dat"}) << row.what;
            // Only the two disk-full rows set a limit; a negative value means there is none.
            if (row.faults.disk_space >= 0) {
                EXPECT_EQ(total, row.faults.disk_space) << row.what;
            }
            clear_file_faults();
        }
    }
    // A failed create of a new file leaves no file at all.
    set_file_faults(plan([](FileFaults& f) { f.fail_write_at = 1; }));
    const std::int16_t h = file_create("NEW.DAT", ATTR_ARCHIVE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(file_write(h, "n", 1), -1);
    EXPECT_FALSE(file_close(h));
    EXPECT_EQ(entries(), std::vector<std::string>{"levels.dat"});
}

TEST_F(HostFiles, FaultsCountCallsFromWhenTheyAreSet) {
    char buf[10] = {};
    FileFaults f;
    // Each number names the call that goes wrong, counted from 1 for each kind of call. The failed
    // create does not count as an open: the first file_open below succeeds and the second fails.
    f.fail_open_at = 2;
    f.fail_seek_at = 1;
    f.fail_read_at = 2;
    f.short_read_at = 3;
    f.fail_create_at = 1;
    set_file_faults(f);
    EXPECT_EQ(file_create("NEW.DAT", 0), -1);
    const std::int16_t h = file_open("LEVELS.DAT", OPEN_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(file_open("LEVELS.DAT", OPEN_READ), -1);
    const std::int16_t again = file_open("LEVELS.DAT", OPEN_READ);
    EXPECT_GE(again, 0);
    EXPECT_TRUE(file_close(again));
    EXPECT_EQ(file_seek(h, 5, SEEK_FROM_START), -1);
    EXPECT_EQ(file_seek(h, 0, SEEK_FROM_CURRENT), 0);  // the failed seek did not move
    EXPECT_EQ(file_read(h, buf, 2), 2);
    EXPECT_EQ(file_read(h, buf, 2), -1);
    // The failed read did not move the position, which is still 2. Of the 8 bytes asked for, half
    // are given, "2345", and the next read gets the last four.
    EXPECT_EQ(file_read(h, buf, 8), 4);  // short: half
    EXPECT_EQ(std::string(buf, 4), "2345");
    EXPECT_EQ(file_read(h, buf, 8), 4);  // the rest
    EXPECT_TRUE(file_close(h));
    const std::int16_t c = file_create("NEW.DAT", 0);
    EXPECT_GE(c, 0);
    EXPECT_TRUE(file_close(c));
    clear_file_faults();
    EXPECT_EQ(open_and_read("LEVELS.DAT"), "0123456789");
}

TEST_F(HostFiles, OpenForWritingFailsForMissingFilesAndDirectories) {
    make_dir("SUB");
    EXPECT_EQ(file_open("NOFILE.DAT", OPEN_WRITE), -1);
    EXPECT_EQ(file_open("SUB", OPEN_WRITE), -1);
    EXPECT_EQ(file_create("SUB", 0), -1);
    // A mode that is neither of the known ones is refused, even for a file that exists.
    EXPECT_EQ(file_open("LEVELS.DAT", static_cast<OpenMode>(7)), -1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"SUB", "levels.dat"}));
}

// A read-only file or directory cannot be saved over.  The kernel ignores
// permission bits for root, so as root the checks run in a child that has
// become the unprivileged user nobody.
TEST_F(HostFiles, ReadOnlyFileOrDirectoryCannotBeWritten) {
    // Lets the unprivileged child create its files in the scratch directory.
    ASSERT_EQ(chmod(base_.c_str(), 0777), 0);
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights for the tests that follow.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first, since after setuid the process may no longer change it.
        // Exit status 100 tells the parent to skip the test, and is far above the number of any
        // check.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        umask(022);
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before chmod takes away the right to write.
        std::ofstream("ro.dat") << "old";
        mkdir("rodir", 0755);
        std::ofstream("rodir/in.dat") << "old";
        chmod("ro.dat", 0444);
        chmod("rodir", 0555);
        int step = 0;
        // An expectation that failed in the child would not reach the parent's report, so the
        // number of the failed check becomes the exit status. _exit also leaves without running
        // the fixture's cleanup, which belongs to the parent.
        auto check = [&step](bool ok) {
            ++step;
            if (!ok) {
                _exit(step);
            }
        };
        check(file_open("RO.DAT", OPEN_WRITE) == -1);
        check(file_create("RO.DAT", ATTR_ARCHIVE) == -1);
        const std::int16_t r = file_open("RO.DAT", OPEN_READ);
        check(r >= 0 && file_close(r));
        // in.dat itself may be written, but its directory may not. A save has to put a new file
        // into that directory, so the open must fail now and not at the close.
        check(file_open("RODIR\\IN.DAT", OPEN_WRITE) == -1);
        check(file_create("RODIR\\NEW.DAT", ATTR_ARCHIVE) == -1);
        FindData found;
        bool read_only_bit = false;
        for (bool more = find_first("*.*", 0, found); more; more = find_next(found)) {
            read_only_bit |= std::string(found.name) == "RO.DAT" && (found.attribute & ATTR_READ_ONLY) != 0;
        }
        check(read_only_bit);
        check(get("ro.dat") == "old" && get("rodir/in.dat") == "old");
        check(entries("rodir") == std::vector<std::string>{"in.dat"});
        check(entries() == (std::vector<std::string>{"levels.dat", "ro.dat", "rodir"}));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "cannot become an unprivileged user";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check number " << WEXITSTATUS(status);
}

// ------------------------------------------------------ the save listener ---

// What a front end is told of saves, and what its answer does.
std::vector<std::string> saves_heard;
// These are globals because the listener is a plain function without a context argument. They
// outlive a test, so the test that uses them sets both first.
bool listener_answer = true;
// Gets the open directory of the saved file and the file's host name. Comparing inode numbers
// shows whether that directory is the current one, and the name is recorded with "./" or
// "elsewhere/" in front.
bool hear_save(int directory, const char* host_name) {
    struct stat here {};
    struct stat st {};
    const bool in_directory = fstat(directory, &here) == 0 && stat(".", &st) == 0 && here.st_ino == st.st_ino;
    saves_heard.emplace_back(std::string(in_directory ? "./" : "elsewhere/") + host_name);
    return listener_answer;
}

TEST_F(HostFiles, EverySaveAndOnlySavesReachTheListener) {
    saves_heard.clear();
    listener_answer = true;
    set_save_listener(&hear_save);
    // Removes the listener on every way out of the test, including an ASSERT that returns early,
    // so that later tests do not call it.
    struct Unset {
        ~Unset() { set_save_listener(nullptr); }
    } unset;
    std::int16_t h = open_write();
    ASSERT_GE(h, 0);
    EXPECT_TRUE(file_close(h));  // no writes, no save
    h = file_open("LEVELS.DAT", OPEN_READ);
    EXPECT_TRUE(file_close(h));
    EXPECT_TRUE(saves_heard.empty());

    h = open_write();
    EXPECT_EQ(file_write(h, "ab", 2), 2);
    EXPECT_TRUE(file_close(h));
    h = file_create("NEW.DAT", ATTR_ARCHIVE);
    EXPECT_TRUE(file_close(h));
    // Shows the order of the saves and the host's spelling: the file opened as LEVELS.DAT is
    // reported as levels.dat. NEW.DAT is reported although nothing was written to it, since a
    // create always makes the file.
    EXPECT_EQ(saves_heard, (std::vector<std::string>{"./levels.dat", "./NEW.DAT"}));

    // A front end that cannot keep the file fails the close; the host file
    // holds the new bytes all the same.
    listener_answer = false;
    h = open_write();
    EXPECT_EQ(file_write(h, "cd", 2), 2);
    EXPECT_FALSE(file_close(h));
    EXPECT_EQ(get("levels.dat"), "cd23456789");
}

// --------------------------------------------------- the data directory ---

class HostDataDirectory : public HostTempDir {
protected:
    // The current directory becomes the empty "work", so whatever is read there at first must come
    // from "data". The file contents differ, to show which file was found.
    void SetUp() override {
        HostTempDir::SetUp();
        saved_ = data_directory();
        make_dir("data");
        put("data/krontvix.fnt", "data-fnt");
        put("data/FONT.FNT", "data-font");
        put("data/KRONTVIX.HLP", "data-hlp");
        put("data/OTHER.DAT", "data-other");
        make_dir("work");
        ASSERT_EQ(chdir("work"), 0);
        set_data_directory((base_ + "/data").c_str());
    }
    void TearDown() override {
        // The data directory is not part of the fixture, so the earlier one is put back for later
        // tests.
        set_data_directory(saved_.c_str());
        HostTempDir::TearDown();
    }
    // Holds its own copy of the path, taken before SetUp sets another.
    std::string saved_;
};

TEST_F(HostDataDirectory, ProgramFilesFallBackToTheDataDirectory) {
    EXPECT_EQ(std::string(data_directory()), base_ + "/data");
    EXPECT_EQ(open_and_read("KRONTVIX.FNT"), "data-fnt");
    EXPECT_EQ(open_and_read("krontvix.fnt"), "data-fnt");
    EXPECT_EQ(open_and_read("FONT.FNT"), "data-font");
    EXPECT_EQ(open_and_read("KRONTVIX.HLP"), "data-hlp");
    EXPECT_EQ(open_and_read("OTHER.DAT"), FAILS);  // no other name falls back
    // The fallback is for a bare name only. Any directory or drive in front says where to look,
    // and the file is not there.
    EXPECT_EQ(open_and_read(".\\KRONTVIX.FNT"), FAILS);
    EXPECT_EQ(open_and_read("C:KRONTVIX.FNT"), FAILS);
    // Opening for writing does not fall back, so a save cannot reach the files in the data
    // directory.
    EXPECT_EQ(file_open("KRONTVIX.FNT", OPEN_WRITE), -1);

    put("Krontvix.Fnt", "here-fnt");  // the current directory comes first
    EXPECT_EQ(open_and_read("KRONTVIX.FNT"), "here-fnt");
    EXPECT_EQ(open_and_read("FONT.FNT"), "data-font");

    set_data_directory("");
    EXPECT_EQ(open_and_read("FONT.FNT"), FAILS);
}

TEST_F(HostDataDirectory, AProgramFileHereThatIsNoFileIsPassedOver) {
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so taking
    // either as the program's file would hang the test. Both must be skipped in favour of the data
    // directory.
    ASSERT_EQ(mkfifo("KRONTVIX.FNT", 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", "FONT.FNT"), 0);
    EXPECT_EQ(open_and_read("KRONTVIX.FNT"), "data-fnt") << "a FIFO is neither read nor waited on";
    EXPECT_EQ(open_and_read("FONT.FNT"), "data-font") << "a link to a device is not read";
}

}  // namespace

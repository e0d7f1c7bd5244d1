// Long host names as DOS aliases: how they are made and numbered, that
// they can be listed, opened, saved over and changed into, and that a
// current directory deeper than the host's path limit works.

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace {

using host_test::HostTempDir;
using namespace platform;

// Ordinary files and directories of the current directory: DOS name to size.
std::map<std::string, std::uint32_t> listing(std::uint16_t attributes = ATTR_DIRECTORY | ATTR_HIDDEN) {
    std::map<std::string, std::uint32_t> out;
    FindData found;
    for (bool more = find_first("*.*", attributes, found); more; more = find_next(found)) {
        if (std::string(found.name) != "." && std::string(found.name) != "..") {
            EXPECT_TRUE(out.emplace(found.name, found.size).second) << "listed twice: " << found.name;
        }
    }
    return out;
}

std::string dos_cwd() {
    char path[8192] = {};
    return current_directory(0, path, sizeof path) ? path : "(none)";
}

class HostAliases : public HostTempDir {};

TEST_F(HostAliases, LongNamesAreListedAndOpenedByTheirAliases) {
    struct Row {
        std::string host;
        std::string dos;
    };
    const std::vector<Row> rows = {
        {"my_levels_2024.dat", "MY_LEV~1.DAT"},
        {"my_levels_2025.dat", "MY_LEV~2.DAT"},
        {"My Levels.dat", "MYLEVE~1.DAT"},     // the blank goes
        {"levels.backup.dat", "LEVELS~1.DAT"},  // the last extension counts
        {"A.DAT", "A.DAT"},                     // a name that is its own DOS name wins
        {"a.dat", "A~1.DAT"},                   // its case twin gets an alias
        {"Case.Dat", "CASE.DAT"},               // among twins without one, the first by bytes
        {"case.dat", "CASE~1.DAT"},
        {"x.abcd", "X~1.ABC"},
        {"foo.", "FOO~1"},
        {"a:b", "AB~1"},
        {"back\\slash", "BACKSL~1"},
        {"\xc3\xa9t\xc3\xa9.dat", "T~1.DAT"},  // UTF-8: the non-ASCII bytes go
        {"\xff\xfe\x01" "ctl\x1b[2J.dat", "CTL2J~1.DAT"},  // not UTF-8, control bytes
        {"\xe9", "~1"},                                  // nothing left but the number
        {std::string(255, 'z'), "ZZZZZZ~1"},
        {"MYLEVE~2.DAT", "MYLEVE~2.DAT"},  // a real name that looks like an alias keeps its name
        {"my levels!.dat", "MYLEVE~3.DAT"},  // ... and the next alias steps over it
    };
    for (const Row& row : rows) {
        put(row.host, "content of " + row.dos);
    }
    std::map<std::string, std::uint32_t> expected;
    for (const Row& row : rows) {
        expected[row.dos] = static_cast<std::uint32_t>(("content of " + row.dos).size());
    }
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(listing(), expected) << "the same aliases every time";
    std::set<std::string> host_names;
    for (const Row& row : rows) {
        host_names.insert(row.host);
    }
    for (const Row& row : rows) {
        EXPECT_EQ(open_and_read(row.dos), "content of " + row.dos) << row.dos;
        std::string lower = row.dos;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (host_names.count(lower) == 0) {  // else that exact host name wins
            EXPECT_EQ(open_and_read(lower), "content of " + row.dos) << lower << ": typed in any case";
        }
    }
    EXPECT_EQ(open_and_read("MY_LEV~3.DAT"), std::nullopt) << "no such alias";
}

TEST_F(HostAliases, NumbersFollowTheBytewiseOrderNotTheOrderOfCreation) {
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) {
        names.push_back("level_set_" + std::to_string(i) + ".dat");
    }
    make_dir("up");
    make_dir("down");
    for (std::size_t i = 0; i < names.size(); ++i) {
        put("up/" + names[i], names[i]);
        put("down/" + names[names.size() - 1 - i], names[names.size() - 1 - i]);
    }
    ASSERT_EQ(chdir("up"), 0);
    const std::map<std::string, std::uint32_t> up = listing();
    ASSERT_EQ(chdir("../down"), 0);
    EXPECT_EQ(listing(), up);
    EXPECT_EQ(up.size(), names.size()) << "every alias is unique";
    // Past ~9 and ~99 the base gives up characters, so the alias stays 8.3.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(open_and_read("LEVEL_~1.DAT"), sorted[0]);
    EXPECT_EQ(open_and_read("LEVEL~10.DAT"), sorted[9]);
    EXPECT_EQ(open_and_read("LEVE~100.DAT"), sorted[99]);
    EXPECT_EQ(open_and_read("LEVE~120.DAT"), sorted[119]);
}

TEST_F(HostAliases, SavingOverAnAliasReplacesTheLongNamedFile) {
    put("my_levels_2024.dat", "old content", 0640);
    ASSERT_EQ(symlink("my_levels_2024.dat", "link to my levels.dat"), 0);
    const std::map<std::string, std::uint32_t> names = listing(0);
    ASSERT_EQ(names.count("MY_LEV~1.DAT"), 1u);
    ASSERT_EQ(names.count("LINKTO~1.DAT"), 1u);
    for (const char* alias : {"MY_LEV~1.DAT", "linkto~1.dat"}) {
        const std::int16_t h = file_open(alias, OPEN_WRITE);
        ASSERT_GE(h, 0) << alias;
        ASSERT_EQ(file_write(h, alias, static_cast<std::uint16_t>(std::strlen(alias))),
                  static_cast<std::int32_t>(std::strlen(alias)));
        ASSERT_EQ(file_write(h, nullptr, 0), 0);
        ASSERT_TRUE(file_close(h)) << alias;
        EXPECT_EQ(get("my_levels_2024.dat"), alias);
    }
    EXPECT_EQ(info("my_levels_2024.dat").st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link to my levels.dat", "my_levels_2024.dat"}));
    // A name that is no alias (yet) is a new file of that 8.3 name.
    const std::int16_t h = file_create("MY_LEV~2.DAT", ATTR_ARCHIVE);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(file_close(h));
    EXPECT_EQ(get("MY_LEV~2.DAT"), "");
}

TEST_F(HostAliases, DirectoriesAreChangedIntoAndShownByTheirAliases) {
    make_dir("Level Designs");
    make_dir("Level Designs/2024 drafts");
    put("Level Designs/2024 drafts/first try.dat", "first");
    const std::string base = dos_cwd();
    ASSERT_TRUE(change_directory("LEVELD~1\\2024DR~1"));
    EXPECT_EQ(dos_cwd(), base + "\\LEVELD~1\\2024DR~1");
    EXPECT_EQ(open_and_read("FIRSTT~1.DAT"), "first");
    EXPECT_EQ(open_and_read("..\\..\\LEVELD~1\\2024DR~1\\FIRSTT~1.DAT"), "first");
    ASSERT_TRUE(change_directory("..\\.."));
    EXPECT_EQ(dos_cwd(), base);
    // Hidden directories have aliases too (DOS lists them when asked).
    make_dir(".hid");
    ASSERT_EQ(chdir(".hid"), 0);
    EXPECT_EQ(dos_cwd(), base + "\\HID~1");
}

// Entries that change between the listing and the open, and entries that
// can never be opened, fail as a missing file does.
TEST_F(HostAliases, EntriesThatChangeOrLoopFailCleanly) {
    put("vanishing file.dat", "x");
    put("becomes a directory.dat", "x");
    ASSERT_EQ(symlink("loop b.dat", "loop a.dat"), 0);
    ASSERT_EQ(symlink("loop a.dat", "loop b.dat"), 0);
    const std::map<std::string, std::uint32_t> names = listing(0);
    EXPECT_EQ(names.count("LOOPA~1.DAT") + names.count("LOOPB~1.DAT"), 0u) << "a loop is not a file";
    ASSERT_EQ(names.count("VANISH~1.DAT"), 1u);
    ASSERT_EQ(names.count("BECOME~1.DAT"), 1u);
    ASSERT_EQ(unlink("vanishing file.dat"), 0);
    ASSERT_EQ(unlink("becomes a directory.dat"), 0);
    make_dir("becomes a directory.dat");
    for (const char* name : {"VANISH~1.DAT", "BECOME~1.DAT", "LOOPA~1.DAT"}) {
        EXPECT_EQ(open_and_read(name), std::nullopt) << name;
        EXPECT_EQ(file_open(name, OPEN_WRITE), -1) << name;
    }
    EXPECT_EQ(file_create("LOOPA~1.DAT", ATTR_ARCHIVE), -1) << "a loop is not followed";
    EXPECT_EQ(file_create("BECOME~1.DAT", ATTR_ARCHIVE), -1);
    EXPECT_EQ(open_file_count(), 0);
}

// A current directory whose path is far longer than the host lets a path
// be: every service still works, relative to it.
TEST_F(HostAliases, ACurrentDirectoryDeeperThanThePathLimit) {
    const std::string part(200, 'd');
    int levels = 0;
    std::string expected = dos_cwd();
    while (static_cast<std::size_t>(levels) * (part.size() + 1) < PATH_MAX + 1000) {
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);  // relative, so any depth
        expected += "\\DDDDDD~1";
        ++levels;
    }
    put("LEVELS.DAT", "old");
    EXPECT_EQ(open_and_read("LEVELS.DAT"), "old");
    std::int16_t h = file_open("LEVELS.DAT", OPEN_WRITE);
    ASSERT_GE(h, 0);
    ASSERT_EQ(file_write(h, "new", 3), 3);
    ASSERT_TRUE(file_close(h));
    EXPECT_EQ(get("LEVELS.DAT"), "new");
    h = file_create("KRONTVIX.ATR", ATTR_ARCHIVE);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(file_close(h));
    EXPECT_EQ(listing(0), (std::map<std::string, std::uint32_t>{{"KRONTVIX.ATR", 0}, {"LEVELS.DAT", 3}}));
    EXPECT_EQ(dos_cwd(), expected);
    ASSERT_TRUE(mark_directory());
    ASSERT_TRUE(change_directory("..\\.."));
    EXPECT_EQ(open_and_read(std::string("DDDDDD~1\\DDDDDD~1\\LEVELS.DAT")), "new");
    ASSERT_TRUE(return_to_marked_directory());
    EXPECT_EQ(get("LEVELS.DAT"), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"KRONTVIX.ATR", "LEVELS.DAT"}));
    // Taken down step by step: the scratch directory's removal works by
    // whole paths.
    ASSERT_EQ(unlink("LEVELS.DAT"), 0);
    ASSERT_EQ(unlink("KRONTVIX.ATR"), 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(part.c_str()), 0);
    }
}

}  // namespace

// A directory too big to read for one name (5,000 entries here): a name is
// found by asking the host for its usual spellings, and a long name gets
// the lowest free alias, without a listing; only an alias no one has seen
// yet makes the directory be read, and it is numbered as a small one is.
TEST_F(HostAliases, ABigDirectoryIsReadOnlyForAnAliasNoOneHasSeen) {
    for (int i = 0; i < 5000; ++i) {
        put(i % 2 == 0 ? "F" + std::to_string(i) + ".DAT" : "filler name " + std::to_string(i) + ".bin", "");
    }
    put("levels.dat", "lower");
    put("Sample.dat", "capital");
    put("my level b.dat", "b");
    put("my level a.dat", "a");
    struct stat st {};
    ASSERT_EQ(stat(".", &st), 0);
    ASSERT_GT(st.st_size, 16384) << "the directory is not a big one on this file system";
    struct Row {
        const char* what;
        std::string name;
        std::optional<std::string> content;
        bool reads_directory;
    };
    const std::vector<Row> rows = {
        {"an 8.3 name in lower case", "LEVELS.DAT", "lower", false},
        {"a capitalised one", "sample.DAT", "capital", false},
        {"a missing name", "NOSUCH.DAT", std::nullopt, false},
        {"an alias no one has seen: by the bytewise order", "MYLEVE~2.DAT", "b", true},
        {"... and bound from then on", "myleve~2.dat", "b", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set_file_faults({});
        EXPECT_EQ(open_and_read(row.name), row.content);
        EXPECT_EQ(host_calls().directory_entries > 0, row.reads_directory);
        clear_file_faults();
    }
    // The directory line and the command line name a long name without
    // reading the directory: the lowest number that is free.
    reset_host_state();
    std::string dos;
    std::string reason;
    set_file_faults({});
    ASSERT_EQ(command_line_file((base_ + "/my level b.dat").c_str(), dos, reason), CommandLineFile::ENTERED) << reason;
    EXPECT_EQ(dos, "MYLEVE~1.DAT");
    EXPECT_EQ(host_calls().directory_entries, 0);
    clear_file_faults();
    EXPECT_EQ(open_and_read("MYLEVE~1.DAT"), "b") << "bound to the name given";
    EXPECT_EQ(open_and_read("MYLEVE~2.DAT"), "a") << "the other takes the next number";
}

// A listing that goes on through a big directory gives every entry a name
// of its own: the aliases step over real names that look like aliases,
// whether met early (the host asked about each) or late (the directory's
// such names read once).
TEST_F(HostAliases, AListingThroughABigDirectoryGivesEveryEntryItsOwnName) {
    constexpr int LONG_NAMES = 5000;
    for (int i = 0; i < LONG_NAMES; ++i) {
        put("my level " + std::to_string(i) + ".dat", "");
    }
    const std::vector<std::string> real = {"MYLE~100.DAT", "MYL~1200.DAT", "myl~1300.dat", "MYLEVE~3.DAT"};
    for (const std::string& name : real) {
        put(name, "real");
    }
    struct stat st {};
    ASSERT_EQ(stat(".", &st), 0);
    ASSERT_GT(st.st_size, 16384) << "the directory is not a big one on this file system";
    const std::map<std::string, std::uint32_t> names = listing(0);  // fails on a name listed twice
    EXPECT_EQ(names.size(), LONG_NAMES + real.size());
    for (const char* name : {"MYLE~100.DAT", "MYL~1200.DAT", "MYL~1300.DAT", "MYLEVE~3.DAT"}) {
        ASSERT_EQ(names.count(name), 1u) << name;
        EXPECT_EQ(names.at(name), 4u) << name << " is the real file";
    }
}

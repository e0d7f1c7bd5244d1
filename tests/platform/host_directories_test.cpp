// The host's directory services: DOS listings of 8.3 names and aliases, the
// current drive and directory, and change directory.

#include <string>
#include <utility>
#include <vector>

#include "host_test_support.h"
#include "platform/host/host.h"

namespace {

using host_test::HostTempDir;
using namespace platform;

// One search result copied out of FindData, because a search refills the same FindData at each
// step. The defaulted comparison lets a test check name, attribute and size together.
struct Found {
    std::string name;
    std::uint8_t attribute;
    std::uint32_t size;
    bool operator==(const Found&) const = default;
};

// Lets a failed expectation print the entry. The attribute is widened to int because a
// std::uint8_t would be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.name << "/" << int{f.attribute} << "/" << f.size;
}

// Runs one search from find_first until find_next returns false and keeps the entries in the order
// the service gave them, so that callers can test the order as well. A pattern that matches
// nothing gives an empty vector.
std::vector<Found> list(const char* pattern, std::uint16_t attributes) {
    std::vector<Found> out;
    FindData data;
    for (bool more = find_first(pattern, attributes, data); more; more = find_next(data)) {
        out.push_back({data.name, data.attribute, data.size});
    }
    // Checked after a search that found nothing as well, since the loop body is then skipped and
    // only find_first has touched the data.
    EXPECT_EQ(data.search, nullptr) << "a finished search is released";
    return out;
}

// Keeps the order of the entries, which the comparisons with host_order() depend on.
std::vector<std::string> names(const std::vector<Found>& found) {
    std::vector<std::string> out;
    for (const Found& f : found) {
        out.push_back(f.name);
    }
    return out;
}

// The host's own order of a directory's entries, kept to those given, by
// their DOS names.
std::vector<std::string> host_order(const std::vector<std::pair<std::string, std::string>>& keep) {
    std::vector<std::string> out;
    DIR* d = opendir(".");
    // Reads with readdir and no sorting, so the result is the order the host itself reports.
    // Entries that are not in the list, such as dangle.dat and fifo, drop out here.
    while (const dirent* e = readdir(d)) {
        for (const auto& [host, dos] : keep) {
            if (host == e->d_name) {
                out.push_back(dos);
            }
        }
    }
    closedir(d);
    return out;
}

// The ordinary files of the scratch directory and their DOS names: long
// names, refused characters, several dots and non-ASCII bytes by aliases.
const std::vector<std::pair<std::string, std::string>> FILES = {
    {"levels.dat", "LEVELS.DAT"},   {"README", "README"},         {"OK.TXT", "OK.TXT"},
    {"link.dat", "LINK.DAT"},       {"toolongname.dat", "TOOLON~1.DAT"}, {"a.b.c", "AB~1.C"},
    {"x.abcd", "X~1.ABC"},          {"sp ace", "SPACE~1"},        {"plus+.dat", "PLUS~1.DAT"},
    {"trail.", "TRAIL~1"},          {"semi;.dat", "SEMI~1.DAT"},  {"\xc3\xa9t\xc3\xa9.dat", "T~1.DAT"},
};
// A lower case host name that otherwise fits 8.3 needs no alias; it is only shown in upper case.
const std::vector<std::pair<std::string, std::string>> DIRECTORIES = {{"SUBDIR", "SUBDIR"}, {"lower", "LOWER"}};
// Names with a leading dot, first a file and then a directory. They are expected only when hidden
// entries are asked for, and the alias is made without the dot.
const std::vector<std::pair<std::string, std::string>> HIDDEN = {{".hidden", "HIDDEN~1"}, {".hdir", "HDIR~1"}};

// The order of the parts does not matter, because host_order() puts the names in the order of the
// directory.
std::vector<std::pair<std::string, std::string>> joined(
    std::initializer_list<std::vector<std::pair<std::string, std::string>>> parts) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// A directory with one entry for each case a listing must decide: plain names, names that need an
// alias, links, a FIFO, directories and dot names. What is in none of the tables above must not
// appear in a listing.
class HostListing : public HostTempDir {
protected:
    void SetUp() override {
        HostTempDir::SetUp();
        put("levels.dat", "0123456789");
        put("README", "r");
        put("OK.TXT", "");
        for (const char* bad : {"toolongname.dat", "a.b.c", ".hidden", "x.abcd", "sp ace", "plus+.dat",
                                "trail.", "semi;.dat", "\xc3\xa9t\xc3\xa9.dat"}) {
            put(bad, "bad");
        }
        // A link to an ordinary file is listed as a file (LINK.DAT in FILES). The dangling link
        // and the FIFO made next are in no table, so a listing that showed them would fail the
        // comparison.
        ASSERT_EQ(symlink("levels.dat", "link.dat"), 0);
        ASSERT_EQ(symlink("nowhere", "dangle.dat"), 0);
        ASSERT_EQ(mkfifo("fifo", 0644), 0);
        make_dir("SUBDIR");
        make_dir("lower");
        make_dir(".hdir");
        put("SUBDIR/in.sub", "in");
    }
};

TEST_F(HostListing, OrdinaryFilesOnlyWithoutAttributes) {
    const std::vector<Found> found = list("*.*", 0);
    // Compares the order too: the service passes on the host's order and does not sort.
    EXPECT_EQ(names(found), host_order(FILES));
    for (const Found& f : found) {
        EXPECT_EQ(f.attribute, 0) << f;
    }
    const auto levels = std::find_if(found.begin(), found.end(), [](const Found& f) { return f.name == "LEVELS.DAT"; });
    // Must stop the test here, as the iterator is dereferenced next.
    ASSERT_NE(levels, found.end());
    EXPECT_EQ(levels->size, 10U);
}

// Runs once for directories alone and once with hidden and system entries added. The dot entries
// must lead in both, and the rest must follow in the host's order.
TEST_F(HostListing, DirectoriesWithDotsFirst) {
    // The cast is needed because the | yields an int, and a braced list in a range-for needs
    // elements of one type.
    for (const std::uint16_t attributes : {ATTR_DIRECTORY, std::uint16_t(ATTR_DIRECTORY | ATTR_HIDDEN | ATTR_SYSTEM)}) {
        const bool hidden = (attributes & ATTR_HIDDEN) != 0;
        const std::vector<Found> found = list("*.*", attributes);
        ASSERT_GE(found.size(), 2U);
        EXPECT_EQ(found[0], (Found{".", ATTR_DIRECTORY, 0}));
        EXPECT_EQ(found[1], (Found{"..", ATTR_DIRECTORY, 0}));
        const std::vector<std::string> all = names(found);
        EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()),
                  host_order(hidden ? joined({FILES, DIRECTORIES, HIDDEN}) : joined({FILES, DIRECTORIES})));
        for (const Found& f : found) {
            const bool directory = f.name == "." || f.name == ".." || f.name == "SUBDIR" || f.name == "LOWER" ||
                                   f.name == "HDIR~1";
            const bool dot_name = f.name == "HIDDEN~1" || f.name == "HDIR~1";
            // The attribute is built from the name: HDIR~1 must have both bits, HIDDEN~1 only the
            // hidden one, SUBDIR only the directory one and LEVELS.DAT none. The system bit is
            // asked for in the second run but reported for no entry.
            EXPECT_EQ(f.attribute, (directory ? ATTR_DIRECTORY : 0) | (dot_name ? ATTR_HIDDEN : 0)) << f;
        }
    }
}

TEST_F(HostListing, PatternsMatchDosStyle) {
    struct Row {
        const char* pattern;
        std::uint16_t attributes;
        std::vector<std::string> names;  // sorted
    };
    // A pattern without an extension matches only names without one, so "*" finds README but not
    // LEVELS.DAT, and "*.TXT" leaves out the dot entries even when directories are asked for.
    // Aliases are matched like real names. An unknown directory or another drive gives an empty
    // listing.
    const std::vector<Row> rows = {
        {"*.DAT", 0, {"LEVELS.DAT", "LINK.DAT", "PLUS~1.DAT", "SEMI~1.DAT", "TOOLON~1.DAT", "T~1.DAT"}},
        {"*.dat", 0, {"LEVELS.DAT", "LINK.DAT", "PLUS~1.DAT", "SEMI~1.DAT", "TOOLON~1.DAT", "T~1.DAT"}},
        {"L*.D?T", 0, {"LEVELS.DAT", "LINK.DAT"}},
        {"?EVELS.*", 0, {"LEVELS.DAT"}},
        {"LEVELS.DAT", 0, {"LEVELS.DAT"}},
        {"TOOLON~1.DAT", 0, {"TOOLON~1.DAT"}},
        {"*", 0, {"README", "SPACE~1", "TRAIL~1"}},
        {"*.", 0, {"README", "SPACE~1", "TRAIL~1"}},
        {"*", ATTR_DIRECTORY, {".", "..", "LOWER", "README", "SPACE~1", "SUBDIR", "TRAIL~1"}},
        {"*.TXT", ATTR_DIRECTORY, {"OK.TXT"}},
        {"SUBDIR\\*.*", 0, {"IN.SUB"}},
        {"subdir\\*.*", ATTR_DIRECTORY, {".", "..", "IN.SUB"}},
        {"NOTHING.*", ATTR_DIRECTORY, {}},
        {"NODIR\\*.*", 0, {}},
        {"B:\\*.*", 0, {}},
        {"", 0, {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> got = names(list(row.pattern, row.attributes));
        // The host's order differs between file systems, so it is sorted away here. The order is
        // bytewise, which puts TOOLON~1.DAT before T~1.DAT, as 'O' comes before '~'.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, row.names) << row.pattern;
    }
}

TEST_F(HostListing, RootHasNoDotEntries) {
    ASSERT_EQ(chdir("/"), 0);
    // This lists the real root of the machine, whose contents are unknown, so only the absence of
    // the dot entries can be tested.
    for (const Found& f : list("*.*", ATTR_DIRECTORY)) {
        EXPECT_NE(f.name, ".");
        EXPECT_NE(f.name, "..");
    }
    EXPECT_TRUE(list("..", ATTR_DIRECTORY).empty());
}

TEST_F(HostListing, AbandonedSearchesDoNotLeak) {
    // Reading /proc/self/fd opens a descriptor of its own, but it does so at each count, so the
    // counts can be compared.
    auto open_descriptors = [] { return entries("/proc/self/fd").size(); };
    const std::size_t before = open_descriptors();
    // Each pass drops a search that is still running without finishing it. Nothing closes it but
    // the next find_first.
    for (int i = 0; i < 200; ++i) {
        FindData data;
        ASSERT_TRUE(find_first("*.*", ATTR_DIRECTORY, data));
        ASSERT_NE(data.search, nullptr);
    }
    EXPECT_LE(open_descriptors(), before + 1);  // at most the last one stays open
    FindData stale;
    ASSERT_TRUE(find_first("*.*", 0, stale));
    FindData current;
    ASSERT_TRUE(find_first("*.*", 0, current));
    EXPECT_FALSE(find_next(stale));  // a newer search ended it
    EXPECT_TRUE(find_next(current));
    // This search ends the one held by current and then runs to its own end, so the count of
    // descriptors must be back where it started, with no allowance of one.
    EXPECT_EQ(list("*.*", 0).size(), FILES.size());
    EXPECT_EQ(open_descriptors(), before);
    // A FindData that no find_first has filled is refused, not continued from.
    FindData empty;
    EXPECT_FALSE(find_next(empty));
}

// ------------------------------------------------ the current directory ---

class HostDirectories : public HostTempDir {
protected:
    // The mixed case tells the two views apart: DOS must show SUB\DEEP while the host directory
    // stays Sub/Deep. levels.dat is there as a name that exists but cannot be changed into.
    void SetUp() override {
        HostTempDir::SetUp();
        make_dir("Sub");
        make_dir("Sub/Deep");
        put("levels.dat", "x");
    }
    // Drive 0 means the current one. The answer has neither a drive letter nor a leading
    // backslash.
    std::string dos_cwd() {
        char path[PATH_MAX] = {};
        EXPECT_TRUE(current_directory(0, path, sizeof path));
        return path;
    }
    // Asks the host directly, in its own spelling, so change_directory is not judged by another
    // service of the same layer.
    std::string host_cwd() {
        char path[PATH_MAX] = {};
        EXPECT_NE(getcwd(path, sizeof path), nullptr);
        return path;
    }
};

TEST_F(HostDirectories, CurrentDriveAndDirectoryAsDosShowsThem) {
    // The two services count drives differently: here C is 2, as A is 0, while current_directory
    // takes 3 for C, as 0 stands for the current drive.
    EXPECT_EQ(current_drive(), 2);
    ASSERT_EQ(chdir("Sub/Deep"), 0);
    // The scratch directory has an 8.3 name: DOS shows it in upper case.
    std::string expected = dos_base().substr(1) + "\\SUB\\DEEP";
    EXPECT_EQ(dos_cwd(), expected);
    char path[PATH_MAX] = {};
    EXPECT_TRUE(current_directory(3, path, sizeof path));
    EXPECT_EQ(std::string(path), expected);
    for (const int drive : {1, 2, 4, 26}) {
        EXPECT_FALSE(current_directory(static_cast<std::uint8_t>(drive), path, sizeof path)) << drive;
    }
    // Room for four characters and the terminator. It is filled with 'z' first, so a missing
    // terminator would show in the comparison. A path that is too long is cut and still counts as
    // success, but a buffer of size 0 fails.
    char small[5];
    std::memset(small, 'z', sizeof small);
    EXPECT_TRUE(current_directory(0, small, sizeof small));
    EXPECT_EQ(std::string(small), expected.substr(0, 4));
    EXPECT_FALSE(current_directory(0, small, 0));
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(dos_cwd(), "");
}

TEST_F(HostDirectories, ChangeDirectoryFollowsDosNames) {
    struct Row {
        const char* start;  // relative to the base
        std::string path;
        bool ok;
        std::string end;  // the host directory afterwards, relative to the base ("/" the root)
    };
    // Only single backslashes between names are accepted: a slash, a doubled backslash or one at
    // the end makes the path fail, though a lone "\" is the root. A drive letter may stand before
    // a relative or a full path, in either case, but only C works.
    const std::vector<Row> rows = {
        {"", "SUB", true, "Sub"},
        {"", "sub\\deep", true, "Sub/Deep"},
        {"", "C:Sub\\Deep", true, "Sub/Deep"},
        {"Sub/Deep", "..", true, "Sub"},
        {"Sub/Deep", "..\\..", true, ""},
        {"Sub/Deep", "..\\DEEP\\.", true, "Sub/Deep"},
        {"Sub", ".", true, "Sub"},
        {"Sub/Deep", dos_base(), true, ""},
        {"", "C:" + dos_base() + "\\SUB", true, "Sub"},
        {"Sub", "\\", true, "/"},
        {"Sub", "C:\\", true, "/"},
        {"Sub", "c:\\", true, "/"},
        {"", "B:\\", false, ""},
        {"", "A:SUB", false, ""},
        {"", "NOPE", false, ""},
        {"", "LEVELS.DAT", false, ""},
        {"", "SUB/DEEP", false, ""},
        {"", "SUB\\", false, ""},
        {"", "SUB\\\\DEEP", false, ""},
        {"", "", false, ""},
        {"", "C:", false, ""},
        {"", "\\..", false, ""},
        {"", "*", false, ""},
    };
    for (const Row& row : rows) {
        // Starts from an absolute path, so that no row depends on where the one before it ended.
        ASSERT_EQ(chdir((base_ + "/" + row.start).c_str()), 0);
        EXPECT_EQ(change_directory(row.path.c_str()), row.ok) << row.path;
        // A refused change must leave the current directory where it was, so the start is the
        // expected end.
        const std::string end = row.ok ? row.end : row.start;
        const std::string expected = end == "/" ? "/" : end.empty() ? base_ : base_ + "/" + end;
        EXPECT_EQ(host_cwd(), expected) << row.path;
    }
    EXPECT_FALSE(change_directory(nullptr));
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_FALSE(change_directory(".."));  // the root has none
    EXPECT_EQ(host_cwd(), "/");
}

}  // namespace

// A drive root of its own (the browser page's C:\): names, listings and the
// directory line stop at it, and the host's folders above it are out of reach.
class HostOwnRoot : public HostDirectories {
protected:
    // Puts the drive's root one level below the scratch directory. OUTSIDE.DAT really exists just
    // above that root, so failing to open it shows that the root stops the path and not that the
    // file is missing.
    void SetUp() override {
        HostDirectories::SetUp();
        make_dir("Drive");
        make_dir("Drive/Work");
        put("Drive/ROOT.DAT", "r");
        put("Drive/Work/IN.DAT", "i");
        put("OUTSIDE.DAT", "o");
        set_root_directory((base_ + "/Drive/").c_str());  // a trailing slash is dropped
        ASSERT_EQ(chdir((base_ + "/Drive/Work").c_str()), 0);
    }
    void TearDown() override {
        // The root is not part of the fixture, so without this it would stay set for the tests
        // that run later in the same process.
        set_root_directory("/");
        HostDirectories::TearDown();
    }
};

TEST_F(HostOwnRoot, NamesAndListingsStopAtTheRoot) {
    EXPECT_EQ(dos_cwd(), "WORK");
    EXPECT_EQ(open_and_read("\\ROOT.DAT"), "r");
    EXPECT_EQ(open_and_read("..\\ROOT.DAT"), "r");
    EXPECT_EQ(open_and_read("\\WORK\\IN.DAT"), "i");
    // From Work the first ".." reaches the drive's root and the second has nowhere to go. The
    // whole name fails; the extra step is not dropped to look in the root instead.
    EXPECT_EQ(open_and_read("..\\..\\OUTSIDE.DAT"), std::nullopt);
    EXPECT_FALSE(change_directory("..\\.."));
    EXPECT_TRUE(change_directory("\\"));
    EXPECT_EQ(host_cwd(), base_ + "/Drive");
    EXPECT_EQ(dos_cwd(), "");
    EXPECT_FALSE(change_directory(".."));
    std::vector<std::string> at_root = names(list("*.*", ATTR_DIRECTORY));
    std::sort(at_root.begin(), at_root.end());
    EXPECT_EQ(at_root, (std::vector<std::string>{"ROOT.DAT", "WORK"})) << "no dot entries at the root";
    // Outside the drive (a host directory above it) there is no DOS directory.
    ASSERT_EQ(chdir(base_.c_str()), 0);
    char path[PATH_MAX] = {};
    EXPECT_FALSE(current_directory(0, path, sizeof path));
    // A sibling whose name starts like the root's is not inside it.
    make_dir(base_ + "/Drive2");
    ASSERT_EQ(chdir((base_ + "/Drive2").c_str()), 0);
    // Drive2 begins with all the bytes of Drive, so comparing only the leading bytes of the two
    // paths would accept it.
    EXPECT_FALSE(current_directory(0, path, sizeof path));
}

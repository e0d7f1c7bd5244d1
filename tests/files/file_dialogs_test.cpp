/*
 * Drives the open, save and change-directory dialogs through a scripted backend and checks names,
 * files, the current directory and the text screen. A test queues keys, clicks and callbacks
 * first, then calls the dialog, which takes them in order, so the callbacks look at the screen and
 * lists while the dialog is still open. What must hold after closing is checked once the call
 * returns. The tests share process-wide state: the current directory, name_list, level_store and
 * video memory, so loops over several cases put back what the next case relies on.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/level_store.h"
#include "model/map_view.h"
#include "files/file_dialogs.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

namespace fs = std::filesystem;

// The line of the directory dialogs as "C:" and the host path in DOS
// spelling, its long names as the host layer's aliases.
std::string dos_path(const fs::path& path) {
    // The platform call reports the current directory of the process, so the path has to be
    // entered for a moment. Going back afterwards lets this run even inside a callback of an open
    // directory dialog without disturbing it.
    const fs::path back = fs::current_path();
    fs::current_path(path);
    char text[4096] = {};
    EXPECT_TRUE(platform::current_directory(0, text, sizeof text));
    fs::current_path(back);
    // The reported text carries neither drive nor leading backslash; at the host root it is empty
    // and the result is just "C:\".
    return std::string("C:\\") + text;
}

// Screen fields are padded with blanks to a fixed width; dropping them lets a test compare the
// text without knowing that width.
std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// Writes the names into fixed slots of LIST_NAME_SIZE bytes, cutting longer ones to leave room for
// the terminator. The '#' filling leaves no terminator in unused slots, so read back no more names
// than were given.
void fill_names(const std::vector<std::string>& names) {
    name_list.fill('#');
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::snprintf(name_list.data() + i * LIST_NAME_SIZE, LIST_NAME_SIZE, "%s", names[i].c_str());
    }
}

// Copies the first count slots out as strings. The copy stays valid when a later dialog fills
// name_list again; count must not go beyond the slots that hold terminated names.
std::vector<std::string> listed(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.emplace_back(name_list.data() + i * LIST_NAME_SIZE);
    }
    return names;
}

// Common ground of both dialog suites: a scratch directory, fresh levels and short names for the
// scripted input. The key helpers only queue; nothing is read until a dialog or another wait runs.
class FileDialogFixture : public test::Machine {
protected:
    test::ScratchDir dir;
    fs::path root;

    void SetUp() override {
        make_levels();
        // Taken while the scratch directory is still current. Tests that move elsewhere build
        // their paths from root and use it to come back.
        root = fs::current_path();
    }

    void enter() { backend.key(CH_ENTER, SCAN_ENTER); }
    void escape() { backend.key(CH_ESCAPE, SCAN_ESCAPE); }
    void tab() { backend.key(CH_TAB, SCAN_TAB); }
    void down() { backend.key(CH_NONE, SCAN_DOWN); }
    // Lets the keys before it be read before a mouse press arrives; a key
    // still in the buffer would win over the press.
    void settle() { backend.then([] {}); }
    // The release after a press that closed a dialog at once (the close
    // box) is left for the next wait; take it.
    static void take_release() { wait_event(WAIT_POLL_ONCE); }

    // Creates missing parents too, so "A/B/C" yields three nested directories, and a name that
    // already exists is no error.
    void make_dir(const std::string& name) const { fs::create_directories(root / name); }

    // Rows 1 to 24: everything but the clock's row.
    static std::vector<std::uint8_t> upper_screen() {
        // A row is 80 cells of two bytes, character and attribute, hence 160. The result is a
        // snapshot, not a view, so it can be compared after the screen has changed.
        return std::vector<std::uint8_t>(platform::video_memory(), platform::video_memory() + 24 * 160);
    }
};

class FileDialog : public FileDialogFixture {};

// A directory tree A\B\C under the scratch directory, the dialog opening in C.
class ChdirDialog : public FileDialogFixture {
protected:
    void SetUp() override {
        // The base must run first: it takes root from the current directory, which the last line
        // here moves down to C.
        FileDialogFixture::SetUp();
        make_dir("A/B/C");
        fs::current_path(root / "A/B/C");
    }
};

// ------------------------------------------------------------ names ---

TEST(FileName, AcceptsDosNamesAndRejectsTheRest) {
    // A bad value of 0 means accepted. The base may have 1 to 8 characters and the extension up to
    // 3, so "ABCDEFGH." passes and "ABCDEFGHI.A" fails on its ninth. Drive, path, wildcards and
    // lower case are allowed; a blank, a second dot or a byte from 0x80 up is not.
    const struct {
        const char* name;
        std::int16_t bad;
    } cases[] = {
        {"LEVELS.DAT", 0}, {"LEVELS", 0},    {"A.", 0},         {"ABCDEFGH.ABC", 0}, {"B:\\X.DAT", 0},
        {"levels.dat", 0}, {"*.*", 0},       {"", 1},           {"ABCDEFGHI", 1},    {"A.ABCD", 1},
        {"A.B.C", 1},      {".DAT", 1},      {".", 1},          {"MY FILE", 1},      {"A\x80.DAT", 1},
        {"A.\xFF", 1},     {"ABCDEFGH.", 0}, {"ABCDEFGHI.A", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_bad_file_name(c.name), c.bad) << '"' << c.name << '"';
    }
}

TEST(FileDialogNames, SortOrdersByCharacterCodesWithPrefixesFirst) {
    fill_names({"_X", "B.DAT", "AB", "A.", "..", "A", "Z9", "KEEP"});
    // Eight names are filled in but seven sorted. A sort that ran one too far would move KEEP from
    // the end to between B.DAT and Z9. By code '.' is below the letters and '_' above them, which
    // puts "A." before "AB" and "_X" after "Z9".
    sort_names(7);
    EXPECT_EQ(listed(8), (std::vector<std::string>{"..", "A", "A.", "AB", "B.DAT", "Z9", "_X", "KEEP"}))
        << "only the first n entries take part";

    // With no entry or a single one there is nothing to compare, so even a pair in the wrong order
    // has to stay as it is.
    for (std::int16_t n : {std::int16_t{0}, std::int16_t{1}}) {
        fill_names({"B", "A"});
        sort_names(n);
        EXPECT_EQ(listed(2), (std::vector<std::string>{"B", "A"})) << n;
    }
}

// ---------------------------------------------------------- listing ---

TEST_F(FileDialog, ListsOrdinaryFilesOnlyAndMarksNamesWithoutExtension) {
    dir.write("levels.dat", {});
    dir.write("README", {});
    dir.write("b.txt", {});
    dir.write(".hidden", {});
    dir.write("longername.dat", {});
    make_dir("SUB");
    // A name other than the usual LEVELS.DAT shows that the field is filled from the store, and
    // that cancelling leaves the store's name alone.
    std::strcpy(level_store.current_file_name, "MY.DAT");
    // Queued ahead of any key, so it sees the dialog as it first appears. The hidden file and the
    // subdirectory are missing from the list, and README has gained a dot.
    backend.then([&] {
        EXPECT_EQ(listed(open_dialog.item_count),
                  (std::vector<std::string>{"B.TXT", "LEVELS.DAT", "LONGER~1.DAT", "README."}));
        EXPECT_NE(text(4).find(" Open a file "), std::string::npos);
        // text takes the row, then the first and last column, both included: 24 to 28 are the five
        // characters of " Name". put_cell, attr and click take the column first.
        EXPECT_EQ(text(6, 24, 28), " Name");
        EXPECT_EQ(text(7, 25, 36), "MY.DAT      ") << "the field starts with the current file name";
        EXPECT_EQ(text(7, 45, 52), "  Open  ");
        EXPECT_EQ(text(14, 45, 52), " Cancel ");
        EXPECT_EQ(trim_right(text(17, 20, 59)), "  " + dos_path(root));
    });
    // Down in the name field moves into the list window. Its names start at row 7, so four names
    // end at row 10 and row 11 is blank.
    down();
    backend.then([&] {
        EXPECT_NE(text(6, 23, 38).find(" Files list "), std::string::npos);
        EXPECT_EQ(text(7, 24, 37), " B.TXT        ");
        EXPECT_EQ(text(9, 24, 37), " LONGER~1.DAT ");
        EXPECT_EQ(text(10, 24, 37), " README.      ");
        EXPECT_EQ(text(11, 24, 37), std::string(14, ' '));
    });
    // Escape closes one level at a time: the first leaves the list, the second the dialog.
    escape();  // the list
    escape();  // the dialog
    // The argument picks the dialog: 1 opens a file, 0 saves one.
    file_dialog(1);
    EXPECT_TRUE(backend.script_done());
    EXPECT_STREQ(level_store.current_file_name, "MY.DAT");
}

TEST_F(FileDialog, ListsAtMostOneHundredNames) {
    // Five files more than the list can hold. Which hundred get in depends on the order in which
    // the host returns entries, so the checks look at count, order, uniqueness and the pattern of
    // the names, not at particular names.
    for (int i = 0; i < 105; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        dir.write(name, {});
    }
    backend.then([&] {
        ASSERT_EQ(open_dialog.item_count, MAX_LIST_NAMES);
        const std::vector<std::string> names = listed(MAX_LIST_NAMES);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 100u);
        for (const std::string& n : names) {
            EXPECT_TRUE(n.size() == 8 && n[0] == 'F' && n.substr(4) == ".DAT") << n;
        }
    });
    escape();
    file_dialog(1);
    EXPECT_TRUE(backend.script_done());
}

// A directory of 100,000 files, half of them long names: the list window
// shows its first screenful from the first entries the host gives, sorted,
// without the directory being read through.
TEST_F(FileDialog, TheListOfAHundredThousandFilesShowsItsFirstScreenful) {
    constexpr int FILES = 100000;
    for (int i = 0; i < FILES; ++i) {
        // Even numbers give names that fit DOS as they are, at most "F99998.DAT"; odd ones give
        // long names with blanks that need an alias.
        const std::string name = i % 2 == 0 ? "F" + std::to_string(i) + ".DAT" : "my level set " + std::to_string(i) + ".dat";
        // The relative name puts the file into the scratch directory. Each descriptor is closed at
        // once, as this many could not stay open together.
        const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    std::vector<std::string> shown;
    down();
    backend.then([&] {
        // Rows 7 to 14 are the eight visible lines of the list. Columns 25 to 37 take a full
        // twelve-character name and the blank after it.
        for (int row = 7; row <= 14; ++row) {
            shown.push_back(trim_right(text(row, 25, 37)));
        }
    });
    escape();  // the list
    escape();  // the dialog
    // An empty set asks for no failures. It brackets the dialog for the sake of the call counts,
    // which are read before the faults are cleared again.
    platform::set_file_faults({});
    file_dialog(1);
    const long long entries_read = platform::host_calls().directory_entries;
    platform::clear_file_faults();
    EXPECT_TRUE(backend.script_done());
    ASSERT_EQ(open_dialog.item_count, MAX_LIST_NAMES);
    // name_list still holds the names after the dialog has closed, so they can be compared with
    // what the callback saw.
    EXPECT_EQ(shown, listed(8)) << "the first eight of the sorted names";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 8u);
    // The bound is loose: the host layer may read ahead of the hundred names, but 1,000 entries is
    // still a hundredth of the directory.
    EXPECT_LT(entries_read, 10 * MAX_LIST_NAMES) << "the directory is read only as far as the list goes";
}

TEST_F(FileDialog, DirectoryLineKeepsDriveAndTailOfALongPath) {
    const std::string base = dos_path(root);
    // 37 characters is the longest path shown whole, 38 the shortest that is cut.
    for (std::size_t length : {37u, 38u}) {
        ASSERT_LT(base.size() + 1, length) << "scratch path too long for this test";
        // Directories of DOS names, deep enough for a line of that length.
        fs::path deep = root / std::to_string(length);
        std::string composed = base + "\\" + std::to_string(length);
        while (composed.size() < length) {
            // Adds names of up to eight characters until the path has exactly the wanted length.
            // From 27 towards 37, a name of 8 would leave one character, enough for a separator
            // but not for a name behind it; so 7 are taken, giving 35, and the last step adds a
            // separator and one letter.
            std::size_t name = std::min<std::size_t>(8, length - composed.size() - 1);
            if (length - composed.size() - 1 - name == 1) {
                --name;  // no room for a separator and a name after it
            }
            // The letter follows from the length so far, 27 giving 'B' and 35 giving 'J', so
            // neighbouring levels differ. Upper-case names of at most eight letters need no alias,
            // so the DOS spelling equals composed.
            const std::string sub(name, static_cast<char>('A' + composed.size() % 26));
            deep /= sub;
            composed += "\\" + sub;
        }
        fs::create_directories(deep);
        fs::current_path(deep);
        ASSERT_EQ(composed.size(), length);

        // Marks on both sides of the line, which covers columns 20 to 59. They must survive,
        // proving that the drawing stays within its 40 cells.
        put_cell(19, 17, '<', 0x4F);
        put_cell(60, 17, '>', 0x4F);
        show_current_directory();
        // The cut form is drive and backslash, three dots and the last 31 characters, 37 in all.
        // At length 38 the four characters at 3 to 6 give way to the dots and the tail starts at
        // 7.
        const std::string shown =
            length > 37 ? composed.substr(0, 3) + "..." + composed.substr(composed.size() - 31) : composed;
        // Two blanks, up to 37 characters of path and blanks to the end make up the 40 columns.
        std::string line = "  " + shown;
        line.resize(40, ' ');
        EXPECT_EQ(text(17, 20, 59), line) << length;
        if (length == 38) {
            EXPECT_EQ(text(17, 22, 27), "C:\\...");
            EXPECT_EQ(text(17, 28, 58), composed.substr(7));
        }
        for (int col = 20; col <= 59; ++col) {
            EXPECT_EQ(attr(col, 17), 0x13) << col;
        }
        // A cell word has the attribute in its high byte and the character in the low one.
        EXPECT_EQ(get_cell_word(19, 17), 0x4F00 | '<');
        EXPECT_EQ(get_cell_word(60, 17), 0x4F00 | '>');
    }
    // The shortest path comes after the long ones, so this also shows that the rest of the old
    // text is blanked.
    fs::current_path("/");
    show_current_directory();
    EXPECT_EQ(text(17, 20, 59), "  C:\\" + std::string(35, ' '));
    fs::current_path(root);
}

// ------------------------------------------------------ open, save ---

TEST_F(FileDialog, OpenTakesTheTypedOrPickedNameWithItsDot) {
    // A decoy: it sorts first and has the size of a level file but holds only zeros, so picking
    // the wrong entry would not yield the name LEVEL 3.
    dir.write("A.DAT", std::vector<std::uint8_t>(170496, 0));
    dir.write("LEVELS", test::sample_levels_file());
    dir.write("README", test::sample_levels_file());
    const struct {
        const char* what;
        std::function<void()> choose;
        const char* file_name;
    } cases[] = {
        {"typed", [&] { backend.text("levels"); }, "LEVELS."},
        // The list holds A.DAT, LEVELS., README.; the pick goes into the field.
        {"picked", [&] { down(); down(); down(); enter(); }, "README."},
    };
    for (const auto& c : cases) {
        // Made anew for each case; otherwise the levels loaded by the first case could satisfy the
        // checks of the second.
        make_levels();
        level_store.current_level = 5;
        c.choose();
        // In the picked case the Enter within choose only moves the name from the list into the
        // field; this one opens the file.
        enter();
        file_dialog(1);
        EXPECT_TRUE(backend.script_done()) << c.what;
        EXPECT_STREQ(level_store.current_file_name, c.file_name) << c.what;
        EXPECT_STREQ(level_store.levels[3]->name, "LEVEL 3") << c.what;
        EXPECT_EQ(ch(2, 2), tile_look(5).ch) << c.what << ": the map shows the loaded level";
        EXPECT_EQ(attr(2, 2), tile_look(5).attr) << c.what;
    }
}

TEST_F(FileDialog, OpenReadsOnlyTheFlaggedLevelsAndKeepsTheFlags) {
    dir.write("X.DAT", test::sample_levels_file());
    // With a single flag set, level 7 must come from the file while its neighbour 6 keeps its
    // empty name. The flags themselves must come through unchanged.
    level_store.load_flags.fill(0);
    level_store.load_flags[7] = 1;
    backend.text("x.dat");
    enter();
    file_dialog(1);
    EXPECT_TRUE(backend.script_done());
    EXPECT_STREQ(level_store.levels[7]->name, "LEVEL 7");
    EXPECT_STREQ(level_store.levels[6]->name, "");
    EXPECT_EQ(std::count(level_store.load_flags.begin(), level_store.load_flags.end(), 1), 1);
    EXPECT_STREQ(level_store.current_file_name, "X.DAT");
}

TEST_F(FileDialog, FailedOpenStillTakesTheName) {
    backend.text("none");
    enter();
    backend.then([&] { EXPECT_NE(text(10).find("Can't read the file"), std::string::npos); });
    // This Enter closes the error box and ends the script. Unlike after an invalid name, the
    // dialog does not stay open when reading fails.
    enter();  // the error box
    file_dialog(1);
    EXPECT_TRUE(backend.script_done());
    EXPECT_STREQ(level_store.current_file_name, "NONE.");
    EXPECT_STREQ(level_store.levels[0]->name, "") << "the store is unchanged";
}

TEST_F(FileDialog, SaveWritesTheFileAndLeavesTheScreenAsBefore) {
    // file_name is the name as the store keeps it, in upper case and with a dot even when there is
    // no extension; on the host the file has no such trailing dot.
    const struct {
        const char* typed;
        bool click_save;
        const char* host_name;
        const char* file_name;
    } cases[] = {
        {"new", false, "NEW", "NEW."},
        {"My.Dat", true, "MY.DAT", "MY.DAT"},
    };
    for (const auto& c : cases) {
        // A marked cell makes the screen comparison fail if closing the dialog cleared the screen
        // instead of restoring it.
        put_cell(30, 20, 'q', 0x4E);
        const std::vector<std::uint8_t> before = upper_screen();
        backend.then([&] {
            EXPECT_NE(text(4).find(" Save a file "), std::string::npos);
            EXPECT_EQ(text(7, 45, 52), "  Save  ");
        });
        backend.text(c.typed);
        if (c.click_save) {
            settle();
            backend.click(47, 7);
        } else {
            enter();
        }
        file_dialog(0);
        EXPECT_TRUE(backend.script_done()) << c.typed;
        EXPECT_STREQ(level_store.current_file_name, c.file_name) << c.typed;
        ASSERT_TRUE(dir.exists(c.host_name)) << c.typed;
        EXPECT_EQ(dir.read(c.host_name).size(), 170496u) << c.typed;
        EXPECT_EQ(upper_screen(), before) << c.typed;
    }
}

TEST_F(FileDialog, CancelEscapeAndCloseBoxLeaveEverythingAsItWas) {
    // release_left marks the close box, which acts on the press and leaves the release unread. The
    // clicks here need no settle, as no key is queued before them.
    const struct {
        const char* what;
        std::function<void()> close;
        bool release_left;
    } cases[] = {
        {"Escape", [&] { escape(); }, false},
        {"Tab to Cancel, Enter", [&] { tab(); enter(); }, false},
        {"click on Cancel", [&] { backend.click(47, 14); }, false},
        {"click on the close box", [&] { backend.click(22, 4); }, true},
        {"typed, then Escape", [&] { backend.text("other"); escape(); }, false},
    };
    put_cell(30, 20, 'q', 0x4E);
    const std::vector<std::uint8_t> before = upper_screen();
    for (const auto& c : cases) {
        c.close();
        file_dialog(0);
        // Without this the leftover release would go to the dialog of the next case.
        if (c.release_left) {
            take_release();
        }
        EXPECT_TRUE(backend.script_done()) << c.what;
        EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT") << c.what;
        EXPECT_TRUE(dir.entries().empty()) << c.what;
        EXPECT_EQ(upper_screen(), before) << c.what;
    }
}

TEST_F(FileDialog, RejectedNameKeepsTheDialogOpenWithTheText) {
    backend.text("a.b.c");
    enter();
    backend.then([&] { EXPECT_NE(text(10).find("Invalid name of file"), std::string::npos); });
    enter();  // the error box
    // Runs after the error box is gone and shows the dialog waiting again with the text intact, so
    // the user can correct it.
    backend.then([&] {
        EXPECT_EQ(text(7, 25, 36), "a.b.c       ") << "as typed, not in upper case";
        EXPECT_NE(text(4).find(" Save a file "), std::string::npos);
    });
    escape();
    file_dialog(0);
    EXPECT_TRUE(backend.script_done());
    EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT");
    EXPECT_TRUE(dir.entries().empty());
}

// ------------------------------------------------- change directory ---

TEST_F(ChdirDialog, ListsSubdirectoriesAndTheParent) {
    // The fixture starts in C; this listing is about the scratch directory itself. Neither files,
    // with or without extension, nor the hidden .git may appear in it.
    fs::current_path(root);
    make_dir("SUB");
    make_dir(".git");
    dir.write("X.DAT", {});
    dir.write("NOEXT", {});
    backend.then([&] {
        EXPECT_EQ(listed(chdir_dialog.item_count), (std::vector<std::string>{"..", "A", "SUB"}));
        EXPECT_NE(text(4).find(" Change Directory "), std::string::npos);
        EXPECT_EQ(text(6, 24, 30), "New dir");
        EXPECT_EQ(text(7, 25, 36), "..          ");
        EXPECT_EQ(text(7, 45, 52), " Chdir  ");
        EXPECT_EQ(text(10, 45, 52), "   Ok   ");
        EXPECT_EQ(text(14, 45, 52), " Cancel ");
        EXPECT_EQ(trim_right(text(17, 20, 59)), "  " + dos_path(root));
    });
    // The list begins with ".." on row 7, which puts A on row 8.
    down();
    backend.then([&] {
        EXPECT_NE(text(6, 23, 38).find(" Dir name "), std::string::npos);
        EXPECT_EQ(text(8, 24, 37), " A            ");
    });
    escape();
    escape();
    change_directory_dialog();
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(fs::current_path(), root);
}

TEST_F(ChdirDialog, AtTheRootThereIsNoParent) {
    fs::current_path("/");
    // The host's own root is listed, whose contents the test cannot know. The first callback notes
    // the count and the later one compares with it; -1 can't be mistaken for a real count.
    std::int16_t count = -1;
    backend.then([&] {
        const std::vector<std::string> names = listed(chdir_dialog.item_count);
        EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
        count = chdir_dialog.item_count;
        EXPECT_EQ(trim_right(text(17, 20, 59)), "  C:\\");
    });
    // Enter on the field as it opened. At the root this is refused, and directory, listing and
    // path line must stay as they were.
    enter();
    backend.then([&] { EXPECT_NE(text(10).find("Not exist directory"), std::string::npos); });
    enter();  // the error box
    backend.then([&] {
        EXPECT_EQ(chdir_dialog.item_count, count);
        EXPECT_EQ(trim_right(text(17, 20, 59)), "  C:\\");
    });
    escape();
    change_directory_dialog();
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(fs::current_path(), fs::path("/"));
    fs::current_path(root);
}

TEST_F(ChdirDialog, CancelReturnsToTheStartAndOkKeepsTheLastChange) {
    // From the field one Tab reaches Ok and a second Cancel. The click cases call settle because
    // the two Enters of the loop are queued before them and must be read first.
    const struct {
        const char* what;
        std::function<void()> close;
        const char* ends_in;
        bool release_left;
    } cases[] = {
        {"Escape", [&] { escape(); }, "A/B/C", false},
        {"Enter on Cancel", [&] { tab(); tab(); enter(); }, "A/B/C", false},
        {"click on Cancel", [&] { settle(); backend.click(47, 14); }, "A/B/C", false},
        {"click on the close box", [&] { settle(); backend.click(22, 4); }, "A/B/C", true},
        {"Enter on Ok", [&] { tab(); enter(); }, "A", false},
        {"click on Ok", [&] { settle(); backend.click(47, 10); }, "A", false},
    };
    for (const auto& c : cases) {
        // Each case starts in C again, since the Ok cases leave the process in A.
        fs::current_path(root / "A/B/C");
        enter();  // ".." climbs to B
        // The directory really changes while the dialog is open, so Cancel has to undo it. As the
        // field still holds "..", the next Enter climbs once more.
        backend.then([&] {
            EXPECT_EQ(fs::current_path(), root / "A/B") << c.what;
            EXPECT_EQ(trim_right(text(17, 20, 59)), "  " + dos_path(root / "A/B")) << c.what;
            EXPECT_EQ(text(7, 25, 36), "..          ") << "the field keeps its text";
        });
        enter();  // and again to A
        c.close();
        change_directory_dialog();
        if (c.release_left) {
            take_release();
        }
        EXPECT_TRUE(backend.script_done()) << c.what;
        EXPECT_EQ(fs::current_path(), root / c.ends_in) << c.what;
    }
}

// Host names that DOS cannot spell: Cancel still returns to that very
// directory, not to one its DOS spelling would name (the root, or none).
TEST_F(ChdirDialog, CancelReturnsToADirectoryWhoseNameDosCannotSpell) {
    // A leading dot, a colon, a trailing dot and a backslash within a name. The return therefore
    // has to rest on the host path noted at the start.
    for (const char* name : {".hid", "a:b", "foo.", "back\\slash"}) {
        make_dir(name);
        fs::current_path(root / name);
        enter();  // ".." climbs to the scratch directory
        backend.then([&] { EXPECT_EQ(fs::current_path(), root) << name; });
        escape();
        change_directory_dialog();
        EXPECT_TRUE(backend.script_done()) << name;
        EXPECT_EQ(fs::current_path(), root / name) << name;
    }
}

TEST_F(ChdirDialog, ChangesIntoATypedOrPickedDirectory) {
    fs::current_path(root / "A");
    // Typed, in either case.
    backend.text("b");
    enter();
    backend.then([&] { EXPECT_EQ(listed(chdir_dialog.item_count), (std::vector<std::string>{"..", "C"})); });
    // Tab and Enter reach Ok, which keeps the change; the next dialog starts from A/B and relies
    // on that.
    tab();
    enter();
    change_directory_dialog();
    EXPECT_EQ(fs::current_path(), root / "A/B");

    // A pick from the list changes at once; the field holds the pick.
    down();
    // The first Down enters the list at "..", the second moves to C. No second Enter is needed
    // here, unlike in the file dialog.
    down();
    enter();
    backend.then([&] {
        EXPECT_EQ(fs::current_path(), root / "A/B/C");
        EXPECT_EQ(text(7, 25, 36), "C           ");
    });
    tab();
    enter();
    change_directory_dialog();
    EXPECT_EQ(fs::current_path(), root / "A/B/C");

    // A name that is no directory: the error, and the listing stays.
    fs::current_path(root / "A");
    backend.text("nothere");
    enter();
    backend.then([&] { EXPECT_NE(text(10).find("Not exist directory"), std::string::npos); });
    // Closes the error box only; the dialog goes on with the old listing and directory.
    enter();
    backend.then([&] {
        EXPECT_EQ(listed(chdir_dialog.item_count), (std::vector<std::string>{"..", "B"}));
        EXPECT_EQ(fs::current_path(), root / "A");
    });
    escape();
    change_directory_dialog();
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(fs::current_path(), root / "A");
}

// P acts on the field's ".." and climbs one level, while p does nothing. The highlight stays on
// the button afterwards, so from Cancel two more Tabs, by way of the field, lead to Ok. Ending
// with Ok matters: Cancel would return to C and hide the change.
TEST_F(ChdirDialog, UpperCasePActsAsChdirWhileAButtonHasTheHighlight) {
    const struct {
        const char* what;
        std::function<void()> keys;
        const char* ends_in;
    } cases[] = {
        {"P on Ok", [&] { tab(); backend.text("P"); enter(); }, "A/B"},
        {"p on Ok", [&] { tab(); backend.text("p"); enter(); }, "A/B/C"},
        // From Cancel, Tab goes to the field and then to Ok.
        {"P on Cancel", [&] { tab(); tab(); backend.text("P"); tab(); tab(); enter(); }, "A/B"},
    };
    for (const auto& c : cases) {
        fs::current_path(root / "A/B/C");
        c.keys();
        change_directory_dialog();
        EXPECT_TRUE(backend.script_done()) << c.what;
        EXPECT_EQ(fs::current_path(), root / c.ends_in) << c.what;
    }
}

}  // namespace

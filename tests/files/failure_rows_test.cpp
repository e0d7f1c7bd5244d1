// Each way the file routines and start-up can fail, end to end through the
// real routines or the program's entry: failures planned in the host layer,
// hostile kinds of file (directories, pipes, links, sparse giants), and
// read-only files and directories as the user nobody.  Every row checks the
// boxes shown (and no others), what the store, the look table or the screen
// hold afterwards, and every file on disk byte for byte as before.
//
// Rows that the routines' own tests already cover (missing files, the
// simple wrong lengths, the overwrite answers, a few planned write
// failures) are not repeated here.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/level_store.h"
#include "model/map_view.h"
#include "dialogs/dialog.h"
#include "failure_child.h"
#include "files/file_dialogs.h"
#include "files/help.h"
#include "files/levels_file.h"
#include "files/tile_looks.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::store_bytes;
using failure_child::Setup;
using platform::FileFaults;

// One record as it lies both in memory and in the file: the checks cut the file into pieces of
// this size. The 111 records of a levels file make its 170496 bytes, so a record is 1536 bytes.
constexpr std::size_t RECORD = sizeof(LevelRecord);

// Lets a row write its plan inside its table: the plan starts from a default FileFaults and sets
// just the fields the row needs. The fail_..._at numbers count calls of that kind from 1, and 0
// plans nothing.
FileFaults faults(const std::function<void(FileFaults&)>& plan) {
    FileFaults f;
    plan(f);
    return f;
}

const FileFaults NO_FAULTS{};

// Gives an empty string when getcwd fails, as it does once the current directory has been removed.
std::string current_dir() {
    char path[4096];
    return getcwd(path, sizeof path) != nullptr ? path : "";
}

// These names are the very pointers held in the tables. Rows are compared with them by address
// (row.box == WRITING, std::find in boxes), so a row must use these constants; a literal with the
// same words need not match.
const char* const CANT_READ = error_table[ERR_CANT_READ];
const char* const NOT_VALID = error_table[ERR_NOT_VALID_FILE];
const char* const READING = error_table[ERR_READING];
const char* const WRITING = error_table[ERR_WRITING];
const char* const CANT_WRITE = error_table[ERR_CANT_WRITE];
const char* const NO_DIRECTORY = error_table[ERR_NO_DIRECTORY];
const char* const OVERWRITE = question_table[QUESTION_OVERWRITE];
const char* const NO_FONT = question_table[QUESTION_NO_FONT];
const char* const NO_HELP = question_table[QUESTION_BUILTIN_HELP];

// Base of the fixtures below. A test queues its keys and probes first and then calls the routine,
// which takes them from the script as it asks for input; script_done afterwards shows that no
// queued step was left over, so a box that never came is noticed as well.
class Failure : public test::Machine {
protected:
    // Rows mix bare host calls such as mkdir("LEVELS.DAT") with dir.write, so the scratch
    // directory has to be the current one when a row is laid out.
    test::ScratchDir dir;

    // FailureAttributes and FailureStartup replace this without calling it, so their tests begin
    // without make_levels.
    void SetUp() override { make_levels(); }

    void enter() { backend.key(CH_ENTER, SCAN_ENTER); }
    void escape() { backend.key(CH_ESCAPE, SCAN_ESCAPE); }
    void yes() { backend.key('y', SCAN_Y); }

    // The boxes (errors and questions) shown in frames from `first` on, in
    // the order of their tables.
    std::vector<std::string> boxes_since(std::size_t first) const {
        // Each text is reported at most once however many frames show it, so a box that came twice
        // looks the same as one that came once.
        std::vector<std::string> seen;
        const auto& frames = backend.frames();
        auto look_for = [&](const char* text) {
            for (std::size_t f = first; f < frames.size(); ++f) {
                for (int row = 1; row <= 25; ++row) {
                    if (platform::headless::row_text(frames[f].data(), row).find(text) != std::string::npos) {
                        seen.emplace_back(text);
                        return;
                    }
                }
            }
        };
        // Results come in table order, errors before questions, and not in the order of time.
        // boxes() builds the expected list in the same order, which is what lets the two vectors
        // be compared directly.
        for (const char* text : error_table) {
            look_for(text);
        }
        for (const char* text : question_table) {
            look_for(text);
        }
        return seen;
    }
    // Puts the expected texts into table order, whatever order the caller names them in. A nullptr
    // matches no table entry and drops out: boxes({nullptr}) is empty, and boxes({OVERWRITE,
    // nullptr}) is the question alone, so rows without an error box need no case of their own.
    static std::vector<std::string> boxes(std::initializer_list<const char*> texts) {
        std::vector<std::string> out;
        for (const char* text : error_table) {
            if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
                out.emplace_back(text);
            }
        }
        for (const char* text : question_table) {
            if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
                out.emplace_back(text);
            }
        }
        return out;
    }
    // Starts a row: a frame unlike any before it, so that a box the same
    // as the last row's is recorded again.  The index of the row's frames.
    std::size_t new_frame() {
        // Wraps from 255 to 0, which does no harm: two rows in succession still get different
        // values.
        static std::uint8_t counter = 0;
        // Byte 23 * 160 = 3680 is the first character of row 24. It lies inside the 3840 bytes of
        // upper_screen(), so a test that compares the screen must take its copy after calling
        // new_frame().
        platform::video_memory()[23 * 160] = ++counter;
        backend.present();
        // Taken after the present, so the marked frame itself, and a box still standing in it, is
        // not counted for the new row.
        return backend.frames().size();
    }

    // Level i filled with its own byte, different for each salt.
    static void mark_store(std::uint8_t salt) {
        // memset keeps the low byte of i * 7 + salt. With salt 0x40, level 0 is filled with 64,
        // level 1 with 71, and level 110 with 834 - 768 = 66. Since 7 is odd, no two of the 111
        // levels share a byte, and a record put in the wrong place shows up.
        for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
            std::memset(level_store.levels[i], static_cast<int>(i * 7 + salt), RECORD);
        }
    }
    // The whole record as raw bytes, name and map together, in the form the file holds it, so it
    // can be compared with a slice of the file.
    static Bytes level_bytes(std::size_t i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(level_store.levels[i]);
        return Bytes(p, p + RECORD);
    }
    // What a save makes of the store: each cell on the edge of each map becomes 6, and the other
    // bytes of the record stay. The image is passed by value, so the caller's copy is untouched.
    // Doing it twice gives the same result as once.
    static Bytes with_border(Bytes image) {
        for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
            for (int y = 0; y < LEVEL_HEIGHT; ++y) {
                for (int x = 0; x < LEVEL_WIDTH; ++x) {
                    if (x == 0 || y == 0 || x == LEVEL_WIDTH - 1 || y == LEVEL_HEIGHT - 1) {
                        // The map comes first in its record, one byte a cell, row by row: cell x =
                        // 2, y = 0 of level 1 is at RECORD + 2.
                        image[level * RECORD + static_cast<std::size_t>(y * LEVEL_WIDTH + x)] = 6;
                    }
                }
            }
        }
        return image;
    }
    // The attribute file as it should be written from the present table: character then attribute
    // for the first 36 looks, 72 bytes. The table itself is longer, and the looks from 36 on are
    // not in the file.
    static Bytes looks_bytes(std::size_t count = 36) {
        Bytes out;
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(tile_looks[i].ch);
            out.push_back(tile_looks[i].attr);
        }
        return out;
    }
    // Rows 1 to 24, 24 * 160 = 3840 bytes. Row 25 is left out of the comparison.
    static Bytes upper_screen() { return Bytes(platform::video_memory(), platform::video_memory() + 24 * 160); }
    static void fill_screen() {
        for (int i = 0; i < platform::SCREEN_BYTES; ++i) {
            // A pattern over characters and attributes alike. A picture put back one row off would
            // differ, because 160 * 11 is not a multiple of 256.
            platform::video_memory()[i] = static_cast<std::uint8_t>(i * 11 + 3);
        }
    }
};

// ------------------------------------------------------- levels: load ---

// What load_levels leaves: levels before `loaded` come from the file, the
// level at `loaded` may be partly overwritten when a read failed, the rest
// keep what they held.
struct LoadRow {
    const char* what;
    // check does not call this; the loop over the rows does. Rows whose loop writes the file
    // itself leave it empty, and an empty std::function must not be called.
    std::function<void(test::ScratchDir&)> lay_out;
    // The name as the program is given it, in DOS form: it may carry a drive or a backslash,
    // unlike the host names used in lay_out.
    const char* name;
    FileFaults faults;
    const char* box;
    std::size_t loaded;
};

class FailureLoad : public Failure {
protected:
    // Runs one load over a store of known bytes and then judges each level by its place relative
    // to row.loaded. `file` is the content the levels that were read must match; for rows with
    // loaded = 0 it is not looked at.
    void check(const LoadRow& row, const Bytes& file) {
        SCOPED_TRACE(row.what);
        mark_store(0x40);
        const Bytes before = store_bytes();
        const std::size_t first = new_frame();
        // Set right before the load and cleared right after it, so the counts in the plan begin
        // with the load's own first open, seek and read.
        platform::set_file_faults(row.faults);
        // Each load row ends in an error box, and this Enter closes it. It must be queued before
        // the call, which does not return while the box is up.
        enter();
        load_levels(row.name);
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({row.box}));
        // With the seek to level 48 failing, levels 0 to 47 must equal the file, level 48 is not
        // judged, and levels 49 on must hold their old bytes. For the other boxes nothing was
        // read, so the level at `loaded` (level 0) is held to its old bytes too.
        for (std::size_t i = 0; i < LEVEL_COUNT; ++i) {
            const Bytes level = level_bytes(i);
            const Bytes old(before.begin() + static_cast<long>(i * RECORD),
                            before.begin() + static_cast<long>((i + 1) * RECORD));
            if (i < row.loaded) {
                EXPECT_EQ(level, Bytes(file.begin() + static_cast<long>(i * RECORD),
                                       file.begin() + static_cast<long>((i + 1) * RECORD)))
                    << "level " << i << " is read";
            } else if (i > row.loaded || row.box != READING) {
                EXPECT_EQ(level, old) << "level " << i << " keeps what it held";
            }
        }
        // A failure half-way must still close the file.
        EXPECT_EQ(platform::open_file_count(), 0);
    }
};

TEST_F(FailureLoad, TheStoreKeepsWhatTheFileCouldNotGive) {
    const Bytes file = test::sample_levels_file();
    auto valid = [&](test::ScratchDir& d) { d.write("LEVELS.DAT", file); };
    // A load makes one read for each level in order, so read 111 is level 110 and leaves 110
    // levels loaded. The rows go from names that cannot be opened, through lengths that are
    // refused, to reads and seeks that fail on the way.
    const std::vector<LoadRow> rows = {
        {"the open fails", valid, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_open_at = 1; }), CANT_READ, 0},
        {"a directory of that name", [](test::ScratchDir&) { mkdir("LEVELS.DAT", 0755); }, "LEVELS.DAT",
         NO_FAULTS, CANT_READ, 0},
        {"a named pipe of that name", [](test::ScratchDir&) { mkfifo("LEVELS.DAT", 0644); }, "LEVELS.DAT",
         NO_FAULTS, CANT_READ, 0},
        {"a dangling link", [](test::ScratchDir&) { ASSERT_EQ(symlink("nowhere", "LEVELS.DAT"), 0); }, "LEVELS.DAT", NO_FAULTS,
         CANT_READ, 0},
        {"a loop of links",
         [](test::ScratchDir&) {
             // The two links point at each other, so following either never reaches a file and the
             // open fails in the host.
             ASSERT_EQ(symlink("LOOP.DAT", "LEVELS.DAT"), 0);
             ASSERT_EQ(symlink("LEVELS.DAT", "LOOP.DAT"), 0);
         },
         "LEVELS.DAT", NO_FAULTS, CANT_READ, 0},
        {"another drive", valid, "A:LEVELS.DAT", NO_FAULTS, CANT_READ, 0},
        {"the length cannot be found", valid, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_seek_at = 1; }),
         NOT_VALID, 0},
        // 4 GiB more than a levels file: its length taken in 32 bits would pass.
        {"a sparse file of 4 GiB and 170496 bytes",
         [](test::ScratchDir& d) {
             // Writes an empty file first and then stretches it: truncate leaves a hole, so the 4
             // GiB take up almost no disk.
             d.write("LEVELS.DAT", {});
             ASSERT_EQ(truncate("LEVELS.DAT", (1LL << 32) + LEVELS_FILE_SIZE), 0);
         },
         "LEVELS.DAT", NO_FAULTS, NOT_VALID, 0},
        {"the first read fails", valid, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_read_at = 1; }), READING, 0},
        {"the last read fails", valid, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_read_at = 111; }), READING,
         110},
        // Seek 1 finds the length, seek k + 2 goes to level k.
        {"the seek to level 48 fails", valid, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_seek_at = 50; }),
         READING, 48},
        {"the first read is short", valid, "LEVELS.DAT", faults([](FileFaults& f) { f.short_read_at = 1; }), READING,
         0},
    };
    // The directory is emptied for each row, since a directory, pipe or link left under the name
    // would spoil the next layout.
    for (const LoadRow& row : rows) {
        dir.clear();
        row.lay_out(dir);
        check(row, file);
    }
}

// The DOS calls are served from one host read of the whole file: the
// host's own failures under them give the rows of the calls they serve.
TEST_F(FailureLoad, TheHostsReadErrorsGiveTheRowsOfTheReads) {
    const Bytes file = test::sample_levels_file();
    // Plans a host read that delivers `bytes` bytes and then fails. A level counts as read only if
    // its whole record arrived: 48 * RECORD + RECORD / 2 bytes give levels 0 to 47 and half of 48,
    // and one byte less than the file gives 110 whole levels.
    const auto host_read = [](long bytes, int error) {
        return faults([=](FileFaults& f) {
            f.host_step = platform::HostStep::READ;
            f.host_error = error;
            f.host_read_bytes = bytes;
        });
    };
    const std::vector<LoadRow> rows = {
        {"EIO at once", {}, "LEVELS.DAT", host_read(0, EIO), READING, 0},
        {"EIO half-way through level 48", {}, "LEVELS.DAT", host_read(48 * RECORD + RECORD / 2, EIO), READING, 48},
        {"EIO at the last byte", {}, "LEVELS.DAT", host_read(LEVELS_FILE_SIZE - 1, EIO), READING, 110},
    };
    for (const LoadRow& row : rows) {
        dir.clear();
        dir.write("LEVELS.DAT", file);
        check(row, file);
    }
    // Whatever the number of levels read, the host reads the file once.
    platform::set_file_faults(NO_FAULTS);
    // The last row's file is still in place and sound, so the same load now succeeds. The counts
    // below are expected for this load alone, although the rows above read the file too.
    ASSERT_TRUE(load_levels("LEVELS.DAT"));
    EXPECT_EQ(platform::host_calls().reads, 1);
    EXPECT_EQ(platform::host_calls().writes, 0);
    platform::clear_file_faults();
}

TEST_F(FailureLoad, UnreadableFilesAsAnUnprivilegedUser) {
    const Bytes file = test::sample_levels_file();
    // Run as nobody because the permission bits would not stop root, and the rows would then load
    // the file normally.
    failure_child::run(Setup::NOBODY, dir.path(), [&] {
        const std::vector<LoadRow> rows = {
            {"a file without read permission",
             [&](test::ScratchDir& d) {
                 d.write("LEVELS.DAT", file);
                 // Mode 0200 lets the owner write but not read. It is set after the write, once
                 // the content is in place.
                 chmod("LEVELS.DAT", 0200);
             },
             "LEVELS.DAT", NO_FAULTS, CANT_READ, 0},
            {"a directory that cannot be searched",
             [&](test::ScratchDir& d) {
                 mkdir("SUB", 0755);
                 d.write("SUB/LEVELS.DAT", file);
                 // Without the execute bit a directory cannot be passed through, so the file
                 // inside is out of reach although its own mode is not changed. The file has to be
                 // written before the bit goes.
                 chmod("SUB", 0600);
             },
             "SUB\\LEVELS.DAT", NO_FAULTS, CANT_READ, 0},
        };
        for (const LoadRow& row : rows) {
            row.lay_out(dir);
            check(row, file);
        }
    });
}

// ------------------------------------------------------- levels: save ---

struct SaveRow {
    const char* what;
    std::function<void(test::ScratchDir&)> lay_out;  // LEVELS.DAT holds the old levels unless it changes that
    const char* name;
    FileFaults faults;
    bool asked;       // the overwrite question comes, and is answered Yes
    const char* box;  // nullptr: the save works
};

class FailureSave : public Failure {
protected:
    // The old content differs from the marked store, so a file that was replaced, wholly or in
    // part, cannot pass for the old one.
    const Bytes old = test::sample_levels_file();

    // Runs one save; the host file `host_name` holds the old levels (or
    // nothing) before, and after a failure still does.
    void check(const SaveRow& row, const std::string& host_name = "LEVELS.DAT") {
        SCOPED_TRACE(row.what);
        mark_store(0x60);
        const Bytes before = store_bytes();
        bool existed = false;
        const Bytes on_disk = read_host(host_name, existed);
        // The list of names catches what the file's bytes cannot: a temporary left behind, or a
        // file made where there was none.
        const std::vector<std::string> entries = dir.entries();
        const std::size_t first = new_frame();
        // The keys are queued in the order they are needed: the question comes before anything is
        // written, the error box after it.
        if (row.asked) {
            yes();
        }
        if (row.box != nullptr) {
            enter();
        }
        platform::set_file_faults(row.faults);
        save_levels(row.name);
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        if (row.asked) {
            EXPECT_EQ(boxes_since(first), boxes({OVERWRITE, row.box}));
        } else {
            EXPECT_EQ(boxes_since(first), boxes({row.box}));
        }
        const bool saved = row.box == nullptr;
        // The border is put into the store once the file could be opened or made, so a save that
        // then fails with WRITING leaves the border in memory while the disk keeps the old file. A
        // save refused with CANT_WRITE has not touched the store.
        const bool border = saved || row.box == WRITING;
        EXPECT_EQ(store_bytes(), border ? with_border(before) : before)
            << (border ? "the border rule is applied" : "the store is unchanged");
        bool exists = false;
        const Bytes after = read_host(host_name, exists);
        if (saved) {
            EXPECT_TRUE(exists);
            EXPECT_EQ(after, with_border(before)) << "the saved file is the store";
        } else {
            // For a dangling link both flags are false, since access follows the link; the list of
            // names below is what shows that the link is still there.
            EXPECT_EQ(exists, existed);
            EXPECT_EQ(after, on_disk) << "the file is byte for byte as before";
            EXPECT_EQ(dir.entries(), entries) << "no temporary file and no new file";
        }
        EXPECT_EQ(platform::open_file_count(), 0);
    }

    // Sets `exists` for anything that can be reached under the name, but gives bytes for a regular
    // file only. Directories and pipes come back empty without being opened; opening a pipe to
    // read it would wait for a writer.
    Bytes read_host(const std::string& name, bool& exists) const {
        exists = access(dir.file(name).c_str(), F_OK) == 0;
        struct stat st {};
        if (!exists || stat(dir.file(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return {};
        }
        return dir.read(name);
    }
};

TEST_F(FailureSave, AFailedSaveLeavesTheOldFileOrNoFile) {
    auto existing = [&](test::ScratchDir& d) { d.write("LEVELS.DAT", old); };
    auto none = [](test::ScratchDir&) {};
    // Writes 1 to 111 are the records and write 112 cuts the file at its new end. Disk space is
    // tried on both sides of the limit: 170495 bytes must fail and 170496 must do. In each failed
    // row the old file, or its absence, has to survive.
    const std::vector<SaveRow> rows = {
        {"the seek to the start fails", existing, "LEVELS.DAT",
         faults([](FileFaults& f) { f.fail_seek_at = 1; }), true, WRITING},
        {"the seek of a new file fails", none, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_seek_at = 1; }),
         false, WRITING},
        // The open fails, so a create over the file starts it empty: the
        // failed seek must not let that empty file replace the old one.
        {"the open fails, the create over the file works, the seek fails", existing, "LEVELS.DAT",
         faults([](FileFaults& f) {
             // With the first open failing, the save takes the file for missing and goes on to
             // create it. That is why this row expects no overwrite question although the file is
             // there.
             f.fail_open_at = 1;
             f.fail_seek_at = 1;
         }),
         false, WRITING},
        {"the first record's write fails", existing, "LEVELS.DAT",
         faults([](FileFaults& f) { f.fail_write_at = 1; }), true, WRITING},
        {"the last record's write fails", existing, "LEVELS.DAT",
         faults([](FileFaults& f) { f.fail_write_at = 111; }), true, WRITING},
        {"the cut after the last record fails", existing, "LEVELS.DAT",
         faults([](FileFaults& f) { f.fail_write_at = 112; }), true, WRITING},
        {"the disk is one byte short", existing, "LEVELS.DAT",
         faults([](FileFaults& f) { f.disk_space = LEVELS_FILE_SIZE - 1; }), true, WRITING},
        {"the disk has just room", existing, "LEVELS.DAT",
         faults([](FileFaults& f) { f.disk_space = LEVELS_FILE_SIZE; }), true, nullptr},
        {"a new file's first write fails", none, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_write_at = 1; }),
         false, WRITING},
        {"a new file's commit fails", none, "LEVELS.DAT", faults([](FileFaults& f) { f.fail_commit = true; }), false,
         WRITING},
        {"open and create both fail", existing, "LEVELS.DAT", faults([](FileFaults& f) {
             // Both ways to the file are closed, so the save ends before any write: the box is
             // CANT_WRITE, and the border is not applied to the store.
             f.fail_open_at = 1;
             f.fail_create_at = 1;
         }),
         false, CANT_WRITE},
        {"a directory of that name", [](test::ScratchDir&) { mkdir("LEVELS.DAT", 0755); }, "LEVELS.DAT",
         NO_FAULTS, false, CANT_WRITE},
        {"a named pipe of that name", [](test::ScratchDir&) { mkfifo("LEVELS.DAT", 0644); }, "LEVELS.DAT",
         NO_FAULTS, false, CANT_WRITE},
        {"a dangling link", [](test::ScratchDir&) { ASSERT_EQ(symlink("nowhere/x", "LEVELS.DAT"), 0); }, "LEVELS.DAT", NO_FAULTS,
         false, CANT_WRITE},
        // No write bit is DOS's read-only attribute, which holds for root too.
        {"a file without write bits", [&](test::ScratchDir& d) {
             d.write("LEVELS.DAT", old);
             chmod("LEVELS.DAT", 0444);
         }, "LEVELS.DAT", NO_FAULTS, false, CANT_WRITE},
    };
    for (const SaveRow& row : rows) {
        dir.clear();
        row.lay_out(dir);
        check(row);
    }
}

// The new content reaches the host in one write at the close: each host
// step that fails there (full disk, EIO) is the usual failed write, and
// leaves the old file or no file, and no temporary.
TEST_F(FailureSave, TheHostsErrorsAtEachStepAreFailedWrites) {
    using platform::HostStep;
    auto existing = [&](test::ScratchDir& d) { d.write("LEVELS.DAT", old); };
    auto none = [](test::ScratchDir&) {};
    // Plans the failure of one host step with a given errno.
    const auto host = [](HostStep step, int error) {
        return faults([=](FileFaults& f) {
            f.host_step = step;
            f.host_error = error;
        });
    };
    struct Step {
        const char* what;
        HostStep step;
        int error;
    };
    // The steps in the order a save goes through them: make the temporary, write it, flush it,
    // rename it over the name. The old file is not touched before the rename, so a failure at any
    // of them can leave it whole.
    const Step steps[] = {
        {"the temporary cannot be made", HostStep::MAKE_TEMPORARY, EIO},
        {"the disk is full", HostStep::WRITE, ENOSPC},
        {"the write meets EIO", HostStep::WRITE, EIO},
        {"the flush meets EIO", HostStep::SYNC, EIO},
        {"the rename meets EIO", HostStep::RENAME, EIO},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step is tried over an old file, where the question comes first, and with no file,
        // where it does not. In the second case the save must leave no file at all.
        for (const bool file_there : {true, false}) {
            dir.clear();
            (file_there ? std::function<void(test::ScratchDir&)>(existing) : none)(dir);
            // check does not run the lay_out of its row; the statement above has already laid out
            // the directory for either case.
            check(SaveRow{file_there ? "over the old file" : "a new file", existing, "LEVELS.DAT",
                          host(step.step, step.error), file_there, WRITING});
        }
    }
    // However many records are written, the host writes once, and reads
    // nothing of a file that the save cuts to its records.
    for (const bool file_there : {true, false}) {
        dir.clear();
        if (file_there) {
            // 5000 bytes longer than a levels file, so any old bytes left past the last record
            // would show in the comparison with the store at the end.
            dir.write("LEVELS.DAT", Bytes(LEVELS_FILE_SIZE + 5000, 0x33));
            yes();
        }
        platform::set_file_faults(NO_FAULTS);
        ASSERT_TRUE(save_levels("LEVELS.DAT"));
        EXPECT_EQ(platform::host_calls().writes, 1);
        EXPECT_EQ(platform::host_calls().reads, 0);
        platform::clear_file_faults();
        // The store is read after the save, when the border is already in it, so it equals the
        // file without with_border.
        EXPECT_EQ(dir.read("LEVELS.DAT"), store_bytes());
    }
}

TEST_F(FailureSave, ReadOnlyFilesAndDirectoriesAsAnUnprivilegedUser) {
    // As nobody, because root could write in spite of these modes. The layout is made inside as
    // well, so that the files belong to the user who then tries to save.
    failure_child::run(Setup::NOBODY, dir.path(), [&] {
        mkdir("RO", 0755);
        dir.write("RO/LEVELS.DAT", old);
        // The directory is closed only after the file is in it. The file's own mode is left alone:
        // what refuses this save is the directory.
        chmod("RO", 0555);
        mkdir("EMPTY", 0555);
        dir.write("LEVELS.DAT", old);
        // The directory around this file can be written, and a rename over the file would succeed
        // in the host. The refusal must therefore come from the file's own mode.
        chmod("LEVELS.DAT", 0444);
        check({"a read-only file", {}, "LEVELS.DAT", NO_FAULTS, false, CANT_WRITE});
        check({"a file in a read-only directory", {}, "RO\\LEVELS.DAT", NO_FAULTS, false, CANT_WRITE},
              "RO/LEVELS.DAT");
        check({"a new file in a read-only directory", {}, "EMPTY\\LEVELS.DAT", NO_FAULTS, false, CANT_WRITE},
              "EMPTY/LEVELS.DAT");
        // Lists the two directories themselves, so a temporary left inside them is noticed too.
        EXPECT_EQ(dir.entries("RO"), std::vector<std::string>{"LEVELS.DAT"});
        EXPECT_TRUE(dir.entries("EMPTY").empty());
    });
}

// A file its user may write but not read is still asked about before it
// is replaced, and keeps its mode.
TEST_F(FailureSave, AWriteOnlyFileIsAskedAboutFirst) {
    mark_store(0x60);
    // Worked out before the run as nobody, for the comparison after it. The store is still as
    // marked when the save starts, so this is what the file must hold in the end.
    const Bytes saved = with_border(store_bytes());
    failure_child::run(Setup::NOBODY, dir.path(), [&] {
        dir.write("LEVELS.DAT", old);
        chmod("LEVELS.DAT", 0200);
        const std::size_t first = new_frame();
        // No ends the save with nothing more to answer: no error box follows, so no Enter is
        // queued.
        backend.key('n', SCAN_N);
        save_levels("LEVELS.DAT");
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({OVERWRITE}));
        const std::size_t second = new_frame();
        yes();
        save_levels("LEVELS.DAT");
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(second), boxes({OVERWRITE}));
        struct stat st {};
        EXPECT_EQ(stat("LEVELS.DAT", &st), 0);
        // The content is replaced by a new file renamed over the old one, so the mode survives
        // only if the save gives it to the new file. 0200 is not a mode a new file would normally
        // get.
        EXPECT_EQ(st.st_mode & 07777, 0200u);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"LEVELS.DAT"});
    });
    // When the run as nobody was skipped nothing was saved, and there is no file to read back.
    if (!IsSkipped()) {
        // Its owner (nobody, or this user when not root) may not read it
        // either: opened up to be read back.
        ASSERT_EQ(chmod(dir.file("LEVELS.DAT").c_str(), 0600), 0);
        EXPECT_EQ(dir.read("LEVELS.DAT"), saved);
    }
}

TEST_F(FailureSave, TheDirectoryVanishes) {
    const std::string gone = dir.file("GONE");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    // The host lets a process stay in a directory that has been removed, but no file can be
    // created there any more. The save must report that and must not fall back to another
    // directory.
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    mark_store(0x70);
    const Bytes before = store_bytes();
    enter();
    save_levels("LEVELS.DAT");
    EXPECT_EQ(boxes_since(0), boxes({CANT_WRITE}));
    // The file could not even be created, so the store stays without the border.
    EXPECT_EQ(store_bytes(), before);
    EXPECT_TRUE(dir.entries().empty()) << "nothing is written anywhere else";

    // Removed while the overwrite question is up: the temporary that the
    // save writes goes with it, and the rename at the end finds nothing.
    const std::string work = dir.file("WORK");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(chdir(work.c_str()), 0);
    dir.write("WORK/LEVELS.DAT", old);
    const std::size_t first = new_frame();
    // Queued before the answer, so it runs while the question is waiting: the file has been found
    // and asked about, and the directory goes before Yes is read. The Enter after it is for the
    // error box.
    backend.then([&] { std::filesystem::remove_all(work); });
    yes();
    enter();
    save_levels("LEVELS.DAT");
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(boxes_since(first), boxes({OVERWRITE, WRITING}));
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_EQ(platform::open_file_count(), 0);

    // Moved away while the question is up: the save follows the directory
    // and replaces the very file it asked about, and nothing is left in it.
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(chdir(work.c_str()), 0);
    dir.write("WORK/LEVELS.DAT", old);
    const std::string moved = dir.file("MOVED");
    const std::size_t again = new_frame();
    // The path changes but the directory is the same one, and the process stays in it. A save that
    // went by the old path would fail here or write elsewhere.
    backend.then([&] { std::filesystem::rename(work, moved); });
    yes();
    save_levels("LEVELS.DAT");
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(boxes_since(again), boxes({OVERWRITE}));
    EXPECT_EQ(dir.read("MOVED/LEVELS.DAT"), store_bytes());
    EXPECT_FALSE(std::filesystem::exists(work));
    // The old content is put back so that a second, ordinary save in the moved directory has
    // something to replace; without it the check after it would pass even if nothing were written.
    dir.write("MOVED/LEVELS.DAT", old);
    ASSERT_EQ(chdir(moved.c_str()), 0);
    yes();
    save_levels("LEVELS.DAT");
    EXPECT_EQ(dir.read("MOVED/LEVELS.DAT"), store_bytes());
    EXPECT_EQ(dir.entries("MOVED"), std::vector<std::string>{"LEVELS.DAT"});
    // Ends the test in the scratch directory, where bare names are expected to lead.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

// --------------------------------------------------- attribute file ---

class FailureAttributes : public Failure {
protected:
    // The tests change the look table, which is shared by the whole program, so each starts from
    // the built-in one.
    void SetUp() override { tile_looks = builtin_tile_looks; }

    // 72 bytes are 36 looks of two bytes, so each look read from such a file has `fill` as both
    // character and attribute.
    static Bytes file_of(std::uint8_t fill) { return Bytes(72, fill); }
};

TEST_F(FailureAttributes, LoadKeepsTheLooksTheFileCouldNotGive) {
    struct Row {
        const char* what;
        std::function<void()> lay_out;
        FileFaults faults;
        const char* box;
        std::size_t read;  // entries replaced from the file
        bool file_made;    // the missing file is made from the table
    };
    auto valid = [&] { dir.write("KRONTVIX.ATR", file_of(0x99)); };
    // A load makes one read for each look, so a failure at read 5 leaves 4 looks replaced; for the
    // host's read the same place is 8 bytes in. Seek 1 finds the length and seek 2 goes back to
    // the start. When the file is missing the load turns into a save, and the counts then belong
    // to that save's seeks and writes.
    const std::vector<Row> rows = {
        {"the fifth read fails", valid, faults([](FileFaults& f) { f.fail_read_at = 5; }), READING, 4, false},
        {"the host's read meets EIO at the fifth look", valid, faults([](FileFaults& f) {
             f.host_step = platform::HostStep::READ;
             f.host_error = EIO;
             f.host_read_bytes = 8;
         }),
         READING, 4, false},
        {"the seek to the start fails", valid, faults([](FileFaults& f) { f.fail_seek_at = 2; }), READING, 0, false},
        {"the length cannot be found", valid, faults([](FileFaults& f) { f.fail_seek_at = 1; }), NOT_VALID, 0,
         false},
        {"a file of 4 GiB and 72 bytes",
         [&] {
             dir.write("KRONTVIX.ATR", {});
             // The low 32 bits of this length are 72, the right size, so the file is refused only
             // if the whole length is looked at.
             ASSERT_EQ(truncate("KRONTVIX.ATR", (1LL << 32) + 72), 0);
         },
         NO_FAULTS, NOT_VALID, 0, false},
        // Missing, and what would make it fails.
        {"a directory of that name", [] { mkdir("KRONTVIX.ATR", 0755); }, NO_FAULTS, CANT_WRITE, 0, false},
        {"missing, and the new file's seek fails", [] {}, faults([](FileFaults& f) { f.fail_seek_at = 1; }), WRITING,
         0, false},
        {"missing, and the new file's write fails", [] {}, faults([](FileFaults& f) { f.fail_write_at = 3; }),
         WRITING, 0, false},
        {"unopenable: made again from the table", valid, faults([](FileFaults& f) { f.fail_open_at = 1; }), nullptr,
         0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dir.clear();
        row.lay_out();
        tile_looks = builtin_tile_looks;
        // Look 38 lies past the 36 the file holds, so it must keep this value whatever the load
        // does.
        tile_looks[38] = {0x12, 0x34};
        const TileLookTable before = tile_looks;
        struct stat st {};
        const bool had_file = stat("KRONTVIX.ATR", &st) == 0 && S_ISREG(st.st_mode);
        // The sparse file must not be read into memory, so its content is left out of the
        // comparison; that it is still there is checked below.
        const bool small = had_file && st.st_size < 1000;
        const Bytes old = small ? dir.read("KRONTVIX.ATR") : Bytes{};
        const std::size_t first = new_frame();
        if (row.box != nullptr) {
            enter();
        }
        platform::set_file_faults(row.faults);
        load_tile_looks();
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({row.box}));
        for (std::size_t i = 0; i < TILE_LOOK_COUNT; ++i) {
            // Looks before row.read come from the file of 0x99 bytes, the rest are as before the
            // load, including look 38.
            const TileLook want = i < row.read ? TileLook{0x99, 0x99} : before[i];
            EXPECT_EQ(tile_looks[i], want) << "look " << i;
        }
        const bool has_file = stat("KRONTVIX.ATR", &st) == 0 && S_ISREG(st.st_mode);
        if (row.file_made) {
            // The old file held 0x99 bytes, so finding the table's bytes here proves that it was
            // made again and not simply left.
            EXPECT_EQ(dir.read("KRONTVIX.ATR"), looks_bytes());
        } else {
            EXPECT_EQ(has_file, had_file) << "a failed save leaves no file";
            if (small) {
                EXPECT_EQ(dir.read("KRONTVIX.ATR"), old);
            }
        }
        EXPECT_EQ(platform::open_file_count(), 0);
        // Passes for an empty directory too, as in the rows where the file could not be made.
        for (const std::string& e : dir.entries()) {
            EXPECT_EQ(e, "KRONTVIX.ATR") << "no temporary is left";
        }
    }
}

TEST_F(FailureAttributes, AFailedSaveLeavesTheOldFile) {
    struct Row {
        const char* what;
        std::size_t old_size;
        FileFaults faults;
        const char* box;
    };
    // Writes 1 to 36 are the looks and write 37 is the cut, which drops the 28 extra bytes of a
    // 100-byte file. Space for 71 bytes is too little and 72 is just enough. No overwrite question
    // is expected in any row: this save replaces its file without asking.
    const std::vector<Row> rows = {
        {"the first write fails", 72, faults([](FileFaults& f) { f.fail_write_at = 1; }), WRITING},
        {"the last write fails", 72, faults([](FileFaults& f) { f.fail_write_at = 36; }), WRITING},
        {"the cut of a longer file fails", 100, faults([](FileFaults& f) { f.fail_write_at = 37; }), WRITING},
        {"the seek to the start fails", 72, faults([](FileFaults& f) { f.fail_seek_at = 1; }), WRITING},
        {"the disk is one byte short", 72, faults([](FileFaults& f) { f.disk_space = 71; }), WRITING},
        {"the commit fails", 72, faults([](FileFaults& f) { f.fail_commit = true; }), WRITING},
        {"the open fails, the create over it then the write", 72, faults([](FileFaults& f) {
             f.fail_open_at = 1;
             f.fail_write_at = 2;
         }),
         WRITING},
        {"the disk has just room", 72, faults([](FileFaults& f) { f.disk_space = 72; }), nullptr},
        {"the host's write finds the disk full", 72, faults([](FileFaults& f) {
             f.host_step = platform::HostStep::WRITE;
             f.host_error = ENOSPC;
         }),
         WRITING},
        {"the host's flush meets EIO", 72, faults([](FileFaults& f) {
             f.host_step = platform::HostStep::SYNC;
             f.host_error = EIO;
         }),
         WRITING},
        // The old bytes past the 72 are never needed: the save cuts them.
        {"a longer file that cannot be read", 100, faults([](FileFaults& f) {
             f.host_step = platform::HostStep::READ;
             f.host_error = EIO;
         }),
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes old(row.old_size, 0x5C);
        // No clearing between rows: each writes the whole old file again under the same name, and
        // the check at the end of a row has shown that nothing else is there.
        dir.write("KRONTVIX.ATR", old);
        // Makes the table differ from the built-in one, so a save of the wrong table would be
        // noticed.
        tile_looks[7] = {0x41, 0x1E};
        const std::size_t first = new_frame();
        if (row.box != nullptr) {
            enter();
        }
        platform::set_file_faults(row.faults);
        save_tile_looks();
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({row.box}));
        EXPECT_EQ(dir.read("KRONTVIX.ATR"), row.box == nullptr ? looks_bytes() : old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"KRONTVIX.ATR"});
    }
}

TEST_F(FailureAttributes, ReadOnlyAsAnUnprivilegedUser) {
    failure_child::run(Setup::NOBODY, dir.path(), [&] {
        // A read-only attribute file is not written over.
        dir.write("KRONTVIX.ATR", Bytes(72, 0x77));
        chmod("KRONTVIX.ATR", 0444);
        tile_looks[3] = {1, 2};
        enter();
        save_tile_looks();
        EXPECT_EQ(boxes_since(0), boxes({CANT_WRITE}));
        EXPECT_EQ(dir.read("KRONTVIX.ATR"), Bytes(72, 0x77));

        // In a read-only directory without one, start-up says it cannot
        // make it and the editor starts with the built-in looks.
        mkdir("RO", 0755);
        // The font and the levels file are supplied so that the missing attribute file is the only
        // thing start-up can complain about.
        dir.write("RO/KRONTVIX.FNT", Bytes(4096, 0x18));
        dir.write("RO/LEVELS.DAT", test::sample_levels_file());
        chmod("RO", 0555);
        ASSERT_EQ(chdir("RO"), 0);
        const std::size_t first = new_frame();
        TileLookTable seen{};
        enter();
        // The first Enter closes the box; the probe then runs once the editor is waiting for a
        // key, and Escape leaves it. The table is copied there because it has to be right while
        // the editor is in use, not after the exit.
        backend.then([&] { seen = tile_looks; }).key(CH_ESCAPE, SCAN_ESCAPE);
        EXPECT_EQ(run_program(), 0);
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({CANT_WRITE}));
        // Look 3 was changed above, so this also shows that start-up puts the built-in looks back.
        EXPECT_EQ(seen, builtin_tile_looks);
        EXPECT_EQ(dir.entries("RO"), (std::vector<std::string>{"KRONTVIX.FNT", "LEVELS.DAT"}));
    });
}

// ---------------------------------------------------------------- fonts ---

class FailureFonts : public Failure {};

TEST_F(FailureFonts, OwnFontThatCannotBeOpenedAsksWhetherToExit) {
    // One way for the program's own font to be out of reach, with one answer to the question.
    // `ends` tells whether that answer leaves the program before the editor starts.
    struct Row {
        const char* what;
        std::function<void()> lay_out;
        FileFaults faults;
        std::uint8_t ch, scan;  // the answer
        bool ends;
    };
    // The font is the first file opened at start-up, so fail_open_at = 1 hits it. Among them the
    // rows try Cancel, Escape and No, which go on without the font, and Yes, which ends the
    // program.
    const std::vector<Row> rows = {
        {"missing, Cancel", [] {}, NO_FAULTS, 'c', 0x2E, false},
        {"missing, Escape", [] {}, NO_FAULTS, 27, 0x01, false},
        {"a directory of that name, No", [] { mkdir("KRONTVIX.FNT", 0755); }, NO_FAULTS, 'n', 0x31, false},
        {"the open fails, Yes", [&] { dir.write("KRONTVIX.FNT", Bytes(4096, 1)); },
         faults([](FileFaults& f) { f.fail_open_at = 1; }), 'y', 0x15, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dir.clear();
        dir.write("LEVELS.DAT", test::sample_levels_file());
        row.lay_out();
        // The upload count runs on over the rows, so each row is judged by the difference.
        const int uploads = backend.font_uploads();
        const std::size_t first = new_frame();
        bool editing = false;
        backend.key(row.ch, row.scan);
        if (!row.ends) {
            // Queued only where the editor is expected. If the program went on after Yes there
            // would be no key to leave with, and if it ended after No these steps would be left
            // over and script_done would fail.
            backend.then([&] { editing = true; }).key(CH_ESCAPE, SCAN_ESCAPE);
        }
        platform::set_file_faults(row.faults);
        EXPECT_EQ(run_program(), 0);
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        // The attribute file is missing in these rows as well; having to make it must not add a
        // box.
        EXPECT_EQ(boxes_since(first), boxes({NO_FONT}));
        EXPECT_EQ(editing, !row.ends);
        EXPECT_EQ(backend.font_uploads(), uploads) << "no font was loaded";
    }
}

TEST_F(FailureFonts, StandardFontMissingAtExitKeepsTheOwnFontAndAsksNothing) {
    Bytes own(4096);
    for (std::size_t i = 0; i < own.size(); ++i) {
        // A font of changing bytes, so that a shifted or partly loaded one does not compare equal.
        own[i] = static_cast<std::uint8_t>(i * 5);
    }
    dir.write("KRONTVIX.FNT", own);
    dir.write("LEVELS.DAT", test::sample_levels_file());
    // Stands for what was on the screen before the program was called; the program must put it
    // back at the end, all 25 rows of it.
    fill_screen();
    const Bytes dos_screen(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES);
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(boxes_since(0).empty());
    // One upload is the own font at the start. A second would mean that something was loaded at
    // the exit although there is no standard font file.
    EXPECT_EQ(backend.font_uploads(), 1);
    EXPECT_EQ(Bytes(backend.font().begin(), backend.font().end()), own);
    EXPECT_EQ(Bytes(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES), dos_screen)
        << "the screen from before the start is back";
}

// ------------------------------------------------------------------ help ---

class FailureHelp : public Failure {
protected:
    // A help file of `pages` pages, page p holding 'A' + p in its cells.
    void write_help(int pages) {
        // A page is 80 * 25 cells of two bytes, 4000 in all. Even bytes are characters and odd
        // ones the attribute 0x1E, so page 0 shows A and page 1 shows B in each cell.
        Bytes bytes(static_cast<std::size_t>(pages) * 4000);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = i % 2 == 0 ? static_cast<std::uint8_t>('A' + i / 4000) : 0x1E;
        }
        dir.write("KRONTVIX.HLP", bytes);
    }
};

TEST_F(FailureHelp, AnUnopenableFileIsOfferedTheBuiltInHelp) {
    struct Row {
        const char* what;
        std::function<void()> lay_out;
        FileFaults faults;
        std::uint8_t ch, scan;
    };
    // A file that cannot be opened, whatever the reason, leads to the same question. The three
    // answers that decline the built-in help are each tried once.
    const std::vector<Row> rows = {
        {"the open fails, No", [&] { write_help(1); }, faults([](FileFaults& f) { f.fail_open_at = 1; }), 'n', 0x31},
        {"a directory of that name, Cancel", [] { mkdir("KRONTVIX.HLP", 0755); }, NO_FAULTS, 'c', 0x2E},
        {"a named pipe of that name, Escape", [] { mkfifo("KRONTVIX.HLP", 0644); }, NO_FAULTS, 27, 0x01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dir.clear();
        row.lay_out();
        fill_screen();
        const std::size_t first = new_frame();
        // Copied after new_frame(), whose marker byte lies in this part of the screen; a copy
        // taken earlier would differ by that byte.
        const Bytes before = upper_screen();
        backend.key(row.ch, row.scan);
        platform::set_file_faults(row.faults);
        show_help();
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({NO_HELP}));
        // The box of the built-in help must not appear after it was declined.
        EXPECT_FALSE(backend.frame_shown_with("Vorbanix levels editor")) << "no information box";
        EXPECT_EQ(upper_screen(), before);
        EXPECT_EQ(platform::open_file_count(), 0);
    }
}

TEST_F(FailureHelp, AnInvalidFileIsRefusedClosedAndLeavesTheScreen) {
    struct Row {
        const char* what;
        std::function<void()> lay_out;
        FileFaults faults;
    };
    // Help files are judged by their length. The sparse one has 4000 in its low 32 bits, just the
    // length of one page, so it is refused only if the whole length is looked at.
    const std::vector<Row> rows = {
        {"the size cannot be found", [&] { write_help(2); }, faults([](FileFaults& f) { f.fail_seek_at = 1; })},
        {"a sparse file of 4 GiB and 4000 bytes",
         [&] {
             dir.write("KRONTVIX.HLP", {});
             ASSERT_EQ(truncate("KRONTVIX.HLP", (1LL << 32) + 4000), 0);
         },
         NO_FAULTS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.lay_out();
        fill_screen();
        const std::size_t first = new_frame();
        const Bytes before = upper_screen();
        // This Enter closes the error box. No question comes before it, since the file could be
        // opened.
        enter();
        platform::set_file_faults(row.faults);
        show_help();
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({NOT_VALID}));
        EXPECT_EQ(upper_screen(), before);
        EXPECT_EQ(platform::open_file_count(), 0);
    }
}

TEST_F(FailureHelp, AShortReadOfAPageIsNotReported) {
    // The two plans are a first page that arrives only in part and a second page whose read fails.
    // In both the help goes on without a box.
    for (const FileFaults& f : {faults([](FileFaults& p) { p.short_read_at = 1; }),
                                faults([](FileFaults& p) { p.fail_read_at = 2; })}) {
        write_help(2);
        const bool short_read = f.short_read_at != 0;
        std::string first_page;
        std::string second_page;
        // Row 10, columns 2 to 20, is 19 characters. The row is chosen to lie within the part that
        // a short read still fills: 1810 bytes are 11 rows of 160 and 25 cells of row 12.
        backend.then([&] { first_page = text(10, 2, 20); });
        backend.key('n', SCAN_N);
        backend.then([&] { second_page = text(10, 2, 20); });
        backend.key(CH_ESCAPE, SCAN_ESCAPE);
        const std::size_t first = new_frame();
        platform::set_file_faults(f);
        show_help();
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_TRUE(boxes_since(first).empty());
        // A short read fills the first 1810 bytes (rows 1 to 11 and part of
        // 12); a failed read leaves the page before on the screen.
        EXPECT_EQ(first_page, std::string(19, 'A'));
        // After the short first read the second page arrives whole and shows B. When read 2 fails,
        // the A page is still there.
        EXPECT_EQ(second_page, short_read ? std::string(19, 'B') : std::string(19, 'A'));
        EXPECT_EQ(platform::open_file_count(), 0);
    }
}

// ------------------------------------------------- file and directory dialogs ---

class FailureDialogs : public Failure {};

TEST_F(FailureDialogs, ADirectoryThatCannotBeEnteredIsRefused) {
    dir.write("A.DAT", {});
    failure_child::run(Setup::NOBODY, dir.path(), [&] {
        // Mode 0600 has no execute bit, so the directory can be listed in its parent but not
        // entered, at least not by nobody. A.DAT is refused for another reason: it is a plain
        // file.
        mkdir("LOCKED", 0600);
        for (const char* name : {"a.dat", "locked"}) {
            SCOPED_TRACE(name);
            std::vector<std::string> listed;
            const std::size_t first = new_frame();
            backend.text(name);
            enter();
            enter();  // the error box
            // Looks at the list after the error box is closed and before Escape leaves the dialog,
            // since what matters is that the refusal did not disturb it. The names lie in slots of
            // LIST_NAME_SIZE bytes, each ended by a zero.
            backend.then([&] {
                for (int i = 0; i < chdir_dialog.item_count; ++i) {
                    listed.emplace_back(name_list.data() + i * LIST_NAME_SIZE);
                }
            });
            escape();
            change_directory_dialog();
            EXPECT_TRUE(backend.script_done());
            EXPECT_EQ(boxes_since(first), boxes({NO_DIRECTORY}));
            // A.DAT is not among them, as the list holds directories only.
            EXPECT_EQ(listed, (std::vector<std::string>{"..", "LOCKED"})) << "the listing stays";
            EXPECT_EQ(current_dir(), dir.path());
        }
    });
}

TEST_F(FailureDialogs, TheCurrentDirectoryVanished) {
    const std::string gone = dir.file("GONE");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    // The directory dialog lists nothing, shows the drive alone and cannot
    // climb out; the save dialog lists nothing and cannot write.
    std::int16_t directories = -1;
    // The item count starts at -1 outside, so a probe that never ran is not taken for an empty
    // list.
    backend.then([&] {
        directories = chdir_dialog.item_count;
        // The line is checked in two parts: five columns with the drive, then 35 that must be
        // blank, so no remains of a path are left behind it.
        EXPECT_EQ(text(17, 20, 24), "  C:\\");
        EXPECT_EQ(text(17, 25, 59), std::string(35, ' '));
    });
    enter();  // ".."
    enter();  // the error box
    escape();
    change_directory_dialog();
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(directories, 0);
    EXPECT_EQ(boxes_since(0), boxes({NO_DIRECTORY}));

    // Makes the directory again and removes it again, so that the save dialog starts from the same
    // state as the directory dialog did.
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    // An empty list opens, and Enter in it copies nothing.
    std::string field;
    bool list_open = false;
    const std::size_t empty_list = new_frame();
    // Down opens the list under the name field. The probe makes sure it is really open before
    // Enter is pressed in it; otherwise Enter would go to the field and save.
    backend.key(CH_NONE, SCAN_DOWN);
    backend.then([&] { list_open = text(6).find(" Save as ") != std::string::npos; });
    enter();
    backend.then([&] { field = text(7, 25, 36); });
    escape();
    file_dialog(0);
    EXPECT_TRUE(backend.script_done());
    EXPECT_TRUE(list_open);
    // The field is 12 columns wide here: the ten characters of the name and two blanks. The name
    // is the one it had before the list was opened.
    EXPECT_EQ(field, "LEVELS.DAT  ");
    EXPECT_TRUE(boxes_since(empty_list).empty()) << "nothing was saved";

    std::int16_t files = -1;
    const std::size_t first = new_frame();
    backend.then([&] { files = save_dialog.item_count; });
    // Typed in small letters; the program keeps the name in capitals, as the check of
    // current_file_name shows.
    backend.text("kept.dat");
    enter();
    enter();  // the error box
    file_dialog(0);
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(files, 0);
    EXPECT_EQ(boxes_since(first), boxes({CANT_WRITE}));
    EXPECT_STREQ(level_store.current_file_name, "KEPT.DAT") << "the name is taken all the same";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(FailureDialogs, ADeepDirectoryIsShownByItsTailAndComeBackTo) {
    // Far longer than DOS paths, as host paths can be.
    std::string deep = dir.path();
    for (int i = 0; i < 12; ++i) {
        // Each step adds a slash and 30 characters, 12 * 31 = 372 in all on top of the scratch
        // path.
        deep += "/" + std::string(30, static_cast<char>('A' + i));
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string line;
    backend.then([&] { line = text(17, 20, 59); });
    escape();
    change_directory_dialog();
    EXPECT_TRUE(backend.script_done());
    // Long names show by their aliases; the line keeps the drive and the
    // last 31 characters.
    std::string aliases;
    for (int i = 0; i < 12; ++i) {
        // The alias of 30 equal letters is the first six and ~1, so each directory adds 9
        // characters with its backslash, 108 in all.
        aliases += "\\" + std::string(6, static_cast<char>('A' + i)) + "~1";
    }
    // The last 31 characters are the three whole aliases for J, K and L (27) and the II~1 that
    // ends the one before. With the 8 characters in front and the blank behind, that fills the 40
    // columns read from 20 to 59.
    EXPECT_EQ(line, "  C:\\..." + aliases.substr(aliases.size() - 31) + " ");
    EXPECT_EQ(current_dir(), deep) << "Escape comes back to the directory it started in";
}

TEST_F(FailureDialogs, AFailedSaveStillTakesTheName) {
    dir.write("OLD.DAT", test::sample_levels_file());
    backend.text("old.dat");
    enter();
    yes();
    enter();  // the error box
    // The fifth record's write fails, after four have been accepted; none of the four may reach
    // the old file.
    platform::set_file_faults(faults([](FileFaults& f) { f.fail_write_at = 5; }));
    file_dialog(0);
    platform::clear_file_faults();
    EXPECT_TRUE(backend.script_done());
    EXPECT_EQ(boxes_since(0), boxes({OVERWRITE, WRITING}));
    EXPECT_STREQ(level_store.current_file_name, "OLD.DAT");
    EXPECT_EQ(dir.read("OLD.DAT"), test::sample_levels_file());
}

// ------------------------------------------------------------- start-up ---

class FailureStartup : public Failure {
protected:
    void SetUp() override {
        dir.write("KRONTVIX.FNT", Bytes(4096, 0x3C));
        dir.write("KRONTVIX.ATR", looks_bytes());
    }

    // Filled by the probes while the editor runs, and compared after run_program has returned.
    std::string seen_file;
    std::string seen_name_field;
    std::vector<std::string> seen_names;
    // Inside the editor: the file name, the names of levels 0 to 3, and what
    // F2's dialog offers; then out of the dialog and out of the editor.
    void look_then_quit() {
        backend.then([&] {
            seen_file = level_store.current_file_name;
            // The tests run the program several times in one fixture, and the names of the run
            // before must not pile up.
            seen_names.clear();
            for (std::size_t i = 0; i < 4; ++i) {
                seen_names.emplace_back(level_store.levels[i]->name);
            }
        });
        backend.key(CH_NONE, SCAN_F2);  // F2
        backend.then([&] { seen_name_field = name_field.data(); });
        escape();
        escape();
    }
};

TEST_F(FailureStartup, BadArgumentsAreIgnored) {
    dir.write("LEVELS.DAT", test::sample_levels_file());
    // An argument that is refused counts as none given: LEVELS.DAT is loaded and no box tells of
    // it. The last row is the contrast: its name is well formed, so it is kept, in capitals, and
    // the failure is reported when the file is opened.
    const struct {
        std::vector<std::string> args;
        const char* file;
        const char* box;
    } cases[] = {
        {{""}, "LEVELS.DAT", nullptr},
        {{std::string(5000, 'A') + ".DAT"}, "LEVELS.DAT", nullptr},
        {{"\x80\x81.DAT"}, "LEVELS.DAT", nullptr},
        {{"LE\x1b[2J.DAT"}, "LEVELS.DAT", nullptr},
        {{"A.B.C"}, "LEVELS.DAT", nullptr},
        {{"..\\LEVELS.DAT"}, "LEVELS.DAT", nullptr},
        {{"a", "b", "c"}, "LEVELS.DAT", nullptr},
        // Accepted by the rule, but on a drive there is not.
        {{"a:x.dat"}, "A:X.DAT", CANT_READ},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters, so the row with 5000 letters does not flood the trace.
        SCOPED_TRACE(c.args[0].substr(0, 20));
        const std::size_t first = new_frame();
        if (c.box != nullptr) {
            enter();
        }
        look_then_quit();
        EXPECT_EQ(run_program(c.args), 0);
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({c.box}));
        EXPECT_EQ(seen_file, c.file);
        EXPECT_EQ(seen_name_field, c.file);
        // Level 1 has a name only if a file was read. In the last row it must be empty although
        // the runs before loaded LEVELS.DAT, so each start makes its levels anew.
        EXPECT_EQ(seen_names[1], c.box == nullptr ? "LEVEL 1" : "");
    }
}

TEST_F(FailureStartup, ABadLevelsFileIsReportedAndTheEditorGoesOn) {
    // At start the font takes open 1 and reads 1-256, the attribute file
    // open 2 and reads 257-292, the levels file open 3 and reads from 293.
    const struct {
        const char* what;
        Bytes file;
        FileFaults faults;
        const char* box;
        std::size_t loaded;
    } cases[] = {
        {"one byte short", Bytes(static_cast<std::size_t>(LEVELS_FILE_SIZE) - 1, 6), NO_FAULTS, NOT_VALID, 0},
        {"unopenable", test::sample_levels_file(), faults([](FileFaults& f) { f.fail_open_at = 3; }), CANT_READ, 0},
        {"the third level's read fails", test::sample_levels_file(),
         faults([](FileFaults& f) { f.fail_read_at = 292 + 3; }), READING, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("MINE.DAT", c.file);
        const std::size_t first = new_frame();
        // Closes the box that each of these rows expects, before the editor comes up and
        // look_then_quit's steps are reached.
        enter();
        look_then_quit();
        platform::set_file_faults(c.faults);
        EXPECT_EQ(run_program({"mine.dat"}), 0);
        platform::clear_file_faults();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(boxes_since(first), boxes({c.box}));
        EXPECT_EQ(seen_file, "MINE.DAT");
        EXPECT_EQ(seen_name_field, "MINE.DAT") << "the save dialog offers the name";
        for (std::size_t i = 0; i < 4; ++i) {
            // Names show how far the load got. In the row where the third read fails, levels 0 and
            // 1 have theirs, and levels 2 and 3 have none.
            EXPECT_EQ(seen_names[i], i < c.loaded ? "LEVEL " + std::to_string(i) : "") << "level " << i;
        }
    }
}

}  // namespace

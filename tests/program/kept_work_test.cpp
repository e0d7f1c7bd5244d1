// Unsaved work that the running editor keeps beside the levels file: the
// working copy written once changes pause and offered by the next start
// after a kill, the copy kept before an open replaces unsaved levels, the
// question before writing over a file that another program changed, and
// the notice of a second editor on the same file.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "model/level_store.h"
#include "model/model_state.h"
#include "model/undo.h"
#include "platform/backend.h"
#include "platform/pc_keyboard.h"
#include "platform/host/file_faults.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "platform/wake.h"
#include "support/harness.h"

namespace {

namespace keys = platform::keys;
using platform::pc_key;
constexpr platform::KeyEvent YES = pc_key(platform::SCAN_Y);
constexpr platform::KeyEvent NO = pc_key(platform::SCAN_N);
constexpr platform::KeyEvent CTRL_Z = pc_key(platform::SCAN_Z, platform::KBD_CTRL);
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t PAINTED = 4 * 60 + 9;  // map cell (9, 4) of level 1 in the file
constexpr const char* CHANGED_QUESTION = "The file changed on disk. Owerwrite?";
constexpr const char* OVERWRITE_QUESTION = "The file already exist. Owerwrite?";

class KeptWork : public test::EditorMachine {
protected:
    void SetUp() override { dir.write("OTHER.DAT", test::sample_levels_file()); }

    // Tile 2 painted at map cell (9, 4) of level 1.
    void paint() { backend.click(72, 6).click(10, 5); }
    void save() { backend.key(keys::F2).key(keys::ENTER); }
    // The clock moves on and the editor waits once.
    void later(std::int64_t ms) {
        backend.then([ms] { advance_clock(ms); }).idle();
    }

    std::string working_dir() const { return state_dir + "/working"; }
    void clear_state() const {
        for (const auto& e : std::filesystem::directory_iterator(state_dir)) {
            std::filesystem::remove_all(e.path());
        }
    }
    std::vector<std::string> working_files(const std::string& ending) const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(working_dir(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
                found.push_back(e.path().string());
            }
        }
        return found;
    }
    // Recovery copies, not the records beside them.
    std::vector<std::string> recovery_copies() const {
        std::vector<std::string> found;
        for (const platform::RecoveryCopy& c : platform::recovery_copies()) {
            found.push_back(c.path());
        }
        return found;
    }
    static Bytes read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // A run killed after the script: nothing of the program's end runs.
    void run_until_killed() { EXPECT_EQ(run_program(), -1); }
};

TEST_F(KeptWork, AnOpenOverUnsavedChangesKeepsThemFirst) {
    const struct {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"F3", [&] { backend.key(keys::F3).text("OTHER.DAT").key(keys::ENTER); }},
        {"a file handed by the front end", [&] { backend.then([] { platform::request_open("OTHER.DAT"); }).idle(); }},
    };
    for (const auto& c : cases) {
        clear_state();
        paint();
        c.open();
        testing::internal::CaptureStderr();
        run_then_quit([&] { EXPECT_EQ(tile(0, 9, 4), 0) << "the other file is open"; });
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<platform::RecoveryCopy> copies = platform::recovery_copies();
        ASSERT_FALSE(copies.empty()) << c.what;
        const platform::RecoveryCopy& first = copies.back();
        EXPECT_EQ(said.rfind("krontvix: unsaved changes kept in " + first.path() + "\n", 0), 0u) << c.what << said;
        EXPECT_EQ(read_file(first.path())[PAINTED], 2) << c.what;
        EXPECT_EQ(first.origin, dir.file("LEVELS.DAT")) << c.what;
    }
}

// The working copy comes once changes pause for a second; a kill then loses
// nothing: the next start asks, and Yes gives the work back as unsaved
// changes of the file, which F2 writes.
TEST_F(KeptWork, AWorkingCopyOutlivesAKillAndTheNextStartOffersIt) {
    paint();
    later(900);
    backend.then([&] { EXPECT_TRUE(platform::working_copy_path().empty()) << "changes have not paused yet"; });
    later(200);
    backend.then([&] {
        const std::string path = platform::working_copy_path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(read_file(path)[PAINTED], 2);
        EXPECT_EQ(read_file(path)[0], BORDER_TILE) << "the save's border, as a recovery copy has it";
    });
    run_until_killed();
    ASSERT_EQ(working_files(".dat").size(), 1u);

    backend.then([&] {
        EXPECT_TRUE(backend.frame_shown_with("Unsaved changes of ")) << "asked at the start";
        EXPECT_EQ(text(10).find(". Recover?") != std::string::npos, true) << text(10);
    });
    backend.key(YES);
    backend.then([&] {
        EXPECT_EQ(tile(0, 9, 4), 2);
        EXPECT_TRUE(levels_changed()) << "unsaved changes of the file";
        EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT");
    });
    save();
    backend.then([&] { EXPECT_TRUE(backend.frame_shown_with(OVERWRITE_QUESTION)); });
    backend.key(YES);
    testing::internal::CaptureStderr();
    run_then_quit([] {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir.read("LEVELS.DAT")[PAINTED], 2) << "F2 wrote the file itself";
    EXPECT_TRUE(working_files(".dat").empty());
    EXPECT_TRUE(working_files(".rec").empty());
    EXPECT_TRUE(recovery_copies().empty());
}

TEST_F(KeptWork, WorkNotTakenStaysAsARecoveryCopy) {
    for (const platform::KeyEvent answer : {NO, keys::ESCAPE}) {
        clear_state();
        paint();
        later(1100);
        run_until_killed();
        backend.key(answer);
        testing::internal::CaptureStderr();
        run_then_quit([&] {
            EXPECT_EQ(tile(0, 9, 4), 0) << "the file as it is";
            EXPECT_FALSE(levels_changed());
        });
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<platform::RecoveryCopy> copies = platform::recovery_copies();
        ASSERT_EQ(copies.size(), 1u) << int(answer.ch);
        EXPECT_EQ(read_file(copies[0].path())[PAINTED], 2);
        EXPECT_EQ(copies[0].origin, dir.file("LEVELS.DAT"));
        EXPECT_EQ(said, "krontvix: unsaved changes kept in " + copies[0].path() + "\n");
        EXPECT_TRUE(working_files(".dat").empty());
    }
}

// Without a working copy the start is as ever; a copy older than the file
// (the file saved since) is no question but is kept as a recovery copy.
TEST_F(KeptWork, OnlyAnEditorGoneWithWorkNewerThanTheFileIsAskedAbout) {
    backend.then([&] { EXPECT_FALSE(backend.frame_shown_with("Recover?")); });
    run_then_quit([] {});

    paint();
    later(1100);
    run_until_killed();
    const std::filesystem::path data = working_files(".dat").at(0);
    std::filesystem::last_write_time(data, std::filesystem::last_write_time(dir.file("LEVELS.DAT")) -
                                               std::chrono::hours(1));
    backend.then([&] { EXPECT_FALSE(backend.frame_shown_with("Recover?")); });
    testing::internal::CaptureStderr();
    run_then_quit([] {});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(recovery_copies().size(), 1u);
    EXPECT_EQ(said, "krontvix: unsaved changes kept in " + recovery_copies()[0] + "\n");
}

// Once written the working copy asks for no wake-up until the next change;
// a save, or an undo back to the file, takes it away.
TEST_F(KeptWork, TheWorkingCopyGoesWhenTheLevelsAreAsTheFileAgain) {
    const struct {
        const char* what;
        std::function<void()> back;
    } cases[] = {
        {"a save", [&] { save(); backend.key(YES); }},
        {"an undo", [&] { backend.key(CTRL_Z); }},
    };
    for (const auto& c : cases) {
        dir.write("LEVELS.DAT", Bytes(LEVELS_FILE_SIZE, 0));
        paint();
        later(1100);
        backend.then([&] {
            EXPECT_FALSE(platform::working_copy_path().empty()) << c.what;
            EXPECT_EQ(platform::ms_to_working_copy(), -1) << c.what << ": idle as without one";
        });
        c.back();
        later(6000);
        run_then_quit([&] { EXPECT_TRUE(platform::working_copy_path().empty()) << c.what; });
        EXPECT_TRUE(working_files(".dat").empty()) << c.what;
    }
}

// A record taken away (by another editor that thought this one gone) is
// written again with the next copy, so that the copy is never nameless.
TEST_F(KeptWork, TheWorkingCopyAlwaysHasItsRecord) {
    paint();
    later(1100);
    backend.then([&] {
        ASSERT_EQ(working_files(".rec").size(), 1u);
        std::filesystem::remove(working_files(".rec")[0]);
    });
    backend.click(20, 5);
    later(6000);
    backend.then([&] { EXPECT_EQ(working_files(".rec").size(), 1u); });
    run_until_killed();
    backend.then([&] { EXPECT_TRUE(backend.frame_shown_with("Unsaved changes of ")); }).key(YES);
    run_then_quit([&] { EXPECT_EQ(tile(0, 19, 4), 2) << "the newest copy"; });
}

// A recovery copy that cannot be written at the end: work that the working
// copy holds as it is stays there (said, exit 0) for the next start; work
// newer than it is kept nowhere (said, exit 1).
TEST_F(KeptWork, AtAnEndWithoutRecoveryCopyTheWorkingCopyCounts) {
    const struct {
        const char* what;
        bool changed_since;
        int exit_code;
        const char* said;
    } cases[] = {
        {"the working copy as the levels", false, 0, "krontvix: unsaved changes kept in "},
        {"a change since the working copy", true, 1, "krontvix: unsaved changes could not be kept: "},
    };
    for (const auto& c : cases) {
        clear_state();
        paint();
        later(1100);
        if (c.changed_since) {
            backend.click(20, 5);
        }
        platform::FileFaults no_copy;
        no_copy.fail_write_at = 1;
        backend.then([no_copy] { platform::set_file_faults(no_copy); }).key(keys::ESCAPE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_program(), c.exit_code) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        platform::clear_file_faults();
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.what << ": " << said;
        ASSERT_EQ(working_files(".dat").size(), 1u) << c.what;
        if (!c.changed_since) {
            EXPECT_EQ(said, "krontvix: unsaved changes kept in " + working_files(".dat")[0] + "\n");
        }
        backend.then([&] { EXPECT_TRUE(backend.frame_shown_with("Unsaved changes of ")) << c.what; }).key(YES);
        run_then_quit([&] { EXPECT_EQ(tile(0, 9, 4), 2) << c.what; });
    }
}

// A file that another program wrote since the editor read or wrote it is
// asked about in a box of its own; No writes nothing, Yes writes.  The same
// bytes written again, or a file only touched, is no change.
TEST_F(KeptWork, AFileChangedOnDiskIsAskedAboutBeforeItIsWrittenOver) {
    Bytes theirs(LEVELS_FILE_SIZE, 0);
    theirs[100] = 7;
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        const char* question;
    } cases[] = {
        {"written by another program", [&] { dir.write("LEVELS.DAT", theirs); }, CHANGED_QUESTION},
        {"replaced by a rename", [&] {
             dir.write("NEW.TMP", theirs);
             std::filesystem::rename(dir.file("NEW.TMP"), dir.file("LEVELS.DAT"));
         }, CHANGED_QUESTION},
        {"the same bytes written again", [&] { dir.write("LEVELS.DAT", Bytes(LEVELS_FILE_SIZE, 0)); },
         OVERWRITE_QUESTION},
        {"untouched", [] {}, OVERWRITE_QUESTION},
    };
    for (const auto& c : cases) {
        dir.write("LEVELS.DAT", Bytes(LEVELS_FILE_SIZE, 0));
        paint();
        backend.then(c.meanwhile);
        save();
        backend.then([&] {
            EXPECT_EQ(text(10).find(c.question) != std::string::npos, true) << c.what << ": " << text(10);
            EXPECT_EQ(text(7).find(c.question == CHANGED_QUESTION ? "Warning" : "Message") != std::string::npos, true)
                << c.what << ": " << text(7);
        });
        backend.key(NO);
        backend.then([&] {
            const Bytes now = dir.read("LEVELS.DAT");
            EXPECT_EQ(now[PAINTED], 0) << c.what << ": No writes nothing";
        });
        save();
        backend.key(YES);
        run_then_quit([] {});
        EXPECT_EQ(dir.read("LEVELS.DAT")[PAINTED], 2) << c.what;
    }
}

// The notice of a file that a running editor has open, then the editor as
// ever.
TEST_F(KeptWork, ASecondEditorOnTheFileIsToldAndGoesOn) {
    std::filesystem::create_directories(working_dir());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::ofstream(working_dir() + "/1-other.rec") << "krontvix working copy\npid " << getppid()
                                                  << "\nstart 0\nhost " << host << "\norigin "
                                                  << dir.file("LEVELS.DAT") << "\n";
    backend.then([&] { EXPECT_TRUE(backend.frame_shown_with("The file is open in another editor.")); });
    backend.key(keys::ENTER);
    paint();
    testing::internal::CaptureStderr();
    run_then_quit([&] { EXPECT_EQ(tile(0, 9, 4), 2) << "the editor goes on"; });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists(working_dir() + "/1-other.rec")) << "the other editor's record stays";
}

// Records of other files: one of a gone editor that left no work goes at
// the next start (else every start reads it again); one with work, one of
// a running editor and one of another machine stay.
TEST_F(KeptWork, AGoneEditorsRecordWithoutWorkGoesWhateverItsFile) {
    const struct {
        const char* run;
        bool running;  // the parent's pid and start, or the parent's pid with another start
        const char* host;  // empty: this machine
        bool data;
        bool stays;
    } rows[] = {
        {"1-gone", false, "", false, false},
        {"2-gone-with-work", false, "", true, true},
        {"3-running", true, "", false, true},
        {"4-elsewhere", false, "another-machine", false, true},
    };
    const std::string working = working_dir();
    std::filesystem::create_directories(working);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    for (const auto& row : rows) {
        std::ofstream(working + "/" + row.run + ".rec")
            << "krontvix working copy\npid " << getppid() << "\nstart " << (row.running ? 0 : 1) << "\nhost "
            << (*row.host != '\0' ? row.host : host) << "\norigin /nowhere/ELSE.DAT\n";
        if (row.data) {
            std::ofstream(working + "/" + row.run + ".dat") << "work";
        }
    }
    run_then_quit([] {});
    for (const auto& row : rows) {
        EXPECT_EQ(std::filesystem::exists(working + "/" + row.run + ".rec"), row.stays) << row.run;
        if (row.data) {
            EXPECT_TRUE(std::filesystem::exists(working + "/" + row.run + ".dat")) << row.run;
        }
    }
}

}  // namespace

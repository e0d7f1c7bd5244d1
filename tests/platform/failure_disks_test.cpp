// Saves on real disks that refuse them: a small memory file system that
// fills up (ENOSPC) and one mounted read-only (EROFS, which stops root as
// well).  Each runs in a child with mounts of its own, so nothing stays
// mounted; without the right to mount the tests are skipped.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/level_store.h"
#include "model/map_view.h"
#include "dialogs/dialog.h"
#include "files/failure_child.h"
#include "files/levels_file.h"
#include "files/tile_looks.h"
#include "platform/platform.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::store_bytes;

class FailureDisks : public test::Machine {
protected:
    test::ScratchDir dir;
    std::string disk;

    void SetUp() override {
        make_levels();
        disk = dir.file("DISK");
        ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    }

    // Mounts a memory file system of `size` on the disk directory and makes
    // it current; false when mounting is not allowed here.
    bool mount_disk(const char* size) const {
        const std::string options = std::string("size=") + size;
        return mount("krontvix-test", disk.c_str(), "tmpfs", 0, options.c_str()) == 0 && chdir(disk.c_str()) == 0;
    }

    static void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    bool shown(const char* text) const { return backend.frame_shown_with(text); }
};

TEST_F(FailureDisks, AFullDiskKeepsTheOldFilesAndNoTemporaries) {
    failure_child::run(failure_child::Setup::OWN_MOUNTS, dir.path(), [&] {
        if (!mount_disk("512k")) {
            std::fflush(nullptr);
            _exit(failure_child::CANNOT_SET_UP);
        }
        const Bytes levels = test::sample_levels_file();
        const Bytes looks(72, 0x2E);
        write("LEVELS.DAT", levels);
        write("KRONTVIX.ATR", looks);
        // Fill what is left, to the last byte.
        {
            std::ofstream filler("FILLER", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        const std::vector<std::string> full = entries();

        // Writing over needs no room to begin with, so the question comes
        // as usual; then the writes find no room and the old file stays.
        backend.key('y', SCAN_Y).key(CH_ENTER, SCAN_ENTER);
        save_levels("LEVELS.DAT");
        EXPECT_TRUE(shown(question_table[QUESTION_OVERWRITE]));
        EXPECT_TRUE(shown(error_table[ERR_WRITING]));
        EXPECT_EQ(read("LEVELS.DAT"), levels);
        backend.key(CH_ENTER, SCAN_ENTER);
        tile_looks[2] = {0x41, 0x4F};
        save_tile_looks();
        EXPECT_EQ(read("KRONTVIX.ATR"), looks);
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(entries(), full) << "no temporary is left on the full disk";

        // With room again, the same saves go through.
        std::remove("FILLER");
        backend.key('y', SCAN_Y);
        save_levels("LEVELS.DAT");
        save_tile_looks();
        EXPECT_TRUE(backend.script_done());
        EXPECT_EQ(read("LEVELS.DAT"), store_bytes());
        EXPECT_EQ(read("KRONTVIX.ATR")[4], 0x41);
        EXPECT_EQ(entries(), (std::vector<std::string>{"KRONTVIX.ATR", "LEVELS.DAT"}));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        umount(disk.c_str());
    });
}

TEST_F(FailureDisks, AReadOnlyDiskRefusesEvenRoot) {
    failure_child::run(failure_child::Setup::OWN_MOUNTS, dir.path(), [&] {
        if (!mount_disk("1m")) {
            std::fflush(nullptr);
            _exit(failure_child::CANNOT_SET_UP);
        }
        const Bytes levels = test::sample_levels_file();
        write("LEVELS.DAT", levels);
        write("KRONTVIX.ATR", Bytes(72, 0x2E));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        ASSERT_EQ(chdir(disk.c_str()), 0);

        for (const char* name : {"LEVELS.DAT", "NEW.DAT"}) {
            backend.key(CH_ENTER, SCAN_ENTER);
            save_levels(name);
        }
        backend.key(CH_ENTER, SCAN_ENTER);
        save_tile_looks();
        EXPECT_TRUE(backend.script_done());
        EXPECT_TRUE(shown(error_table[ERR_CANT_WRITE]));
        EXPECT_FALSE(shown(question_table[QUESTION_OVERWRITE])) << "a file that cannot be written is not asked about";
        EXPECT_FALSE(shown(error_table[ERR_WRITING]));
        EXPECT_EQ(level_store.levels[0]->tiles[0], 0) << "the border rule waits for a file it can write";
        EXPECT_EQ(entries(), (std::vector<std::string>{"KRONTVIX.ATR", "LEVELS.DAT"}));

        // Reading still works.
        load_levels("LEVELS.DAT");
        EXPECT_STREQ(level_store.levels[9]->name, "LEVEL 9");
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        umount(disk.c_str());
    });
}

}  // namespace

/*
 * Checks the file of tile looks and the loading of fonts. The looks file holds 36 pairs of
 * character and attribute, 72 bytes, while the table in memory has further entries that the file
 * does not cover. Tests change the table or the file, call load_tile_looks or save_tile_looks, and
 * compare the other side; injected faults stop a transfer partway.
 */
#include <cstring>

#include "platform/backend.h"
#include "model/map_view.h"
#include "files/tile_looks.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "model/model_state.h"

namespace {

class TileLooks : public test::Machine {
protected:
    test::ScratchDir dir;
    // The table is global, so each test starts again from the built-in looks.
    void SetUp() override { tile_looks = builtin_tile_looks; }

    static std::vector<std::uint8_t> builtin_file() {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 36; ++i) {
            bytes.push_back(builtin_tile_looks[static_cast<std::size_t>(i)].ch);
            bytes.push_back(builtin_tile_looks[static_cast<std::size_t>(i)].attr);
        }
        return bytes;
    }
};

TEST_F(TileLooks, MissingFileIsCreatedFromTheTable) {
    load_tile_looks();
    EXPECT_EQ(dir.read("KRONTVIX.ATR"), builtin_file());
    EXPECT_EQ(tile_looks, builtin_tile_looks);
}

TEST_F(TileLooks, LoadTakesCodesZeroTo35) {
    std::vector<std::uint8_t> bytes(72);
    for (std::size_t i = 0; i < 72; ++i) {
        // Entry i takes bytes 2i and 2i + 1, so the attribute of entry 35 is byte 71, with the
        // value 171.
        bytes[i] = static_cast<std::uint8_t>(i + 100);
    }
    dir.write("krontvix.atr", bytes);
    tile_looks[37] = {1, 2};
    load_tile_looks();
    EXPECT_EQ(tile_looks[0].ch, 100);
    EXPECT_EQ(tile_looks[35].attr, 171);
    EXPECT_EQ(tile_looks[36].ch, builtin_tile_looks[36].ch);
    EXPECT_EQ(tile_looks[37].ch, 1) << "codes 36 to 39 keep their looks";
}

TEST_F(TileLooks, WrongLengthOrShortReadIsReported) {
    // One entry short, one entry too many, and empty: an empty file is reported, not created anew
    // like a missing one.
    for (std::size_t size : {70u, 74u, 0u}) {
        backend.mark_frames();
        dir.write("KRONTVIX.ATR", std::vector<std::uint8_t>(size, 0x99));
        backend.key(CH_ENTER, SCAN_ENTER);
        load_tile_looks();
        EXPECT_TRUE(backend.frame_shown_with("Not valid file")) << size;
        EXPECT_EQ(tile_looks, builtin_tile_looks) << size;
    }
    dir.write("KRONTVIX.ATR", std::vector<std::uint8_t>(72, 0x99));
    platform::FileFaults faults;
    // Each entry is one read, so entries 0 and 1 arrive whole and the third read breaks off inside
    // entry 2.
    faults.short_read_at = 3;
    platform::set_file_faults(faults);
    backend.mark_frames();
    backend.key(CH_ENTER, SCAN_ENTER);
    load_tile_looks();
    EXPECT_TRUE(backend.frame_shown_with("Error reading the file"));
    EXPECT_EQ(tile_looks[1].ch, 0x99);
    EXPECT_EQ(tile_looks[2].attr, builtin_tile_looks[2].attr) << "the short read filled half an entry";
    EXPECT_EQ(tile_looks[3], builtin_tile_looks[3]) << "entries after the failure stay";
}

TEST_F(TileLooks, SaveOverwritesWithoutAQuestionAndFailuresLeaveTheFile) {
    dir.write("KRONTVIX.ATR", std::vector<std::uint8_t>(80, 1));
    tile_looks[4] = {0x41, 0x1E};
    save_tile_looks();
    std::vector<std::uint8_t> expected = builtin_file();
    // Entry 4 lies at bytes 8 and 9.
    expected[8] = 0x41;
    expected[9] = 0x1E;
    EXPECT_EQ(dir.read("KRONTVIX.ATR"), expected) << "written over and cut to 72 bytes";

    struct Case {
        platform::FileFaults faults;
        const char* message;
    };
    platform::FileFaults cannot_write;
    // Both opening and creating must fail, so that neither way of getting a writable file is left.
    cannot_write.fail_open_at = 1;
    cannot_write.fail_create_at = 1;
    platform::FileFaults short_write;
    short_write.short_write_at = 10;
    for (const Case& c : {Case{cannot_write, "Can't write the file"}, Case{short_write, "Error writing the file"}}) {
        backend.mark_frames();
        // Differs from the 0x41 already saved, so a change that reached the file would show.
        tile_looks[4] = {0x42, 0x1E};
        platform::set_file_faults(c.faults);
        backend.key(CH_ENTER, SCAN_ENTER);
        save_tile_looks();
        platform::clear_file_faults();
        EXPECT_TRUE(backend.frame_shown_with(c.message));
        EXPECT_EQ(dir.read("KRONTVIX.ATR"), expected) << c.message;
    }
}

TEST_F(TileLooks, FontLoadClearsTheScreenFirst) {
    std::vector<std::uint8_t> font(4096);
    for (std::size_t i = 0; i < font.size(); ++i) {
        // Each glyph has 16 bytes, all holding its own number, so glyph 200 starts at byte 3200
        // with 200.
        font[i] = static_cast<std::uint8_t>(i / 16);
    }
    dir.write("KRONTVIX.FNT", font);
    dir.write("FONT.FNT", std::vector<std::uint8_t>(100, 0xFF));  // short: the rest stays blank
    put_cell(5, 5, 'x', 0x1F);
    load_font(0);
    EXPECT_EQ(get_cell_word(5, 5), 0);
    EXPECT_EQ(get_cell_word(80, 25), 0);
    EXPECT_EQ(backend.font()[16 * 200], 200);
    load_font(1);
    EXPECT_EQ(backend.font()[99], 0xFF);
    // The font loaded before had 6 here, so the zero shows that nothing of it remains.
    EXPECT_EQ(backend.font()[100], 0);
    std::remove(dir.file("FONT.FNT").c_str());
    load_font(1);
    // The third load finds no file and uploads nothing, so the count stays at two.
    EXPECT_EQ(backend.font_uploads(), 2) << "a missing standard font is not asked about";
}

}  // namespace

// The font loader on hostile bytes and failing reads: the screen is
// cleared, the uploaded glyphs are exactly what the 16-byte reads brought
// (the rest blank), a missing font is asked about only for the program's
// own font, and no file stays open.
//
// Input: which (bit 0: font index; bit 1: no file; bit 2: the content
// repeated to 4096 bytes), fault (0 none, 1 a failed read, 2 a short read,
// 3 a failed open), call n, the answer to the question, then the content.

#include <cstring>
#include <string>

#include "dialogs/dialog.h"
#include "files/tile_looks.h"
#include "fuzz_machine.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "model/model_state.h"

using fuzz::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Session session;
    fuzz::Machine& m = session.machine;
    auto& backend = session.backend;
    fuzz::Input in(data, size);
    const std::uint8_t which = in.byte();
    const auto index = static_cast<std::int16_t>(which & 1);
    const bool file_exists = (which & 2) == 0;
    const int fault = in.byte() & 3;
    const int n = std::max<int>(1, in.byte());
    const std::uint8_t answer = in.byte();
    Bytes content = in.rest();
    if ((which & 4) != 0) {
        Bytes full(platform::FONT_BYTES, 0);
        for (std::size_t i = 0; i < full.size() && !content.empty(); ++i) {
            full[i] = content[i % content.size()];
        }
        content = full;
    }
    const char* name = font_file_names[index];
    if (file_exists) {
        m.write(name, content);
    }

    // The glyphs the reads bring, 16 bytes asked each time.
    Bytes glyphs(platform::FONT_BYTES, 0);
    const bool opened = file_exists && !(fault == 3 && n == 1);
    std::size_t position = 0;
    for (int g = 0; opened && g < 256; ++g) {
        if (fault == 1 && n == g + 1) {
            continue;  // nothing moves, not even the position
        }
        const std::size_t want = fault == 2 && n == g + 1 ? 8 : 16;
        const std::size_t got = position < content.size() ? std::min(want, content.size() - position) : 0;
        if (got > 0) {
            std::memcpy(glyphs.data() + g * 16, content.data() + position, got);
        }
        position += got;
    }

    // Yes to the question ends the program; No and Cancel go on.
    static constexpr std::uint8_t answers[3][2] = {{'y', SCAN_Y}, {'n', SCAN_N}, {CH_ESCAPE, SCAN_ESCAPE}};
    const bool asked = !opened && index == 0;
    if (asked) {
        backend.key(answers[answer % 3][0], answers[answer % 3][1]);
    }
    std::memset(platform::video_memory(), 0x41, platform::SCREEN_BYTES);
    platform::FileFaults plan;
    plan.fail_read_at = fault == 1 ? n : 0;
    plan.short_read_at = fault == 2 ? n : 0;
    plan.fail_open_at = fault == 3 ? n : 0;
    platform::set_file_faults(plan);
    bool ended = false;
    FUZZ_CHECK(m.run([&] {
        ended = !load_font(index);
    }),
               "load_font waited for more than its question");
    platform::clear_file_faults();
    FUZZ_CHECK(backend.script_done(), "the missing font was not asked about");
    FUZZ_CHECK(asked == m.shown(question_table[QUESTION_NO_FONT]), "the question was asked wrongly");
    FUZZ_CHECK(ended == (asked && answer % 3 == 0), "only Yes to the question asks to end the program");
    FUZZ_CHECK(platform::open_file_count() == 0, "the font file stayed open");
    FUZZ_CHECK(m.read(name) == (file_exists ? content : Bytes{}), "the font file changed");
    if (ended) {
        return 0;
    }
    // Closing the question box brings the clock on row 25 up to date.
    const std::uint8_t* screen = platform::video_memory();
    for (int i = 0; i < (asked ? 24 * 160 : platform::SCREEN_BYTES); ++i) {
        FUZZ_CHECK(screen[i] == 0, "the screen was not cleared at byte " + std::to_string(i));
    }
    FUZZ_CHECK(backend.font_uploads() == (opened ? 1 : 0), "wrong number of font uploads");
    if (opened) {
        FUZZ_CHECK(Bytes(backend.font().begin(), backend.font().end()) == glyphs,
                   "the uploaded glyphs are not what the file gave");
    }
    return 0;
}

// The help viewer on hostile help files, failing reads and a script of
// keys and clicks: while a page is up, the top 3620 bytes of the screen are
// exactly one page of the file; an invalid file gives "Not valid file" and
// a missing one the question; Escape always closes; afterwards the screen
// is as before and the file is closed.
//
// Input: shape (low nibble: 0 the content as is, 1-15 that many pages of
// the content repeated; bit 4: no file; bit 5: one byte more), fault (0
// none, 1 a failed seek, 2 a failed read, 3 a short read, 4 a failed
// open), call n, script length, the script's bytes, then the content.

#include <cstring>
#include <string>

#include "dialogs/dialog.h"
#include "files/help.h"
#include "fuzz_machine.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace {

using fuzz::Bytes;

void add_step(platform::headless::HeadlessBackend& b, std::uint8_t code) {
    switch (code % 16) {
    case 0: b.key('d', SCAN_D); break;
    case 1: b.key('D', SCAN_D, platform::KBD_LEFT_SHIFT); break;
    case 2: b.key('n', SCAN_N); break;
    case 3: b.key(CH_TAB, SCAN_TAB); break;
    case 4: b.key(CH_ENTER, SCAN_ENTER); break;
    case 5: b.key(CH_NONE, SCAN_RIGHT); break;           // an extended key
    case 6: b.click(55, 23); break;           // Done
    case 7: b.click(68, 23); break;           // Next
    case 8: b.mouse(4, 1, 1).mouse(4, 1, 0); break;  // the close box
    case 9: b.click(40, 12); break;           // nowhere
    case 10: b.click(68, 23, 2); break;       // the right button
    case 11: b.key('y', SCAN_Y); break;
    case 12: b.key('x', SCAN_X); break;
    case 13: b.key(CH_NONE, SCAN_D, platform::KBD_ALT); break;     // Alt+D
    case 14: b.idle(); break;
    default: b.key('N', SCAN_N, platform::KBD_LEFT_SHIFT); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Session session;
    fuzz::Machine& m = session.machine;
    auto& backend = session.backend;
    fuzz::Input in(data, size);
    const std::uint8_t shape = in.byte();
    const int fault = in.byte() % 5;
    const int n = std::max<int>(1, in.byte());
    const int script_length = in.byte() % 24;
    Bytes script;
    for (int i = 0; i < script_length; ++i) {
        script.push_back(in.byte());
    }
    const Bytes content = in.rest();

    const bool file_exists = (shape & 0x10) == 0;
    Bytes file = content;
    if ((shape & 15) != 0) {
        file.assign(static_cast<std::size_t>(shape & 15) * HELP_PAGE_SIZE, 0);
        for (std::size_t i = 0; i < file.size() && !content.empty(); ++i) {
            file[i] = content[i % content.size()];
        }
    }
    if ((shape & 0x20) != 0) {
        file.push_back(0x42);
    }
    if (file_exists) {
        m.write("KRONTVIX.HLP", file);
    }
    const auto file_size = static_cast<std::int32_t>(file.size());
    const bool opened = file_exists && !(fault == 4 && n == 1);
    const bool valid = opened && !(fault == 1 && n == 1) && file_size > 0 && file_size % HELP_PAGE_SIZE == 0 &&
                       file_size <= 8 * HELP_PAGE_SIZE;
    const bool pages_exact = valid && fault == 0;

    // Whenever the program waits, a page up is one of the file's pages.
    std::string problem;
    auto check_page = [&] {
        if (!problem.empty()) {
            return;
        }
        const std::uint8_t* screen = platform::video_memory();
        for (std::int32_t page = 0; page < file_size; page += HELP_PAGE_SIZE) {
            if (std::memcmp(screen, file.data() + page, HELP_SHOWN_BYTES) == 0) {
                return;
            }
        }
        problem = "the top of the screen is no page of the file";
    };
    for (std::uint8_t code : script) {
        add_step(backend, code);
        if (pages_exact) {
            backend.then(check_page);
        }
    }
    backend.key(CH_ESCAPE, SCAN_ESCAPE);  // Escape closes every box on the way

    for (int i = 0; i < platform::SCREEN_BYTES; ++i) {
        platform::video_memory()[i] = static_cast<std::uint8_t>(i * 13 + 7);
    }
    const Bytes before(platform::video_memory(), platform::video_memory() + 24 * 160);
    platform::FileFaults plan;
    plan.fail_seek_at = fault == 1 ? n : 0;
    plan.fail_read_at = fault == 2 ? n : 0;
    plan.short_read_at = fault == 3 ? n : 0;
    plan.fail_open_at = fault == 4 ? n : 0;
    platform::set_file_faults(plan);
    FUZZ_CHECK(m.run(show_help), "the help viewer did not close on Escape");
    platform::clear_file_faults();
    FUZZ_CHECK(problem.empty(), problem);
    FUZZ_CHECK(platform::open_file_count() == 0, "the help file stayed open");
    FUZZ_CHECK(opened || m.shown(question_table[QUESTION_BUILTIN_HELP]), "a missing help file was not offered");
    FUZZ_CHECK(!opened || valid || m.shown(error_table[ERR_NOT_VALID_FILE]), "an invalid help file was not refused");
    FUZZ_CHECK(!valid || !m.shown(error_table[ERR_NOT_VALID_FILE]), "a valid help file was refused");
    const Bytes after(platform::video_memory(), platform::video_memory() + 24 * 160);
    FUZZ_CHECK(after == before, "the screen under the viewer was not restored");
    FUZZ_CHECK(m.read("KRONTVIX.HLP") == (file_exists ? file : Bytes{}), "the help file changed");
    return 0;
}

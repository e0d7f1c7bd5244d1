// A small program on the terminal backend, for trying it by hand and for
// the tests that run it in a pseudo-terminal.  Its wait loop reads input
// the way the editor's wait does: modifier flags, then the mouse, then the
// key, and a key with another one behind it is dropped as type-ahead.
//
//   krontvix_terminal_demo [--report FILE] [--scenes] [--stderr-noise]
//
// Without --scenes it shows all 256 glyphs, the 16 colours and the last
// events.  With --scenes each press of N shows the next screen of the test
// sequence (scenes.h).  --report appends one line per event to FILE:
//   key CH SCAN FLAGS MS | dropped CH SCAN | mouse X Y BUTTONS FLAGS MS | scene K
// Escape ends with exit code 0; X raises SIGSEGV.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "scenes.h"
#include "platform/terminal/terminal.h"

namespace {

int report_fd = -1;

long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void report(const char* line) {
    if (report_fd >= 0) {
        [[maybe_unused]] const ssize_t n = write(report_fd, line, std::strlen(line));
    }
}

void print(int col, int row, const std::string& s, std::uint8_t attr) {
    std::uint8_t* v = platform::video_memory();
    for (std::size_t i = 0; i < s.size() && col + static_cast<int>(i) <= 80; ++i) {
        const auto at = static_cast<std::size_t>(((row - 1) * 80 + col - 1 + static_cast<int>(i)) * 2);
        v[at] = static_cast<std::uint8_t>(s[i]);
        v[at + 1] = attr;
    }
}

void show_scene(int k) {
    const scenes::Scene s = scenes::scene(k);
    std::memcpy(platform::video_memory(), s.cells.data(), s.cells.size());
    platform::set_cursor_position(static_cast<std::int16_t>(s.col), static_cast<std::int16_t>(s.row));
    platform::set_cursor_shape(s.shape);
    platform::set_highlight(s.highlight);
    char line[32];
    std::snprintf(line, sizeof line, "scene %d\n", k);
    report(line);
}

void show_pattern() {
    for (int c = 0; c < 256; ++c) {
        print(3 + (c % 32) * 2, 2 + c / 32, std::string(1, static_cast<char>(c)), 0x07);
    }
    for (int a = 0; a < 128; ++a) {
        print(3 + (a % 16) * 4, 12 + a / 16, " Ab ", static_cast<std::uint8_t>(a));
    }
    print(3, 21, "Blinking", 0x8E);
    print(3, 23, "Keys and mouse show below; Escape ends.", 0x0F);
}

void show_event(const std::string& s) {
    print(1, 25, std::string(80, ' '), 0x70);
    print(2, 25, s, 0x70);
}

}  // namespace

int main(int argc, char** argv) {
    bool use_scenes = false;
    bool stderr_noise = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
            report_fd = open(argv[++i], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        } else if (std::strcmp(argv[i], "--scenes") == 0) {
            use_scenes = true;
        } else if (std::strcmp(argv[i], "--stderr-noise") == 0) {
            stderr_noise = true;
        }
    }
    std::string error;
    platform::Backend* backend = platform::terminal::open_backend(error);
    if (backend == nullptr) {
        std::fprintf(stderr, "krontvix_terminal_demo: %s\n", error.c_str());
        return 1;
    }
    platform::install_backend(backend);
    platform::reset_state();
    if (stderr_noise) {
        std::fputs("NOISE ON STDERR\n", stderr);
    }
    int scene = 0;
    if (use_scenes) {
        show_scene(scene);
    } else {
        show_pattern();
    }

    std::uint16_t buttons = 0;
    std::uint16_t x = 0xFFFF;
    std::uint16_t y = 0xFFFF;
    char line[96];
    for (;;) {
        // A pass starts by reading the clock, as the editor's wait does: the
        // platform lets a pass sleep once.
        platform::time_of_day();
        const std::uint16_t flags = platform::keyboard_flags();
        platform::MouseRegs regs;
        regs.ax = 3;
        platform::mouse_interrupt(regs);
        if (regs.bx != buttons || regs.cx != x || regs.dx != y) {
            buttons = regs.bx;
            x = regs.cx;
            y = regs.dx;
            std::snprintf(line, sizeof line, "mouse %u %u %u %u %lld\n", x, y, buttons, flags, now_ms());
            report(line);
            if (!use_scenes) {
                show_event(line);
            }
        }
        if (!platform::key_waiting()) {
            continue;
        }
        const std::uint8_t ch = platform::read_char();
        if (ch == 0) {
            platform::read_char();
        }
        const std::uint8_t scan = platform::last_scan_code();
        if (platform::key_waiting()) {
            std::snprintf(line, sizeof line, "dropped %u %u\n", ch, scan);
            report(line);
            continue;
        }
        std::snprintf(line, sizeof line, "key %u %u %u %lld\n", ch, scan, flags, now_ms());
        report(line);
        if (ch == 27) {
            platform::end_program(0);
        }
        if (scan == platform::SCAN_X) {
            raise(SIGSEGV);
        }
        if (use_scenes && scan == platform::SCAN_N) {
            show_scene(++scene);
        } else if (!use_scenes) {
            std::snprintf(line, sizeof line, "char %u  scan %02X  shift %d ctrl %d alt %d", ch, scan,
                          (flags & 3) != 0, (flags & 4) != 0, (flags & 8) != 0);
            show_event(line);
        }
    }
}

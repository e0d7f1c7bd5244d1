// Figures of the terminal backend (a benchmark, not a test): bytes per
// painted cell, bytes per full redraw, and, for a program run in a
// pseudo-terminal, start to first frame, idle CPU and resident memory.
//
//   krontvix_terminal_bench [--idle SECONDS] [--send BYTES]... [PROGRAM ARGS...]
//
// PROGRAM defaults to the terminal demo; give the editor to measure it.
// Each --send is typed after the first frame (to get past start-up boxes),
// then a resize makes the program redraw its whole screen.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scenes.h"
#include "platform/terminal/screen_painter.h"
#include "terminal_test_support.h"

namespace {

using platform::terminal::CursorView;
using platform::terminal::ScreenPainter;

// Time a process has run on a CPU, in nanoseconds (the scheduler's count).
long long cpu_ns(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

std::string resident_memory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return line.substr(6);
        }
    }
    return "?";
}

void painter_figures() {
    ScreenPainter painter;
    scenes::Scene s = scenes::scene(0);
    s.col = 79;
    s.row = 24;
    s.shape = platform::CURSOR_UNDERLINE;
    std::string out;
    painter.paint(s.cells.data(), CursorView{s.col, s.row, s.shape}, out);
    std::printf("full redraw, every cell random:          %zu bytes\n", out.size());
    scenes::Random r{7};
    std::size_t worst = 0;
    std::size_t total = 0;
    const int changes = 10000;
    for (int k = 0; k < changes; ++k) {
        scenes::put(s, 1 + r.below(80), 1 + r.below(25), static_cast<std::uint8_t>(r.below(256)),
                    static_cast<std::uint8_t>(r.below(256)));
        out.clear();
        painter.paint(s.cells.data(), CursorView{s.col, s.row, s.shape}, out);
        worst = std::max(worst, out.size());
        total += out.size();
    }
    std::printf("one painted cell (random, cursor shown): worst %zu bytes, mean %.1f bytes\n", worst,
                static_cast<double>(total) / changes);

    ScreenPainter fresh;
    const scenes::Scene editing = scenes::editing_screen();
    out.clear();
    fresh.paint(editing.cells.data(), CursorView{}, out);
    std::printf("full redraw, editor-like screen:         %zu bytes\n", out.size());
}

}  // namespace

int main(int argc, char** argv) {
    int idle_seconds = 10;
    std::vector<std::string> program;
    std::vector<std::string> typed;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
            idle_seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--send") == 0 && i + 1 < argc) {
            typed.emplace_back(argv[++i]);
        } else {
            program.emplace_back(argv[i]);
        }
    }
    if (program.empty()) {
        program.emplace_back(KRONTVIX_TERMINAL_DEMO);
    }
    painter_figures();

    const long long started = terminal_test::monotonic_ms();
    terminal_test::PtyChild child(program);
    // The first frame is complete when the output has been quiet a while.
    child.wait_for([&] { return !child.output.empty(); }, 5000);
    long long last_byte = terminal_test::monotonic_ms();
    std::size_t seen = child.output.size();
    while (terminal_test::monotonic_ms() - last_byte < 200) {
        child.wait_for([&] { return child.output.size() != seen; }, 20);
        if (child.output.size() != seen) {
            seen = child.output.size();
            last_byte = terminal_test::monotonic_ms();
        }
    }
    std::printf("start to first frame:                    %lld ms (%zu bytes)\n", last_byte - started,
                child.output.size());

    for (const std::string& bytes : typed) {
        child.send(bytes);
        child.settle(150);
    }
    const std::size_t before_resize = child.output.size();
    child.resize(30, 100);
    child.settle(150);
    std::printf("full redraw after a resize:              %zu bytes\n", child.output.size() - before_resize);

    const long long before = cpu_ns(child.pid());
    const long long idle_start = terminal_test::monotonic_ms();
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    child.settle(10, 100);
    const long long after = cpu_ns(child.pid());
    const double seconds = static_cast<double>(terminal_test::monotonic_ms() - idle_start) / 1000.0;
    const double busy = static_cast<double>(after - before) / 1e9;
    std::printf("idle CPU over %.1f s:                    %.3f %% of one core (%.1f ms)\n", seconds,
                100.0 * busy / seconds, busy * 1000.0);
    std::printf("resident memory:                        %s\n", resident_memory(child.pid()).c_str());
    return 0;
}

// Figures of the terminal backend (a benchmark, not a test): bytes per
// painted cell, bytes per full redraw, and, for a program run in a
// pseudo-terminal, start to first frame, idle wake-ups and CPU, and
// resident memory.
//
//   krontvix_terminal_bench [--idle SECONDS] [--pause SECONDS] [--send BYTES]... [--window] [PROGRAM ARGS...]
//
// PROGRAM defaults to the terminal demo; give the editor to measure it.
// Each --send is typed after the first frame (to get past start-up boxes),
// then a resize makes the program redraw its whole screen.  With --window
// the program shows a window (give it --window and a display, as under
// xvfb-run): only the idle figures are taken, after a second to start.
// --pause waits that long before the idle figures are taken (after a change
// typed with --send, until the working copy has been written).
// Wake-ups are the process's voluntary context switches: each sleep that
// ends is one, whatever else the machine is doing.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The threads of a process.
std::vector<std::string> task_dirs(pid_t pid) {
    std::vector<std::string> dirs;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        dirs.push_back(entry.path().string());
    }
    return dirs;
}

// Time a process has run on a CPU, in nanoseconds (the scheduler's count),
// all its threads together.
long long cpu_ns(pid_t pid) {
    long long total = 0;
    for (const std::string& dir : task_dirs(pid)) {
        std::ifstream in(dir + "/schedstat");
        long long ns = 0;
        in >> ns;
        total += ns;
    }
    return total;
}

// Sleeps that ended, all threads together.
long long voluntary_switches(pid_t pid) {
    long long total = 0;
    for (const std::string& dir : task_dirs(pid)) {
        std::ifstream in(dir + "/status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
            }
        }
    }
    return total;
}

// A field of /proc/PID/status, as written there.
std::string status_field(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            const std::size_t start = line.find_first_not_of(" \t", name.size() + 1);
            return start == std::string::npos ? "" : line.substr(start);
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

// Start to first frame, then a full redraw after a resize.
void terminal_figures(terminal_test::PtyChild& child, long long started, const std::vector<std::string>& typed) {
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
}

}  // namespace

int main(int argc, char** argv) {
    int idle_seconds = 10;
    int pause_seconds = 0;
    bool window = false;
    std::vector<std::string> program;
    std::vector<std::string> typed;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
            idle_seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc) {
            pause_seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--window") == 0 && program.empty()) {
            window = true;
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
    if (window) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    } else {
        terminal_figures(child, started, typed);
    }
    std::this_thread::sleep_for(std::chrono::seconds(pause_seconds));
    const long long before = cpu_ns(child.pid());
    const long long switches_before = voluntary_switches(child.pid());
    const long long idle_start = terminal_test::monotonic_ms();
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    child.settle(10, 100);
    const long long after = cpu_ns(child.pid());
    const long long switches_after = voluntary_switches(child.pid());
    const double seconds = static_cast<double>(terminal_test::monotonic_ms() - idle_start) / 1000.0;
    const double busy = static_cast<double>(after - before) / 1e9;
    std::printf("idle wake-ups over %.1f s:               %.2f a second\n", seconds,
                static_cast<double>(switches_after - switches_before) / seconds);
    std::printf("idle CPU over %.1f s:                    %.4f %% of one core (%.1f ms)\n", seconds,
                100.0 * busy / seconds, busy * 1000.0);
    std::printf("resident memory:                        %s (peak %s)\n", status_field(child.pid(), "VmRSS").c_str(),
                status_field(child.pid(), "VmHWM").c_str());
    return 0;
}

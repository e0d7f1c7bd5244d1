// Start-up figures of the editor beside other terminal editors, in one run
// on the same 80 x 25 pseudo-terminal (a benchmark, not a test):
//
//   krontvix_start_bench PROGRAM [--runs N] [--sizes 100,1000,...]
//
//   - start to the first full frame in a directory of 100 files, against
//     `vim -u NONE` and `nano` (each left out, with a note, when missing);
//   - start to the first frame, F3 to the open dialog and Down to its list
//     in directories of 100 / 1,000 / 10,000 / 100,000 files (half of them
//     long names), with the peak memory, and the ratio to the 100-file start;
//   - `--version` as a whole process, against `nano --version`.
//
// A frame is complete when the output has been quiet for QUIET_MS; its
// time is that of its last byte, the editor's clock's blink left out.
// Each figure is the median of the runs, the programs taking turns so that
// the machine's load falls on all alike.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int QUIET_MS = 150;

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) {
            colon = dirs.size();
        }
        const std::string candidate = dirs.substr(start, colon - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = colon + 1;
    }
    return false;
}

// The editor's clock's colon drawn again: the cursor to row 25, column 77,
// maybe a colour, the one character, maybe the cursor back where it was.
bool is_colon_blink(const char* bytes, ssize_t n) {
    static constexpr char MOVE[] = "\x1b[25;77H";
    return n <= 32 && n >= static_cast<ssize_t>(sizeof MOVE) && std::memcmp(bytes, MOVE, sizeof MOVE - 1) == 0;
}

// In a forked child: becomes the program args names, or ends with 127.
[[noreturn]] void exec_args(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// One program on a pseudo-terminal of its own.
class Pty {
public:
    Pty(const std::vector<std::string>& args, const std::string& directory) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        started_ = now_ms();
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (chdir(directory.c_str()) != 0) {
                _exit(126);
            }
            exec_args(args);
        }
    }
    ~Pty() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return pid_ > 0 && master_ >= 0; }
    double started() const { return started_; }
    pid_t pid() const { return pid_; }

    // Reads until the output has been quiet for QUIET_MS (or `limit_ms`
    // passed); the time of the last byte, or -1 when none came.
    double settle(double limit_ms = 5000) {
        double last = -1;
        const double give_up = now_ms() + limit_ms;
        for (;;) {
            const double t = now_ms();
            const double quiet_end = (last < 0 ? give_up : std::min(give_up, last + QUIET_MS));
            if (t >= quiet_end) {
                return last;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(quiet_end - t) + 1) <= 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                return last;
            }
            // The editor's clock blinks its colon once a second, alone in a
            // write: no part of the frame, though it may come within the
            // quiet time after it.
            if (!is_colon_blink(buffer, n)) {
                last = now_ms();
            }
        }
    }
    void send(const std::string& bytes) const {
        [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
    }
    // Sends `bytes` that end the program (again every 200 ms) and waits up
    // to a second for its end, reading what it writes meanwhile: the next start then finds
    // what a start after a clean exit finds (no record or swap file of a
    // killed editor).
    void end_with(const std::string& bytes) {
        const double give_up = now_ms() + 1000;
        double next_send = 0;
        while (now_ms() < give_up) {
            if (now_ms() >= next_send) {
                send(bytes);  // again after a while: a dialog takes the first Escape
                next_send = now_ms() + 200;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                if (read(master_, buffer, sizeof buffer) <= 0) {
                    usleep(1000);
                }
            }
        }
    }
    // Peak resident memory so far, in kB.
    long peak_kb() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::atol(line.c_str() + 6);
            }
        }
        return -1;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    double started_ = 0;
};

double lowest(const std::vector<double>& v) {
    double low = -1;
    for (const double x : v) {
        if (x >= 0 && (low < 0 || x < low)) {
            low = x;
        }
    }
    return low;
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return -1;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A directory of `count` files, half of them long names sharing their
// first characters, and a levels file to start on.
std::string make_directory(const std::string& base, int count, const std::string& levels) {
    const std::string dir = base + "/files-" + std::to_string(count);
    fs::create_directories(dir);
    fs::copy_file(levels, dir + "/LEVELS.DAT", fs::copy_options::overwrite_existing);
    for (int i = 1; i < count; ++i) {
        const std::string name =
            i % 2 == 0 ? "F" + std::to_string(i) + ".DAT" : "my level set " + std::to_string(i) + ".dat";
        const int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
        }
    }
    return dir;
}

struct Start {
    double first_frame = -1;  // ms from the start
    double dialog = -1;       // ms from F3
    double list = -1;         // ms from Down
    long peak_kb = -1;
};

// The editor started in `dir`; with `open_dialog`, F3 and Down after the
// first frame.  Ends it with Escapes and waits for its end.
Start run_editor(const std::string& program, const std::string& dir, bool open_dialog) {
    Start s;
    Pty pty({program, "--terminal"}, dir);
    if (!pty.ok()) {
        return s;
    }
    const double last = pty.settle();
    s.first_frame = last < 0 ? -1 : last - pty.started();
    if (open_dialog) {
        double sent = now_ms();
        pty.send("\x1bOR");  // F3
        double t = pty.settle();
        s.dialog = t < 0 ? -1 : t - sent;
        sent = now_ms();
        pty.send("\x1b[B");  // Down
        t = pty.settle();
        s.list = t < 0 ? -1 : t - sent;
    }
    s.peak_kb = pty.peak_kb();
    pty.end_with("\x1b");
    return s;
}

double run_other(const std::vector<std::string>& args, const std::string& dir) {
    Pty pty(args, dir);
    if (!pty.ok()) {
        return -1;
    }
    const double last = pty.settle();
    // vim and nano both leave at these keys without saving.
    pty.end_with(args[0] == "vim" ? "\x1b:qa!\r" : "\x18n");
    return last < 0 ? -1 : last - pty.started();
}

// A whole process with its output to a pipe: ms to its end.
double run_to_end(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const double started = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        exec_args(args);
    }
    close(fds[1]);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? now_ms() - started : -1;
}

std::string ratio(double a, double b) {
    if (a < 0 || b <= 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [--runs N] [--sizes 100,1000,...]\n", argv[0]);
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    int runs = 15;
    std::vector<int> sizes = {100, 1000, 10000, 100000};
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes.clear();
            for (const char* p = argv[i + 1]; *p != '\0';) {
                sizes.push_back(std::atoi(p));
                p = std::strchr(p, ',');
                p = p == nullptr ? "" : p + 1;
            }
        }
    }
    const std::string levels = KRONTVIX_SAMPLE_LEVELS;
    char base_template[] = "/tmp/krontvix-start-XXXXXX";
    const char* base = mkdtemp(base_template);
    if (base == nullptr || !fs::exists(levels)) {
        std::fprintf(stderr, "krontvix_start_bench: no scratch directory or no %s\n", levels.c_str());
        return 1;
    }
    // A state folder of its own, so that no copy of earlier work is offered.
    const std::string state = std::string(base) + "/state";
    fs::create_directories(state);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::printf("medians of %d runs, 80 x 25 pseudo-terminal, frame = output quiet for %d ms\n\n", runs, QUIET_MS);

    // --- first frame against other editors, 100 files
    const std::string hundred = make_directory(base, 100, levels);
    const bool have_vim = on_path("vim");
    const bool have_nano = on_path("nano");
    run_editor(program, hundred, false);  // makes KRONTVIX.ATR, warms the caches
    std::vector<double> ours;
    std::vector<double> vim;
    std::vector<double> nano;
    // Each run starts with the next program, so that each follows each of
    // the others equally often: a start right after a bigger program's
    // is slower (its caches are the other's).
    for (int r = 0; r < runs; ++r) {
        for (int turn = 0; turn < 3; ++turn) {
            switch ((r + turn) % 3) {
            case 0: ours.push_back(run_editor(program, hundred, false).first_frame); break;
            case 1:
                if (have_vim) {
                    vim.push_back(run_other({"vim", "-u", "NONE", "-i", "NONE", "-N", "LEVELS.DAT"}, hundred));
                }
                break;
            default:
                if (have_nano) {
                    nano.push_back(run_other({"nano", "--ignorercfiles", "-R", "LEVELS.DAT"}, hundred));
                }
                break;
            }
        }
    }
    std::printf("start to first frame, 100 files:   krontvix %.2f ms", median(ours));
    if (have_vim) {
        std::printf("   vim -u NONE %.2f ms (ratio %s)", median(vim), ratio(median(ours), median(vim)).c_str());
    } else {
        std::printf("   vim: not installed");
    }
    if (have_nano) {
        std::printf("   nano %.2f ms (ratio %s)", median(nano), ratio(median(ours), median(nano)).c_str());
    } else {
        std::printf("   nano: not installed");
    }
    std::printf("\n  fastest of the runs:              krontvix %.2f ms", lowest(ours));
    if (have_vim) {
        std::printf("   vim -u NONE %.2f ms (ratio %s)", lowest(vim), ratio(lowest(ours), lowest(vim)).c_str());
    }
    if (have_nano) {
        std::printf("   nano %.2f ms (ratio %s)", lowest(nano), ratio(lowest(ours), lowest(nano)).c_str());
    }
    std::printf("\n\n");

    // --- directories of growing size
    std::printf("%10s %14s %10s %12s %12s %10s\n", "files", "first frame", "ratio", "F3 dialog", "Down: list",
                "peak");
    // The directories take turns too, run by run.
    std::vector<std::string> dirs;
    for (const int size : sizes) {
        dirs.push_back(size == 100 ? hundred : make_directory(base, size, levels));
        run_editor(program, dirs.back(), true);
    }
    // The new entries reach the disk before any start is timed.
    sync();
    std::vector<std::vector<double>> frames(sizes.size());
    std::vector<std::vector<double>> dialogs(sizes.size());
    std::vector<std::vector<double>> lists(sizes.size());
    std::vector<long> peaks(sizes.size(), 0);
    for (int r = 0; r < runs; ++r) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Start s = run_editor(program, dirs[i], true);
            frames[i].push_back(s.first_frame);
            dialogs[i].push_back(s.dialog);
            lists[i].push_back(s.list);
            peaks[i] = std::max(peaks[i], s.peak_kb);
        }
    }
    double first_of_hundred = -1;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double first = median(frames[i]);
        if (sizes[i] == 100) {
            first_of_hundred = first;
        }
        std::printf("%10d %11.2f ms %10s %9.2f ms %9.2f ms %7.1f MB\n", sizes[i], first,
                    ratio(first, first_of_hundred).c_str(), median(dialogs[i]), median(lists[i]),
                    static_cast<double>(peaks[i]) / 1024.0);
    }

    // --- --version as a whole process
    std::vector<double> version;
    std::vector<double> nano_version;
    for (int r = 0; r < runs * 2; ++r) {
        version.push_back(run_to_end({program, "--version"}));
        if (have_nano) {
            nano_version.push_back(run_to_end({"nano", "--version"}));
        }
    }
    std::printf("\n--version, whole process:          krontvix %.2f ms", median(version));
    if (have_nano) {
        std::printf("   nano %.2f ms (ratio %s)\n", median(nano_version),
                    ratio(median(version), median(nano_version)).c_str());
    } else {
        std::printf("   nano: not installed\n");
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}

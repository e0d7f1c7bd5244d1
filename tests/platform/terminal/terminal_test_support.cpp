/*
 * Drives a program on a pseudo-terminal and reads its screen back through libvterm, so that tests
 * can compare what a user would see with an expected scene. PtyChild starts the program and owns
 * the master side; wait_for, settle and wait_exit all pull bytes through read_some, which adds
 * them to `output` and feeds them to the Emulator in `screen`. Nothing is read in the background,
 * so the screen is only as fresh as the last of these calls. Emulator turns libvterm's cells into
 * Cell values with 1-based positions, and mismatch checks them against a scene. ReportFile gives a
 * temporary file whose lines are read back as numbers.
 */
#include "terminal_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <vterm.h>

#include "platform/cp437.h"
#include "platform/render/render.h"

namespace terminal_test {
namespace {

// `user` is the Emulator given to vterm_screen_set_callbacks; the switches are kept in its public
// fields, and 1 tells libvterm that the property was accepted.
int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* e = static_cast<Emulator*>(user);
    switch (prop) {
    case VTERM_PROP_ALTSCREEN: e->alt_screen = val->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: e->cursor_visible = val->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: e->cursor_shape = val->number; break;
    case VTERM_PROP_MOUSE: e->mouse_mode = val->number; break;
    default: break;
    }
    return 1;
}

// Puts three kinds of colour into one int: -1 for the default, the index for a palette colour,
// 1000 and up for RGB. The default is tested first because libvterm marks it with a flag on a
// colour that also has an indexed or RGB form.
int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
        return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        return c.indexed.idx;
    }
    return rgb_colour(static_cast<std::uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue));
}

// These three codes have no ink in code page 437, so mismatch compares just their background.
bool blank(std::uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

}  // namespace

// VGA has blue in bit 0 and red in bit 2, the ANSI palette the other way round; bit 3, brightness,
// stays. Thus 1 (blue) becomes 4, and 14 becomes 8 + ansi[6] = 11.
int palette_of_vga(int colour) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (colour & 8) + ansi[colour & 7];
}

// The offset keeps RGB values clear of the palette indices 0-255: 0x0000AA gives 1170.
int rgb_colour(std::uint32_t rgb) { return 1000 + static_cast<int>(rgb & 0xFFFFFF); }

int rgb_of_vga(int colour) {
    return rgb_colour(platform::render::VGA_PALETTE[static_cast<std::size_t>(colour & 15)]);
}

// The monotonic clock does not jump when the system time is set, so the deadlines computed from it
// hold.
long long monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ------------------------------------------------------------- Emulator ---

Emulator::Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table, so it must outlive the constructor. One table
    // serves every Emulator, as `this` is passed along separately.
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c;
        std::memset(&c, 0, sizeof c);
        c.settermprop = on_settermprop;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without this libvterm keeps no alternate buffer and the program's switch to it would not be
    // reported. The callbacks are already set, so properties announced by the reset below arrive
    // too.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

// The screen belongs to the VTerm and is freed with it.
Emulator::~Emulator() { vterm_free(vt_); }

// The parser keeps its state between calls, so an escape sequence or UTF-8 character split over
// two reads still comes out whole.
void Emulator::feed(const std::string& bytes) {
    if (!bytes.empty()) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }
}

void Emulator::resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

Cell Emulator::cell(int col, int row) const {
    VTermScreenCell c;
    std::memset(&c, 0, sizeof c);
    // VTermPos is row first and 0-based: column 3, row 2 is {1, 2}.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return Cell{c.chars[0], colour_index(c.fg, true), colour_index(c.bg, false), c.attrs.blink != 0,
                c.attrs.bold != 0};
}

std::string Emulator::row_text(int row) const {
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    std::string out;
    for (int col = 1; col <= cols; ++col) {
        // A cell never written becomes a space, so the text after it keeps its column.
        const char32_t ch = cell(col, row).ch;
        platform::append_utf8(out, ch == 0 ? U' ' : ch);
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Searches row by row, so text that wraps onto the next row is not found.
bool Emulator::contains(const std::string& text) const {
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    for (int row = 1; row <= rows; ++row) {
        if (row_text(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int Emulator::cursor_col() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.col + 1;
}

int Emulator::cursor_row() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.row + 1;
}

// Compares cells row by row and stops at the first difference; the cursor is looked at only when
// all cells agree, and its place and shape only when it should be visible.
std::string Emulator::mismatch(const scenes::Scene& s, bool bright_by_bold, bool vga_rgb) const {
    const auto colour = [vga_rgb](int vga) { return vga_rgb ? rgb_of_vga(vga) : palette_of_vga(vga); };
    const scenes::Screen cells = scenes::shown(s);
    for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
        for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
            // Two bytes per cell, character then attribute: column 3, row 2 is at (80 + 2) * 2 =
            // 164, its attribute at 165.
            const auto i = static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2);
            const std::uint8_t ch = cells[i];
            const std::uint8_t attr = cells[i + 1];
            const Cell got = cell(col, row);
            const int fg = attr & 15;
            // Attribute 0x9E means foreground 14, background 1, blinking. With bright_by_bold the
            // foreground is expected as colour 6 and the brightness as bold.
            const int want_fg = bright_by_bold ? colour(fg & 7) : colour(fg);
            const int want_bg = colour((attr >> 4) & 7);
            std::ostringstream why;
            if (blank(ch)) {
                // A blank shows only its background.
                const bool blank_shown = got.ch == 0 || got.ch == U' ' || got.ch == 0xA0;
                if (!blank_shown || got.bg != want_bg) {
                    why << "blank glyph " << int(ch) << " shown as U+" << std::hex << unsigned(got.ch) << std::dec
                        << " bg " << got.bg;
                }
            } else if (got.ch != platform::CP437_TO_UNICODE[ch] || got.fg != want_fg ||
                       got.bg != want_bg || got.blink != ((attr & 0x80) != 0) ||
                       (bright_by_bold && got.bold != ((attr & 8) != 0))) {
                why << "glyph " << int(ch) << " attr " << int(attr) << " shown as U+" << std::hex << unsigned(got.ch)
                    << std::dec << " fg " << got.fg << " bg " << got.bg << " blink " << got.blink << " bold "
                    << got.bold;
            }
            if (!why.str().empty()) {
                return "cell " + std::to_string(col) + "," + std::to_string(row) + ": " + why.str();
            }
        }
    }
    const bool cursor_shown = s.shape != platform::CURSOR_HIDDEN;
    if (cursor_visible != cursor_shown) {
        return std::string("cursor ") + (cursor_visible ? "shown" : "hidden");
    }
    if (cursor_shown) {
        if (cursor_col() != s.col || cursor_row() != s.row) {
            return "cursor at " + std::to_string(cursor_col()) + "," + std::to_string(cursor_row());
        }
        const int want = s.shape == platform::CURSOR_BLOCK ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                           : VTERM_PROP_CURSORSHAPE_UNDERLINE;
        if (cursor_shape != want) {
            return "cursor shape " + std::to_string(cursor_shape);
        }
    }
    return {};
}

// ------------------------------------------------------------- PtyChild ---

PtyChild::PtyChild(const std::vector<std::string>& args, int rows, int cols, const char* term, bool own_job,
                   const std::vector<std::string>& environment)
    : screen(rows, cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int pid_pipe[2] = {-1, -1};
    // The pipe brings back the job's process id, which only the parent in between learns from its
    // fork.
    if (own_job && pipe(pid_pipe) != 0) {
        return;
    }
    // The child gets the slave side as its controlling terminal and standard streams, and sees
    // pid_ as 0.
    waited_ = pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0 && own_job) {
        // As a shell would: the job in a process group of its own, in the
        // foreground, and a parent that waits for it and ends as it ends.
        const pid_t job = fork();
        if (job > 0) {
            // Both the parent and the job (below) call setpgid, so the group exists whichever of
            // them runs first.
            setpgid(job, job);
            tcsetpgrp(STDIN_FILENO, job);
            [[maybe_unused]] const ssize_t n = write(pid_pipe[1], &job, sizeof job);
            int status = 0;
            // WUNTRACED also reports stops; the loop goes on waiting through them and ends when
            // the job has ended.
            while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
            }
            // Dying by the same signal gives the test the wait status the job itself had.
            if (WIFSIGNALED(status)) {
                signal(WTERMSIG(status), SIG_DFL);
                raise(WTERMSIG(status));
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
        }
        setpgid(0, 0);
    }
    if (own_job && pid_ > 0) {
        pid_t job = -1;
        // Blocks until the job's id is written, which happens after the move to the foreground.
        // From here pid_ is the job and waited_ its parent.
        if (read(pid_pipe[0], &job, sizeof job) == sizeof job) {
            pid_ = job;
        }
    }
    if (own_job) {
        close(pid_pipe[0]);
        close(pid_pipe[1]);
    }
    if (pid_ == 0) {
        setenv("TERM", term, 1);
        for (const char* name : {"COLORTERM", "KRONTVIX_COLORS", "STY", "TMUX"}) {
            unsetenv(name);
        }
        // Applied after the removals, so a test can set one of those variables itself. putenv
        // keeps the pointer, and the strings live until execv.
        for (const std::string& e : environment) {
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit leaves the test's own exit handlers and unflushed
        // output alone.
        _exit(127);
    }
}

PtyChild::~PtyChild() {
    // status_ is set once the child has been reaped; after that its id may belong to another
    // process and must not be signalled.
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        kill(waited_, SIGKILL);
        waitpid(waited_, nullptr, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

// write may take only part of the bytes, so the rest is offered again; an error ends the sending
// without a report.
void PtyChild::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Does at most one read. After close_master the descriptor is -1, which poll ignores, so the call
// just waits out its time.
void PtyChild::read_some(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0 || (p.revents & POLLIN) == 0) {
        return;
    }
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
        const std::string bytes(buffer, static_cast<std::size_t>(n));
        output += bytes;
        screen.feed(bytes);
    }
}

bool PtyChild::wait_for(const std::function<bool()>& done, int timeout_ms) {
    const long long end = monotonic_ms() + timeout_ms;
    while (!done()) {
        const long long left = end - monotonic_ms();
        if (left <= 0) {
            return false;
        }
        // Short slices let `done` be asked again even when no output comes, as for a condition on
        // the process or a file.
        read_some(static_cast<int>(std::min(left, 20LL)));
    }
    return true;
}

void PtyChild::settle(int quiet_ms, int timeout_ms) {
    const long long end = monotonic_ms() + timeout_ms;
    std::size_t seen = output.size();
    long long quiet_since = monotonic_ms();
    while (monotonic_ms() < end) {
        read_some(10);
        // New output is noticed by the growth of `output`, and each growth restarts the quiet
        // period; the timeout bounds a program that never falls silent.
        if (output.size() != seen) {
            seen = output.size();
            quiet_since = monotonic_ms();
        } else if (monotonic_ms() - quiet_since >= quiet_ms) {
            return;
        }
    }
}

int PtyChild::wait_exit(int timeout_ms) {
    const long long end = monotonic_ms() + timeout_ms;
    while (monotonic_ms() < end) {
        // Reading goes on during the wait, as a child blocked on a full terminal buffer could not
        // end.
        read_some(10);
        int status = 0;
        if (waitpid(waited_, &status, WNOHANG) == waited_) {
            status_ = status;
            settle(50, 1000);  // what it wrote last
            return status;
        }
    }
    return -1;
}

void PtyChild::resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    screen.resize(rows, cols);
    // The kernel sends SIGWINCH to the foreground group; the redraw is read later, when the
    // emulator already has the new size.
    ioctl(master_, TIOCSWINSZ, &ws);
}

// With own_job this reaches the program, not the parent waiting for it.
void PtyChild::kill_with(int signal) { kill(pid_, signal); }

void PtyChild::close_master() {
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

bool PtyChild::stopped() const {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid_));
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        return false;
    }
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The state letter follows the command name in parentheses. The name may hold a ')' itself, so
    // the last one is taken.
    const char* state = got ? std::strrchr(line, ')') : nullptr;
    return state != nullptr && state[1] == ' ' && state[2] == 'T';
}

// ----------------------------------------------------------- ReportFile ---

ReportFile::ReportFile() {
    char name[] = "/tmp/krontvix-terminal-report-XXXXXX";
    // mkstemp fills in the X's in `name` and creates the file; only the name is kept.
    const int fd = mkstemp(name);
    if (fd >= 0) {
        close(fd);
    }
    path_ = name;
}

ReportFile::~ReportFile() { unlink(path_.c_str()); }

std::vector<std::string> ReportFile::lines() const {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The first token must equal `word` entirely, and fields end at the first that is no number: "size
// 30 100" gives {30, 100} for "size".
std::vector<std::vector<long long>> ReportFile::records(const std::string& word) const {
    std::vector<std::vector<long long>> out;
    for (const std::string& line : lines()) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first != word) {
            continue;
        }
        std::vector<long long> fields;
        for (long long v; in >> v;) {
            fields.push_back(v);
        }
        out.push_back(fields);
    }
    return out;
}

std::string mouse_report(MouseReport report, int col, int row) {
    // Indexed by MouseReport: 32 marks motion, and 35 is motion with no button. Press and release
    // share 0 and differ in the final letter, so a drag at 5,7 is ESC[<32;5;7M.
    static constexpr int CODES[] = {0, 32, 0, 35};
    return "\x1b[<" + std::to_string(CODES[report]) + ";" + std::to_string(col) + ";" + std::to_string(row) +
           (report == LEFT_RELEASE ? "m" : "M");
}

std::string left_click(int col, int row) {
    return mouse_report(LEFT_PRESS, col, row) + mouse_report(LEFT_RELEASE, col, row);
}

}  // namespace terminal_test

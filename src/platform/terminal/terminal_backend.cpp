// The terminal backend: raw mode and the terminal's modes on at start and
// off again on every way out, the screen sent as differences in one write
// per frame, input decoded into keys and mouse reports, and a wait that
// sleeps in poll(2) on the terminal and on a self-pipe woken by SIGWINCH.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/signals.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/screen_painter.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"
#include "platform/wake.h"

namespace platform::terminal {
namespace {

// The progressive keyboard protocol: the query of its flags, and its
// disambiguate mode pushed on and popped off again.
constexpr const char* KEYBOARD_PROTOCOL_QUERY = "\x1b[?u";
constexpr const char* KEYBOARD_PROTOCOL_ON = "\x1b[>1u";
constexpr const char* KEYBOARD_PROTOCOL_OFF = "\x1b[<u";
// The primary device attributes query: every terminal answers it, after
// the answers to the queries before it.
constexpr const char* DEVICE_ATTRIBUTES_QUERY = "\x1b[c";
// xterm's modifyOtherKeys, mode 1: Ctrl+Enter and the like get codes of
// their own.  Sent only once the device attributes show that the terminal
// does not speak the keyboard protocol, which such terminals take instead
// (and some log the unknown sequence as an error).
constexpr const char* MODIFY_OTHER_KEYS_ON = "\x1b[>4;1m";
constexpr const char* MODIFY_OTHER_KEYS_OFF = "\x1b[>4m";
// At the end, input still arriving (late mouse reports) is read and thrown
// away until the terminal has been quiet this long, or at most DRAIN_LIMIT_MS.
constexpr int DRAIN_QUIET_MS = 30;
constexpr int DRAIN_LIMIT_MS = 300;

// Writes all of it, riding out interruptions; gives up when the terminal is gone.
void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

// ----------------------------------------------------------- the restore ---

// Everything needed to give the terminal back, in a form that a signal
// handler may use: fixed buffers, plain descriptors, async-signal-safe calls.
struct Restore {
    std::atomic<bool> armed{false};
    int in_fd = STDIN_FILENO;
    int out_fd = STDOUT_FILENO;
    termios saved{};
    termios raw{};
    char enter[512] = {};  // switches on the terminal's modes
    std::size_t enter_size = 0;
    char leave[512] = {};  // switches off, in reverse order, what was switched on
    std::size_t leave_size = 0;
    int real_stderr = -1;  // stderr of the caller while ours goes to a pipe
    int stderr_pipe = -1;  // read end of that pipe
};

Restore restore;
int wake_pipe[2] = {-1, -1};  // SIGWINCH writes, the wait reads

// Gives the terminal back; does something only the first time.
void restore_terminal() noexcept {
    if (!restore.armed.exchange(false)) {
        return;
    }
    write_all(restore.out_fd, restore.leave, restore.leave_size);
    // Drain what the terminal still sends (a mouse report in flight) so that
    // it does not reach the shell.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pollfd p{restore.in_fd, POLLIN, 0};
        if (poll(&p, 1, DRAIN_QUIET_MS) <= 0 || (p.revents & POLLIN) == 0) {
            break;
        }
        char junk[256];
        if (read(restore.in_fd, junk, sizeof junk) <= 0) {
            break;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > DRAIN_LIMIT_MS) {
            break;
        }
    }
    tcsetattr(restore.in_fd, TCSAFLUSH, &restore.saved);
    if (restore.real_stderr >= 0) {
        // What the program wrote to stderr meanwhile comes out now, after the screen is back.
        dup2(restore.real_stderr, STDERR_FILENO);
        char text[4096];
        for (;;) {
            const ssize_t n = read(restore.stderr_pipe, text, sizeof text);
            if (n <= 0) {
                break;
            }
            write_all(STDERR_FILENO, text, static_cast<std::size_t>(n));
        }
        close(restore.real_stderr);
        close(restore.stderr_pipe);
        restore.real_stderr = -1;
        restore.stderr_pipe = -1;
    }
}

// A stop signal asks the program to end its own way at the next input wait.
// More of them while that is under way (a closed terminal sends SIGHUP
// twice, a fraction of a millisecond apart) change nothing: the unsaved
// work is being kept.
void on_stop_signal(int) {
    const int saved_errno = errno;
    request_end();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_crash_signal(int sig) {
    remove_temporary_files();
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered with the default action once this handler returns
}

void on_resize_signal(int) {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

// A job-control stop (SIGTSTP, SIGTTIN, SIGTTOU) gives the terminal back to
// the shell, then stops the process the default way.
void on_suspend_signal(int sig) {
    const int saved_errno = errno;
    if (restore.armed) {
        write_all(restore.out_fd, restore.leave, restore.leave_size);
        tcsetattr(restore.in_fd, TCSADRAIN, &restore.saved);
    }
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(sig, &sa, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);  // stopped here until SIGCONT
    sigaction(sig, &ours, nullptr);
    errno = saved_errno;
}

// Back from a stop: the terminal's modes again and, at the next wait, the
// whole screen redrawn (the wait treats it as a resize).
void on_continue_signal(int) {
    const int saved_errno = errno;
    if (restore.armed) {
        tcsetattr(restore.in_fd, TCSADRAIN, &restore.raw);
        write_all(restore.out_fd, restore.enter, restore.enter_size);
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

void install_handlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_stop_signal;
    for (int sig : host::end_signals()) {
        sigaction(sig, &sa, nullptr);
    }
    sa.sa_handler = SIG_IGN;
    for (int sig : host::IGNORED_SIGNALS) {
        sigaction(sig, &sa, nullptr);
    }
    sa.sa_handler = on_crash_signal;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : host::CRASH_SIGNALS) {
        sigaction(sig, &sa, nullptr);
    }
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_resize_signal;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = on_suspend_signal;
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaction(sig, &sa, nullptr);
    }
    sa.sa_handler = on_continue_signal;
    sigaction(SIGCONT, &sa, nullptr);
}

// The notice of a terminal smaller than 80 x 25, in the longest wording that
// fits its width.
std::string small_terminal_notice(int cols, int rows) {
    const std::string size = std::to_string(cols) + " x " + std::to_string(rows);
    for (const std::string& text : {"Krontvix needs a terminal of at least 80 x 25 (this one is " + size + ").",
                                    "Krontvix needs at least 80 x 25 (this is " + size + ").",
                                    "Needs 80 x 25, has " + size + ".", std::string("Needs 80 x 25"),
                                    std::string("80x25")}) {
        if (static_cast<int>(text.size()) <= cols) {
            return text;
        }
    }
    return "";
}

// ------------------------------------------------------ the terminal's modes ---

// What switches the terminal's modes on, in this order; leave_sequence
// switches them off in the reverse one.
std::string enter_sequence(const TerminalModes& modes, bool linux_like) {
    std::string enter = modes.enter_screen + modes.keypad_on;
    enter += "\x1b[?1000h\x1b[?1002h\x1b[?1006h";  // mouse: buttons, drags, SGR coordinates
    if (!linux_like) {
        // Does the terminal speak the progressive keyboard protocol?  Only
        // one that does answers; its Escape then needs no quiet time.  The
        // device attributes' answer that follows tells that it does not.
        enter += KEYBOARD_PROTOCOL_QUERY;
        enter += DEVICE_ATTRIBUTES_QUERY;
    }
    enter += modes.cursor_hide;
    return enter;
}

std::string leave_sequence(const TerminalModes& modes, bool linux_like) {
    // Cancel a sequence that a signal may have cut short, then undo.
    std::string leave = "\x18\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
    leave += linux_like ? "\x1b[?0c" : "\x1b[0 q";
    leave += "\x1b[0m";
    leave += modes.keypad_off;
    leave += modes.cursor_show;
    leave += modes.leave_screen.empty() ? std::string("\x1b[H\x1b[2J") : modes.leave_screen;
    return leave;
}

// A sequence into a fixed buffer of the restore, cut to its size.
template <std::size_t N>
void keep_sequence(std::string sequence, char (&buffer)[N], std::size_t& size) {
    if (sequence.size() > N) {
        sequence.resize(N);
    }
    std::memcpy(buffer, sequence.data(), sequence.size());
    size = sequence.size();
}

// Raw input: every byte as it comes, no echo, no signals from keys, no
// output processing.
termios raw_mode(termios raw) {
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// While the program owns the screen, stderr goes to a pipe that is emptied
// onto the real stderr at the end.
void capture_stderr() {
    if (isatty(STDERR_FILENO) == 0) {
        return;
    }
    int p[2];
    const int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (real >= 0 && pipe2(p, O_CLOEXEC | O_NONBLOCK) == 0) {
        restore.real_stderr = real;
        restore.stderr_pipe = p[0];
        dup2(p[1], STDERR_FILENO);
        close(p[1]);
    } else if (real >= 0) {
        close(real);
    }
}

// ----------------------------------------------------------- the backend ---

class TerminalBackend final : public Backend {
public:
    bool start(std::string& error);

    void present() override;
    void upload_font(const std::uint8_t*) override {}  // a terminal keeps its own glyph shapes
    void pump_input(int timeout_ms, PumpReason reason) override;
    TimeOfDay time_of_day() override;
    void track_pointer_moves(bool on) override;
    void hand_over(bool give) override;
    [[noreturn]] void end(int exit_code) override;

private:
    bool check_terminal(const char* term, TerminalModes& modes, std::string& error);
    void read_size();
    void take_mode(const char* on, const char* off);
    void read_input(std::int64_t now);
    void terminal_gone();
    bool too_small() const { return cols_ < SCREEN_COLS || rows_ < SCREEN_ROWS; }
    std::uint8_t console_shift_state() const;

    int in_fd_ = STDIN_FILENO;
    int out_fd_ = STDOUT_FILENO;
    bool gone_ = false;           // the terminal hung up: nothing more to read
    bool on_console_ = false;     // a Linux virtual console: real shift state by ioctl
    bool tracking_moves_ = false; // any-motion mouse reports are on
    int pipe_stderr_ = -1;        // our stderr pipe while the terminal is handed over
    ScreenPainter painter_;
    std::array<std::uint8_t, SCREEN_BYTES> presented_{};  // the screen with its highlight
    InputDecoder decoder_;
    KeyPacer keys_;               // decoded, waiting for their turn
    int cols_ = SCREEN_COLS;
    int rows_ = SCREEN_ROWS;
    bool notice_shown_ = false;   // the terminal is too small and says so
    bool keyboard_protocol_on_ = false;  // its disambiguate mode is switched on
    bool modify_other_keys_on_ = false;
    PumpReason last_reason_ = PumpReason::MOUSE_POLL;  // why the previous pump was asked for
    std::string frame_;           // bytes of one frame
    std::vector<InputEvent> events_;  // decoded by one pump
};

bool TerminalBackend::start(std::string& error) {
    const char* term = std::getenv("TERM");
    TerminalModes modes;
    if (!check_terminal(term, modes, error)) {
        return false;
    }
#ifdef TIOCLINUX
    char subcode = 6;
    on_console_ = ioctl(in_fd_, TIOCLINUX, &subcode) == 0;
#endif
    const bool linux_like = on_console_ || (term != nullptr && std::strncmp(term, "linux", 5) == 0);
    // GNU screen's windows: TERM names it and STY is set (tmux, which also
    // uses TERM=screen, sets TMUX).
    const bool under_gnu_screen = term != nullptr && std::strncmp(term, "screen", 6) == 0 &&
                                  std::getenv("STY") != nullptr && std::getenv("TMUX") == nullptr;
    const ColourChoice colours = choose_colours(std::getenv("KRONTVIX_COLORS"), std::getenv("COLORTERM"),
                                                under_gnu_screen, modes.direct_colour);
    PainterStyle style;
    style.direct_colour = colours == ColourChoice::VGA_RGB;
    style.bright_by_bold = linux_like && !style.direct_colour;
    style.console_cursor = linux_like;
    style.erase_in_colour = modes.back_colour_erase;
    painter_ = ScreenPainter(style);
    // On the console its shift state tells Shift+F1 from F11.
    if (!on_console_) {
        decoder_ = InputDecoder(function_keys_of(term, modes.described, modes.f11_sends, modes.f13_sends));
    }

    keep_sequence(enter_sequence(modes, linux_like), restore.enter, restore.enter_size);
    keep_sequence(leave_sequence(modes, linux_like), restore.leave, restore.leave_size);
    restore.in_fd = in_fd_;
    restore.out_fd = out_fd_;
    install_handlers();
    std::atexit(restore_terminal);

    restore.raw = raw_mode(restore.saved);
    restore.armed = true;
    if (tcsetattr(in_fd_, TCSAFLUSH, &restore.raw) != 0) {
        restore.armed = false;
        error = std::string("cannot switch the terminal to raw input: ") + std::strerror(errno);
        return false;
    }
    write_all(out_fd_, restore.enter, restore.enter_size);
    capture_stderr();
    read_size();
    return true;
}

// A terminal that can show the screen: standard input and output are one,
// it places the cursor, its settings can be read; and the pipe that wakes
// the wait on a resize.
bool TerminalBackend::check_terminal(const char* term, TerminalModes& modes, std::string& error) {
    if (isatty(in_fd_) == 0 || isatty(out_fd_) == 0) {
        error = "standard input and output are not a terminal";
        return false;
    }
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        error = "TERM=dumb cannot place the cursor";
        return false;
    }
    modes = read_terminal_modes(term, out_fd_);
    if (!modes.addressable) {
        error = std::string("the terminal ") + term + " cannot place the cursor";
        return false;
    }
    if (tcgetattr(in_fd_, &restore.saved) != 0) {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Switches on a mode that the terminal's answers called for (the keyboard
// protocol's disambiguate mode, or else modifyOtherKeys): it is the first
// thing switched off at the end and on a stop, and switched on again on
// continuing.
void TerminalBackend::take_mode(const char* on, const char* off) {
    const std::size_t off_size = std::strlen(off);
    const std::size_t on_size = std::strlen(on);
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);  // the restore must not see half of the change
    if (restore.leave_size >= 1 && restore.leave_size + off_size <= sizeof restore.leave) {
        // Behind the byte that cancels a cut sequence, which leads the leave text.
        std::memmove(restore.leave + 1 + off_size, restore.leave + 1, restore.leave_size - 1);
        std::memcpy(restore.leave + 1, off, off_size);
        restore.leave_size += off_size;
        write_all(out_fd_, on, on_size);
        // Taken again, after a stop, with the other modes.
        if (restore.enter_size + on_size <= sizeof restore.enter) {
            std::memcpy(restore.enter + restore.enter_size, on, on_size);
            restore.enter_size += on_size;
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalBackend::read_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols_ = ws.ws_col;
        rows_ = ws.ws_row;
    }
    // After a resize the terminal's content is whatever it made of it.
    painter_.set_area(cols_, rows_);
    painter_.invalidate();
    notice_shown_ = false;
}

void TerminalBackend::present() {
    frame_.clear();
    if (too_small()) {
        if (notice_shown_) {
            return;
        }
        painter_.paint_notice(small_terminal_notice(cols_, rows_), cols_, frame_);
        notice_shown_ = true;
    } else {
        presented_screen(presented_.data());
        painter_.paint(presented_.data(), CursorView{cursor_col(), cursor_row(), cursor_shape()}, frame_);
    }
    if (!frame_.empty()) {
        write_all(out_fd_, frame_.data(), frame_.size());
    }
}

std::uint8_t TerminalBackend::console_shift_state() const {
#ifdef TIOCLINUX
    char state = 6;
    if (ioctl(in_fd_, TIOCLINUX, &state) == 0) {
        return static_cast<std::uint8_t>(state);
    }
#endif
    return 0;
}

void TerminalBackend::read_input(std::int64_t now) {
    char buffer[4096];
    for (;;) {
        pollfd p{in_fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) {
            return;
        }
        if ((p.revents & POLLIN) == 0) {
            terminal_gone();
            return;
        }
        const ssize_t n = read(in_fd_, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            terminal_gone();
            return;
        }
        if (n > 0) {
            decoder_.feed(buffer, static_cast<std::size_t>(n), now);
        }
        if (n < static_cast<ssize_t>(sizeof buffer)) {
            return;
        }
    }
}

// The terminal has hung up (SSH dropped, window closed): the program is
// asked to end its own way; input is not looked at again.
void TerminalBackend::terminal_gone() {
    gone_ = true;
    request_end();
}

void TerminalBackend::pump_input(int timeout_ms, PumpReason reason) {
    std::int64_t now = monotonic_ms();
    // A key handed over now is there to be read: no sleep before it is.
    const int keys_before = pending_keys();
    keys_.hand_over(now);
    if (pending_keys() > keys_before) {
        timeout_ms = 0;
    }
    // A mouse poll right behind a key test that is not to wait has nothing
    // to find that the key test did not just see: looking again would only
    // double the system calls.  When it is to wait, it is the pass's sleep
    // (the shared part asks for one a pass) and must take place.
    const bool same_pass =
        reason == PumpReason::MOUSE_POLL && last_reason_ == PumpReason::KEY_TEST && timeout_ms == 0;
    last_reason_ = reason;
    if (!same_pass) {
        // Until input, or the next thing that changes by itself: the clock
        // on screen, the next key of a burst, a lone Escape's quiet time.
        // The terminal blinks what blinks on its own.
        int wait = timeout_ms == WAIT_FOR_CHANGE ? sooner(ms_to_next_second(), ms_to_working_copy()) : timeout_ms;
        wait = sooner(wait, keys_.wait_ms(now));
        if (decoder_.holding()) {
            wait = sooner(wait, static_cast<int>(std::max<std::int64_t>(0, decoder_.deadline() - now)));
        }
        pollfd fds[2] = {{gone_ ? -1 : in_fd_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, std::max(wait, 0));
        if (ready < 0 || (fds[1].revents & POLLIN) != 0) {
            char drained[64];
            bool resized = false;
            while (read(wake_pipe[0], drained, sizeof drained) > 0) {
                resized = true;
            }
            if (resized) {
                read_size();
            }
        }
        now = monotonic_ms();
        if (ready > 0 && fds[0].revents != 0 && !gone_) {
            read_input(now);
        }
    }
    events_.clear();
    decoder_.decode(now, events_);
    if (decoder_.keyboard_protocol_answered() && !keyboard_protocol_on_) {
        keyboard_protocol_on_ = true;
        take_mode(KEYBOARD_PROTOCOL_ON, KEYBOARD_PROTOCOL_OFF);
    } else if (decoder_.device_attributes_answered() && !keyboard_protocol_on_ && !modify_other_keys_on_) {
        modify_other_keys_on_ = true;
        take_mode(MODIFY_OTHER_KEYS_ON, MODIFY_OTHER_KEYS_OFF);
    }
    if (too_small()) {
        // While the notice shows nothing reaches the program: the user cannot
        // see what a key would do.
        events_.clear();
        keys_.clear();
    }
    const std::uint8_t shift_state = on_console_ && !events_.empty() ? console_shift_state() : 0;
    for (InputEvent& e : events_) {
        if (e.kind == InputEvent::Kind::MOUSE) {
            deliver_mouse(e.mouse);
            continue;
        }
        if (on_console_) {
            apply_console_shift(e.key, shift_state);
        }
        keys_.hold(e.key);
    }
    keys_.hand_over(now);
}

TimeOfDay TerminalBackend::time_of_day() { return local_time_of_day(); }

// Any-motion reports (1003) on top of the drag reports, while asked for.
constexpr const char* MOVES_ON = "\x1b[?1003h";
constexpr const char* MOVES_OFF = "\x1b[?1003l";

void TerminalBackend::track_pointer_moves(bool on) {
    tracking_moves_ = on;
    write_all(out_fd_, on ? MOVES_ON : MOVES_OFF, std::strlen(MOVES_ON));
}

// As a stop signal does: the terminal's own modes and stderr while another
// program runs in it, then ours again and the whole screen redrawn.
void TerminalBackend::hand_over(bool give) {
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    if (give && restore.armed) {
        write_all(out_fd_, restore.leave, restore.leave_size);
        tcsetattr(in_fd_, TCSADRAIN, &restore.saved);
        if (restore.real_stderr >= 0) {
            pipe_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
            dup2(restore.real_stderr, STDERR_FILENO);
        }
    } else if (!give && restore.armed) {
        if (pipe_stderr_ >= 0) {
            dup2(pipe_stderr_, STDERR_FILENO);
            close(pipe_stderr_);
            pipe_stderr_ = -1;
        }
        // What was typed for the other program is not for us.
        tcsetattr(in_fd_, TCSAFLUSH, &restore.raw);
        write_all(out_fd_, restore.enter, restore.enter_size);
        if (tracking_moves_) {
            write_all(out_fd_, MOVES_ON, std::strlen(MOVES_ON));
        }
        read_size();
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalBackend::end(int exit_code) {
    // A signal now would cut the restore short.
    sigset_t stop;
    sigemptyset(&stop);
    for (int sig : host::end_signals()) {
        sigaddset(&stop, sig);
    }
    for (int sig : {SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
        sigaddset(&stop, sig);
    }
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    restore_terminal();
    std::exit(exit_code);
}

TerminalBackend* the_backend = nullptr;

}  // namespace

Backend* open_backend(std::string& error) {
    if (the_backend != nullptr) {
        error = "the terminal is already in use";
        return nullptr;
    }
    auto* backend = new TerminalBackend;
    if (!backend->start(error)) {
        delete backend;
        return nullptr;
    }
    the_backend = backend;
    return backend;
}

}  // namespace platform::terminal

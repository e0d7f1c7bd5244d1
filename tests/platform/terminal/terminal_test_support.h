// Test support for the terminal backend: a terminal emulator (libvterm)
// that reads what the backend sends, and a child program on a
// pseudo-terminal whose output that emulator shows.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <string>
#include <vector>

#include "scenes.h"

struct VTerm;
struct VTermScreen;

namespace terminal_test {

// One cell as the emulator shows it.
struct Cell {
    char32_t ch = 0;  // 0 for a cell never written
    int fg = -1;      // palette index, -1 for the default colour
    int bg = -1;
    bool blink = false;
    bool bold = false;
};

class Emulator {
public:
    Emulator(int rows, int cols);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes);
    void resize(int rows, int cols);
    Cell cell(int col, int row) const;  // 1-based
    std::string row_text(int row) const;  // UTF-8, trailing blanks dropped
    bool contains(const std::string& text) const;
    int cursor_col() const;
    int cursor_row() const;

    // Modes the program switched.
    bool alt_screen = false;
    bool cursor_visible = true;
    int cursor_shape = 0;  // VTERM_PROP_CURSORSHAPE_*, 0 until set
    int mouse_mode = 0;    // VTERM_PROP_MOUSE_*

    // Empty when every cell of the scene shows as the emulator shows it,
    // else where and how the first cell differs.  `bright_by_bold`: bright
    // foregrounds are expected as bold with colours 0-7; `vga_rgb`: colours
    // are expected as the VGA's RGB values (rgb_colour), not palette entries.
    std::string mismatch(const scenes::Scene& s, bool bright_by_bold = false, bool vga_rgb = false) const;

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// The palette index that shows a VGA text colour 0-15.
int palette_of_vga(int colour);
// How Cell shows a colour given as 24-bit RGB (0xRRGGBB): never a palette index.
int rgb_colour(std::uint32_t rgb);
// The VGA's own RGB value of a text colour 0-15, as Cell shows it.
int rgb_of_vga(int colour);

// A program running on a pseudo-terminal of the given size, with TERM set.
class PtyChild {
public:
    // `own_job`: the program runs as a shell's foreground job (a process
    // group of its own under a parent that waits for it), so that job-control
    // stops are not discarded as they are for an orphaned process group.
    // The child's environment is the test's without the variables that
    // choose the colours (COLORTERM, KRONTVIX_COLORS, STY, TMUX), plus
    // `environment` ("NAME=value").
    PtyChild(const std::vector<std::string>& args, int rows = 25, int cols = 80,
             const char* term = "xterm-256color", bool own_job = false,
             const std::vector<std::string>& environment = {});
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    void send(const std::string& bytes);
    // Reads output into the emulator until `done` holds or timeout_ms pass.
    bool wait_for(const std::function<bool()>& done, int timeout_ms = 3000);
    // Reads output until none has come for quiet_ms.
    void settle(int quiet_ms = 100, int timeout_ms = 3000);
    // Waits for the child to end; its wait status, or -1 on timeout.
    int wait_exit(int timeout_ms = 3000);
    void resize(int rows, int cols);
    void kill_with(int signal);
    // The terminal goes away (a window closed, a connection dropped): the
    // master side is closed and the kernel hangs up the child's terminal.
    void close_master();
    pid_t pid() const { return pid_; }
    bool stopped() const;  // by a job-control signal
    int master_fd() const { return master_; }  // tcgetattr on it reads the child's terminal modes

    Emulator screen;
    std::string output;  // every byte the child sent

private:
    void read_some(int wait_ms);
    pid_t pid_ = -1;     // the program
    pid_t waited_ = -1;  // the child whose end is its end: the program, or its waiting parent
    int master_ = -1;
    int status_ = -1;
};

// A temporary file name and its lines.
class ReportFile {
public:
    ReportFile();
    ~ReportFile();
    const std::string& path() const { return path_; }
    std::vector<std::string> lines() const;
    // Lines starting with `word`, split into their fields after it.
    std::vector<std::vector<long long>> records(const std::string& word) const;

private:
    std::string path_;
};

long long monotonic_ms();

// What an xterm-like terminal sends for the keys the tests press.
namespace sent {
inline constexpr char ENTER[] = "\r";
inline constexpr char ESCAPE[] = "\x1b";
inline constexpr char F1[] = "\x1bOP";
inline constexpr char F2[] = "\x1bOQ";
inline constexpr char F3[] = "\x1bOR";
inline constexpr char SHIFT_F1[] = "\x1b[1;2P";
inline constexpr char DOWN[] = "\x1b[B";
}  // namespace sent

// SGR mouse reports at a 1-based cell: the left button pressed, moved
// while held, let go; the pointer moved with no button; a whole click.
enum MouseReport { LEFT_PRESS, LEFT_DRAG, LEFT_RELEASE, POINTER_MOVE };
std::string mouse_report(MouseReport report, int col, int row);
std::string left_click(int col, int row);

}  // namespace terminal_test

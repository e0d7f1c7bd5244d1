// The window on a real X display: a private Xvfb server, screenshots taken
// with ImageMagick's import, input typed with xdotool.  Each test skips with
// a message naming the missing Debian package.

#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#include "platform/window/window.h"

#ifdef KRONTVIX_TEST_XLIB
bool send_close_request(const std::string& title);  // x11_close.cpp
#endif

namespace {

using namespace platform;
using namespace platform::render;
using namespace platform::window;
using namespace std::chrono_literals;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 1024;

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Runs a command to its end; its exit status, or -1.
int run(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Waits for a child to end; its exit code, or -1 if it did not end in time
// (or ended by a signal).
int wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// A private X server on a display number it picks itself.
class Xvfb {
public:
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool start() {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            const std::string geometry = std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            return false;
        }
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        return true;
    }

    const std::string& display() const { return display_; }
    // The server ends as it would under a session that closes.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The whole X screen as RGB bytes.
struct Screenshot {
    std::vector<std::uint8_t> rgb;

    bool take(const std::string& dir) {
        const std::string file = dir + "/shot.rgb";
        if (run({"import", "-window", "root", "-depth", "8", "rgb:" + file}) != 0) {
            return false;
        }
        std::ifstream in(file, std::ios::binary);
        rgb.assign(std::istreambuf_iterator<char>(in), {});
        return rgb.size() == static_cast<std::size_t>(SCREEN_W * SCREEN_H * 3);
    }
    std::uint32_t at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y * SCREEN_W + x) * 3;
        return 0xFF000000u | static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 |
               rgb[i + 2];
    }
    // The smallest rectangle around everything that is not black.
    SDL_Rect lit_area() const {
        int x0 = SCREEN_W;
        int y0 = SCREEN_H;
        int x1 = -1;
        int y1 = -1;
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int x = 0; x < SCREEN_W; ++x) {
                if (at(x, y) != 0xFF000000u) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        }
        return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
};

class WindowSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("Xvfb")) {
            GTEST_SKIP() << "Xvfb not found: install Debian's xvfb to run the window smoke tests";
        }
        if (!on_path("import")) {
            GTEST_SKIP() << "import not found: install Debian's imagemagick to run the window smoke tests";
        }
        ASSERT_TRUE(xvfb_.start()) << "Xvfb did not start";
        dir_ = std::filesystem::temp_directory_path() /
               ("krontvix-window-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (backend_ != nullptr) {
            delete backend_;
            install_backend(nullptr);
        }
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    void open_window() {
        ASSERT_TRUE(display_available());
        std::string error;
        backend_ = open_backend(error);
        ASSERT_NE(backend_, nullptr) << error;
        install_backend(backend_);
        reset_state();
    }

    // Screenshots until something is shown, for up to 10 seconds: the lit
    // area, empty when nothing came.
    SDL_Rect wait_for_lit_area() const {
        Screenshot shot;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            if (shot.take(dir_)) {
                const SDL_Rect area = shot.lit_area();
                if (area.w > 0) {
                    return area;
                }
            }
        }
        return SDL_Rect{0, 0, 0, 0};
    }

    // Every cell different, no black anywhere, so the image's place on the
    // display is the lit area of a screenshot.
    static void fill_test_screen() {
        std::uint8_t* screen = video_memory();
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            for (int col = 1; col <= SCREEN_COLS; ++col) {
                const auto i = static_cast<std::size_t>(((row - 1) * SCREEN_COLS + col - 1) * 2);
                screen[i] = static_cast<std::uint8_t>(col * 7 + row * 13);
                screen[i + 1] = static_cast<std::uint8_t>(((col + row) % 7 + 1) << 4 | (col * 3 + row) % 16);
            }
        }
    }

    // The screenshot holds the renderer's image of the current state, scaled
    // by `scale` at `area`: the number of display pixels that differ.
    static int differences(const Screenshot& shot, const SDL_Rect& area, int scale, const std::uint8_t* font) {
        FrameInput frame;
        frame.screen = video_memory();
        frame.font = font;
        frame.cursor_shape = CURSOR_HIDDEN;
        frame.pointer_visible = mouse_pointer_visible();
        frame.pointer_col = mouse_x() / 8 + 1;
        frame.pointer_row = mouse_y() / 8 + 1;
        std::vector<std::uint32_t> image(IMAGE_PIXELS);
        render_frame(frame, image.data());
        int wrong = 0;
        for (int y = 0; y < area.h; ++y) {
            for (int x = 0; x < area.w; ++x) {
                if (shot.at(area.x + x, area.y + y) !=
                    image[static_cast<std::size_t>((y / scale) * IMAGE_WIDTH + x / scale)]) {
                    ++wrong;
                }
            }
        }
        return wrong;
    }

    // The program in the test's directory, its state directory inside it.
    pid_t start_program() const {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) {
                _exit(126);
            }
            setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            execl(KRONTVIX_EXECUTABLE, KRONTVIX_EXECUTABLE, "--window", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    void change_then_end_keeps_a_copy(const std::function<void()>& end_it);

    Xvfb xvfb_;
    std::filesystem::path dir_;
    Backend* backend_ = nullptr;
};

TEST_F(WindowSmoke, DisplayShowsTheRenderedScreenScaledByAWholeFactor) {
    open_window();
    fill_test_screen();
    MouseRegs regs;
    regs.ax = 0;
    mouse_interrupt(regs);
    regs.ax = 1;
    mouse_interrupt(regs);  // the pointer shows in the middle of the screen
    const std::vector<std::uint8_t> before(video_memory(), video_memory() + SCREEN_BYTES);
    backend_->present();

    Screenshot shot;
    ASSERT_TRUE(shot.take(dir_));
    const SDL_Rect area = shot.lit_area();
    // 1280 x 1024 fits a factor of 2; without a window manager the window
    // sits centred.
    EXPECT_EQ(area.w, 2 * IMAGE_WIDTH);
    EXPECT_EQ(area.h, 2 * IMAGE_HEIGHT);
    EXPECT_EQ(area.x, (SCREEN_W - area.w) / 2);
    EXPECT_EQ(area.y, (SCREEN_H - area.h) / 2);
    EXPECT_EQ(differences(shot, area, 2, STANDARD_FONT), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), video_memory())) << "the pointer reached screen memory";

    // An uploaded font replaces every glyph on the next frame.
    std::vector<std::uint8_t> font(FONT_BYTES);
    for (std::size_t i = 0; i < font.size(); ++i) {
        font[i] = static_cast<std::uint8_t>(0xF0 >> (i % 5));
    }
    upload_font(font.data());
    backend_->present();
    ASSERT_TRUE(shot.take(dir_));
    EXPECT_EQ(differences(shot, area, 2, font.data()), 0);
}

TEST_F(WindowSmoke, CloseButtonAsksTheProgramToEnd) {
#ifndef KRONTVIX_TEST_XLIB
    GTEST_SKIP() << "built without Xlib: install Debian's libx11-dev to press the close button";
#else
    open_window();
    backend_->present();
    ASSERT_TRUE(send_close_request("Krontvix"));
    for (int i = 0; i < 50 && !end_requested(); ++i) {
        backend_->pump_input(20, PumpReason::KEY_TEST);
    }
    EXPECT_TRUE(end_requested());
    EXPECT_EQ(pending_keys(), 0) << "no Escape reaches a box that is open";
    reset_state();
#endif
}

TEST_F(WindowSmoke, KeysAndMouseFromTheDisplay) {
    if (!on_path("xdotool")) {
        GTEST_SKIP() << "xdotool not found: install Debian's xdotool to type into the window";
    }
    open_window();
    fill_test_screen();
    backend_->present();
    Screenshot shot;
    ASSERT_TRUE(shot.take(dir_));
    const SDL_Rect area = shot.lit_area();
    const int scale = area.w / IMAGE_WIDTH;
    ASSERT_GE(scale, 1);

    // Click on cell (10, 5), then type keys with modifiers.
    const std::string x = std::to_string(area.x + 9 * CELL_WIDTH * scale + scale);
    const std::string y = std::to_string(area.y + 4 * CELL_HEIGHT * scale + scale);
    ASSERT_EQ(run({"xdotool", "search", "--name", "^Krontvix$", "windowfocus", "--sync"}), 0);
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", x, y, "click", "1"}), 0);
    ASSERT_EQ(run({"xdotool", "key", "--delay", "20", "shift+F1", "ctrl+y", "a", "shift+a", "F11", "Escape"}), 0);

    struct Got {
        int ch, scan, flags;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> keys;
    std::vector<MouseReport> reports;
    bool pressed = false;   // on (10, 5)
    bool released = false;  // there, after the press
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((keys.size() < 5 || !released) && std::chrono::steady_clock::now() < deadline) {
        MouseRegs regs;
        regs.ax = 3;
        mouse_interrupt(regs);
        if (reports.empty() || reports.back().x != regs.cx || reports.back().y != regs.dx ||
            reports.back().buttons != regs.bx) {
            reports.push_back(MouseReport{regs.cx, regs.dx, regs.bx, 0});
            const bool on_cell = regs.cx == 72 && regs.dx == 32;
            released = released || (pressed && on_cell && regs.bx == 0);
            pressed = pressed || (on_cell && regs.bx == 1);
        }
        const int flags = keyboard_flags();
        if (key_waiting()) {
            const int ch = read_char();
            if (ch == 0) {
                read_char();
            }
            keys.push_back(Got{ch, last_scan_code(), flags});
        }
    }
    const std::vector<Got> want = {
        {CH_NONE, SCAN_F1, KBD_LEFT_SHIFT}, {CH_CTRL_Y, SCAN_Y, KBD_CTRL}, {'a', SCAN_A, 0}, {'A', SCAN_A, KBD_LEFT_SHIFT}, {CH_ESCAPE, SCAN_ESCAPE, 0},
    };
    EXPECT_EQ(keys.size(), want.size());
    for (std::size_t i = 0; i < std::min(keys.size(), want.size()); ++i) {
        EXPECT_TRUE(keys[i] == want[i]) << "key " << i << ": ch " << keys[i].ch << " scan " << std::hex
                                        << keys[i].scan << " flags " << keys[i].flags;
    }
    EXPECT_TRUE(pressed && released) << [&] {
        std::string all;
        for (const MouseReport& r : reports) {
            all += " (" + std::to_string(r.x) + "," + std::to_string(r.y) + " b" + std::to_string(r.buttons) + ")";
        }
        return all;
    }();
}

// A burst of keys (typed with no delay, as a paste or an input method gives
// them) enters the BIOS buffer a key at a time, so that the wait's rule of
// dropping type-ahead keeps every one.
TEST_F(WindowSmoke, ABurstOfKeysArrivesKeyByKey) {
    if (!on_path("xdotool")) {
        GTEST_SKIP() << "xdotool not found: install Debian's xdotool to type into the window";
    }
    open_window();
    backend_->present();
    ASSERT_EQ(run({"xdotool", "search", "--name", "^Krontvix$", "windowfocus", "--sync"}), 0);
    const std::string word = "qwertyuiop";
    ASSERT_EQ(run({"xdotool", "type", "--delay", "0", word}), 0);
    std::string typed;
    std::string dropped;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (typed.size() + dropped.size() < word.size() && std::chrono::steady_clock::now() < deadline) {
        keyboard_flags();
        if (!key_waiting()) {
            continue;
        }
        const char ch = static_cast<char>(read_char());
        (key_waiting() ? dropped : typed).push_back(ch);
    }
    EXPECT_EQ(typed, word);
    EXPECT_EQ(dropped, "");
}

// The real program when the build has it, else the demo: its window shows
// the screen, a stop signal ends it with 0, and so does Escape.
TEST_F(WindowSmoke, ProgramShowsItsWindowAndEnds) {
    std::vector<std::string> command;
    if (access(KRONTVIX_EXECUTABLE, X_OK) == 0) {
        command = {KRONTVIX_EXECUTABLE, "--window"};
    } else {
        command = {KRONTVIX_WINDOW_DEMO};
    }
    const bool have_xdotool = on_path("xdotool");
    for (const bool by_key : {false, true}) {
        if (by_key && !have_xdotool) {
            break;
        }
        SCOPED_TRACE(command[0] + (by_key ? ", ended by Escape" : ", ended by SIGTERM"));
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) {
                _exit(126);
            }
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);  // no terminal: the window it is
            std::vector<char*> args;
            for (const std::string& a : command) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        const SDL_Rect area = wait_for_lit_area();
        EXPECT_GT(area.w, 0) << "nothing shown";
        EXPECT_LE(area.w, SCREEN_W);
        int code = -1;
        if (by_key) {
            // Escape ends the editor; a question box first closes on it.
            for (int i = 0; i < 3 && code < 0; ++i) {
                run({"xdotool", "search", "--name", "^Krontvix$", "windowfocus", "--sync", "key", "Escape"});
                code = wait_for_exit(pid, 1500ms);
            }
        } else {
            kill(pid, SIGTERM);
            code = wait_for_exit(pid, 3s);
        }
        if (code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(code, 0);
    }
}

// A change, then the program's end by `end_it` (the window still up):
// the change is kept in one recovery copy and the program ends with 0.
void WindowSmoke::change_then_end_keeps_a_copy(const std::function<void()>& end_it) {
#ifndef KRONTVIX_TEST_XLIB
    (void)end_it;
    GTEST_SKIP() << "built without Xlib: install Debian's libx11-dev to press the close button";
#else
    if (!on_path("xdotool")) {
        GTEST_SKIP() << "xdotool not found: install Debian's xdotool to click into the window";
    }
    if (access(KRONTVIX_EXECUTABLE, X_OK) != 0) {
        GTEST_SKIP() << "the program is not built";
    }
    std::ofstream(dir_ / "LEVELS.DAT", std::ios::binary) << std::string(170496, '\0');
    const std::string state = (dir_ / "state").string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir_.c_str()) != 0) {
            _exit(126);
        }
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        execl(KRONTVIX_EXECUTABLE, KRONTVIX_EXECUTABLE, "--window", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const SDL_Rect area = wait_for_lit_area();
    ASSERT_GT(area.w, 0) << "nothing shown";
    const int scale = area.w / IMAGE_WIDTH;
    const auto click = [&](int col, int row) {
        const std::string x = std::to_string(area.x + (col - 1) * CELL_WIDTH * scale + scale);
        const std::string y = std::to_string(area.y + (row - 1) * CELL_HEIGHT * scale + scale);
        return run({"xdotool", "mousemove", "--sync", x, y, "click", "1"});
    };
    ASSERT_EQ(run({"xdotool", "search", "--name", "^Krontvix$", "windowfocus", "--sync"}), 0);
    EXPECT_EQ(click(72, 6), 0);  // item 2, tile 2
    EXPECT_EQ(click(10, 5), 0);  // map cell (9, 4)
    // Sooner than the working copy is written: only the end keeps the change.
    std::this_thread::sleep_for(500ms);
    end_it();
    const int code = wait_for_exit(pid, 5s);
    if (code < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
    std::vector<std::filesystem::path> copies;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(state, ec)) {
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') {  // not the records beside it
            copies.push_back(e.path());
        }
    }
    ASSERT_EQ(copies.size(), 1u);
    std::ifstream in(copies[0], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 170496u);
    EXPECT_EQ(bytes[4 * 60 + 9], 2);
#endif
}

// The window's close button after a change.
TEST_F(WindowSmoke, CloseButtonAfterAChangeKeepsARecoveryCopy) {
    change_then_end_keeps_a_copy([] { ASSERT_TRUE(send_close_request("Krontvix")); });
}

// The X server ending under the window: the window library would end the
// process at once; the program ends its own way first.
TEST_F(WindowSmoke, TheDisplayGoingAwayAfterAChangeKeepsARecoveryCopy) {
    change_then_end_keeps_a_copy([this] { xvfb_.stop(); });
}

// Keyboards of other layouts, as their users press the keys: Ctrl+Z and
// Ctrl+Y by the keys' labels, the answer Y by its label, a dead key and a
// letter giving one character, the euro sign (not in the code page) giving
// none.  The layout changes once the window is up, as a user's desktop may.
TEST_F(WindowSmoke, OtherKeyboardLayoutsGoByTheKeysLabels) {
    if (!on_path("xdotool") || !on_path("setxkbmap")) {
        GTEST_SKIP() << "xdotool or setxkbmap not found: install Debian's xdotool and x11-xkb-utils";
    }
    if (access(KRONTVIX_EXECUTABLE, X_OK) != 0) {
        GTEST_SKIP() << "the program is not built";
    }
    struct Layout {
        const char* name;
        const char* dead_key;
        std::uint8_t composed;  // the dead key with e, in code page 437
    };
    for (const Layout& layout : {Layout{"de", "dead_acute", 0x82}, Layout{"fr", "dead_circumflex", 0x88}}) {
        SCOPED_TRACE(layout.name);
        if (access((std::string("/usr/share/X11/xkb/symbols/") + layout.name).c_str(), R_OK) != 0) {
            GTEST_SKIP() << "no " << layout.name << " layout: install Debian's xkb-data";
        }
        ASSERT_EQ(run({"setxkbmap", "us"}), 0);
        const std::filesystem::path file = dir_ / "LEVELS.DAT";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(170496, '\0');
        const auto level_one = [&] {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            bytes.resize(1536);
            return bytes;
        };
        const pid_t pid = start_program();
        ASSERT_GT(pid, 0);
        const SDL_Rect area = wait_for_lit_area();
        ASSERT_GT(area.w, 0) << "nothing shown";
        ASSERT_EQ(run({"setxkbmap", layout.name}), 0);
        const int scale = area.w / IMAGE_WIDTH;
        const auto click = [&](int col, int row) {
            const std::string x = std::to_string(area.x + (col - 1) * CELL_WIDTH * scale + scale);
            const std::string y = std::to_string(area.y + (row - 1) * CELL_HEIGHT * scale + scale);
            return run({"xdotool", "mousemove", "--sync", x, y, "click", "1"});
        };
        const auto keys = [](std::vector<std::string> names) {
            names.insert(names.begin(), {"xdotool", "key", "--delay", "60"});
            const int status = run(names);
            std::this_thread::sleep_for(300ms);
            return status;
        };
        // F2, the name as it stands, and Y to the question; true once the
        // file holds `cell` at map cell (9, 4).
        const auto save_shows = [&](std::uint8_t cell) {
            keys({"F2"});
            keys({"Return"});
            keys({"y"});
            const auto deadline = std::chrono::steady_clock::now() + 3s;
            while (level_one()[4 * 60 + 9] != cell && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(50ms);
            }
            return level_one()[4 * 60 + 9] == cell;
        };
        ASSERT_EQ(run({"xdotool", "search", "--name", "^Krontvix$", "windowfocus", "--sync"}), 0);
        EXPECT_EQ(click(72, 6), 0);  // item 2
        EXPECT_EQ(click(10, 5), 0);  // map cell (9, 4)
        keys({"ctrl+z", "ctrl+y"});
        EXPECT_TRUE(save_shows(2)) << "Ctrl+Z then Ctrl+Y, or the answer Y, did not go by the labels";
        keys({"ctrl+z"});
        EXPECT_TRUE(save_shows(0)) << "Ctrl+Z did not undo";

        // The level's name: the dead key composes with e; the euro sign is dropped.
        EXPECT_EQ(click(76, 3), 0);
        keys({"X", layout.dead_key, "e", "EuroSign", "Y", "Return"});
        keys({"F2"});
        keys({"Return"});
        keys({"y"});
        const std::vector<std::uint8_t> want = {'X', layout.composed, 'Y'};
        const auto named = [&] {
            const std::vector<std::uint8_t> level = level_one();
            return std::search(level.begin() + 1440, level.end(), want.begin(), want.end()) != level.end();
        };
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!named() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        const std::vector<std::uint8_t> level = level_one();
        EXPECT_TRUE(named()) << "name bytes: " << std::string(level.begin() + 1446, level.begin() + 1469);

        keys({"Escape"});
        const int code = wait_for_exit(pid, 5s);
        if (code < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(code, 0);
    }
    run({"setxkbmap", "us"});
}

// A window taller than the screen's image shows it letterboxed: a click on
// the black below "ESC Exit" is nobody's, one on it ends the program.
TEST_F(WindowSmoke, ClicksBesideTheLetterboxedScreenAreDropped) {
    if (!on_path("xdotool")) {
        GTEST_SKIP() << "xdotool not found: install Debian's xdotool to click into the window";
    }
    if (access(KRONTVIX_EXECUTABLE, X_OK) != 0) {
        GTEST_SKIP() << "the program is not built";
    }
    std::ofstream(dir_ / "LEVELS.DAT", std::ios::binary) << std::string(170496, '\0');
    const pid_t pid = start_program();
    ASSERT_GT(pid, 0);
    ASSERT_GT(wait_for_lit_area().w, 0) << "nothing shown";
    // Without a window manager the window takes the size asked for: 2 x 400
    // high for the image, 100 pixels of black above and below it.
    ASSERT_EQ(run({"xdotool", "search", "--name", "^Krontvix$", "windowmove", "--sync", "0", "0", "windowsize",
                   "--sync", "1280", "1000", "windowfocus", "--sync"}),
              0);
    std::this_thread::sleep_for(300ms);
    const std::string exit_x = std::to_string((49 - 1) * CELL_WIDTH * 2 + 4);
    const std::string menu_bar_y = std::to_string(100 + (25 - 1) * CELL_HEIGHT * 2 + 4);
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", exit_x, "960", "click", "1"}), 0);
    EXPECT_EQ(wait_for_exit(pid, 600ms), -1) << "a click beside the screen ended the program";
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", exit_x, menu_bar_y, "click", "1"}), 0);
    const int code = wait_for_exit(pid, 5s);
    if (code < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(code, 0) << "the click on ESC Exit";
}

}  // namespace

// Without any display the program says so in one line of its own: the video
// drivers' own complaints (libwayland's about XDG_RUNTIME_DIR) stay unheard.
TEST(WindowSmokeWithoutDisplay, OneLineOfOurOwn) {
    if (access(KRONTVIX_EXECUTABLE, X_OK) != 0) {
        GTEST_SKIP() << "the program is not built";
    }
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER '") +
                                KRONTVIX_EXECUTABLE + "' --window 2>&1 </dev/null";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        text += buffer;
    }
    const int status = pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the program went on without a window";
    EXPECT_EQ(text.rfind("krontvix: cannot open a window", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

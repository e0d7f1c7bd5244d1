// The window backend: the screen memory drawn by the VGA renderer into an
// SDL2 window surface, keys and mouse reports from the window's events.
//
// A frame redraws only the cells whose look changed (text, colours, blink,
// cursor, pointer) and sends only those rectangles to the display, so an
// idle editor with a blinking cursor costs next to nothing.

#include "platform/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/signals.h"
#include "platform/window/keymap.h"
#include "platform/render/frame_painter.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#include "platform/wake.h"

namespace platform::window {

// The display connection's socket where the video driver has one (X11), or -1.
int display_connection_fd(SDL_Window* window);
// Sends rectangles of the window surface to an X11 window without waiting
// for the server; false where it cannot (another driver, another visual).
bool send_rects_without_waiting(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count);
// Lets go of what send_rects_without_waiting keeps of the window.
void forget_x_window();
// Where the display connection can break under the program (X11), `lost`
// runs when it does, before the window library ends the process.
void on_display_lost(void (*lost)());

namespace {

using namespace render;

constexpr const char* WINDOW_TITLE = "Krontvix";
// While nothing arrives, SDL's own bookkeeping still gets a pass this often.
constexpr std::uint64_t IDLE_PUMP_INTERVAL_MS = 250;

// ------------------------------------------------------------- signals ---

// A stop signal asks the program to end its own way at the next input wait,
// as in the terminal, and wakes the wait through a pipe.
int wake_pipe[2] = {-1, -1};
void request_stop(int) {
    const int saved_errno = errno;
    request_end();
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}
// The signals the window handles: those that end it, then those it ignores.
std::size_t handled_signal_count() { return host::end_signals().size() + host::IGNORED_SIGNALS.size(); }
int handled_signal(std::size_t i) {
    const std::vector<int>& ending = host::end_signals();
    return i < ending.size() ? ending[i] : host::IGNORED_SIGNALS[i - ending.size()];
}

// The display went away (the X server ended): nothing more is sent to it
// or asked of it, and the program ends its own way at once, as when the
// window is closed, keeping its unsaved work.
bool display_gone = false;
void end_without_display() {
    display_gone = true;
    end_now();
}

// ---------------------------------------------------------- SDL video ---

bool video_started = false;

bool start_video(std::string& error) {
    if (video_started) {
        return true;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours turn signals into the end
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click that focuses the window is still a click, even when SDL reads
    // it in the same batch as the focus change.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Video drivers that find no display of theirs say so on stderr in
    // their own words (libwayland without XDG_RUNTIME_DIR); the program
    // says it once in its own, from SDL's error, so they are not heard.
    std::fflush(stderr);
    const int saved_stderr = ::dup(STDERR_FILENO);
    const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_stderr >= 0 && null_device >= 0) {
        ::dup2(null_device, STDERR_FILENO);
    }
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (saved_stderr >= 0) {
        ::dup2(saved_stderr, STDERR_FILENO);
        ::close(saved_stderr);
    }
    if (null_device >= 0) {
        ::close(null_device);
    }
    if (!started) {
        error = SDL_GetError();
        SDL_Quit();
        return false;
    }
    // X11 can take the changed rectangles straight into the window; a
    // texture in between would send the whole window on every change.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    video_started = true;
    return true;
}

void stop_video() {
    SDL_Quit();
    video_started = false;
}

// SDL's video driver puts the window on a screen: a desktop's, or with
// `console` also the kernel's mode setting of a text console.  When none
// works SDL settles for a driver that draws off screen.  A driver named in
// SDL_VIDEODRIVER is the user's choice.
bool driver_shows(bool console) {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) {
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0 ||
           (console && std::strcmp(driver, "kmsdrm") == 0);
}

// The largest whole factor whose window fits the desktop, leaving room for
// the window's frame.
int initial_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    constexpr int FRAME_ALLOWANCE = 48;
    const int scale = std::min(usable.w / IMAGE_WIDTH, (usable.h - FRAME_ALLOWANCE) / IMAGE_HEIGHT);
    return std::max(1, scale);
}

std::uint16_t button_bit(std::uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
    default:
        return 0;
    }
}

// A 32-bit surface with red, green and blue where the renderer puts them.
bool takes_image_pixels(const SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000 && f->Gmask == 0x0000FF00 && f->Bmask == 0x000000FF;
}

// ------------------------------------------------------------ backend ---

class WindowBackend final : public Backend {
public:
    explicit WindowBackend(SDL_Window* window);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    void present() override;
    void upload_font(const std::uint8_t* glyphs) override;
    void pump_input(int timeout_ms, PumpReason reason) override;
    TimeOfDay time_of_day() override;
    [[noreturn]] void end(int exit_code) override;

private:
    void close();
    void copy_to_window(const SDL_Rect* runs, int count);
    void scale_rect(SDL_Surface* surface, const Layout& layout, const SDL_Rect& rect);
    void handle(const SDL_Event& event);
    void pointer_at(int x, int y, bool always);
    bool on_screen(int x, int y) const;
    void deliver_decoded();
    int ms_to_change(std::uint64_t now) const;

    SDL_Window* window_;
    SDL_Surface* image_surface_ = nullptr;  // wraps the painter's image for SDL's own scaling
    std::array<std::uint8_t, FONT_BYTES> font_{};
    FramePainter painter_;  // the image of the screen, drawn cell by cell
    bool window_stale_ = true;   // the window needs the whole image
    std::uint64_t blink_start_ms_;

    int display_fd_ = -1;
    bool events_may_wait_ = true;  // a display round trip may have queued events unseen by poll
    std::uint64_t last_pump_ms_ = 0;

    KeyDecoder keys_;
    std::vector<KeyEvent> decoded_;
    KeyPacer paced_;  // keys of a burst, handed over one at a time
    Cell pointer_{0, 0};
    std::uint16_t buttons_ = 0;
    std::uint16_t buttons_beyond_ = 0;  // pressed beside the screen: not reported

    std::vector<struct sigaction> old_actions_ = std::vector<struct sigaction>(handled_signal_count());
};

WindowBackend::WindowBackend(SDL_Window* window)
    : window_(window), blink_start_ms_(SDL_GetTicks64()), display_fd_(display_connection_fd(window)) {
    std::memcpy(font_.data(), STANDARD_FONT, FONT_BYTES);
    // SDL only reads the painter's image, as the source of its blits.
    image_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(painter_.image()), IMAGE_WIDTH,
                                                        IMAGE_HEIGHT, 32, IMAGE_WIDTH * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(image_surface_, SDL_BLENDMODE_NONE);  // a copy, not a blend
    SDL_ShowCursor(SDL_DISABLE);  // the text-mode pointer takes its place over the window
    SDL_StartTextInput();
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;  // a signal then waits for the next wake-up
    }
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < handled_signal_count(); ++i) {
        action.sa_handler = i < host::end_signals().size() ? request_stop : SIG_IGN;
        sigaction(handled_signal(i), &action, &old_actions_[i]);
    }
    on_display_lost(end_without_display);
}

WindowBackend::~WindowBackend() { close(); }

void WindowBackend::close() {
    if (window_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < handled_signal_count(); ++i) {
        sigaction(handled_signal(i), &old_actions_[i], nullptr);
    }
    if (display_gone) {
        window_ = nullptr;  // every call to the window library would end the process
        return;
    }
    SDL_StopTextInput();
    SDL_FreeSurface(image_surface_);
    image_surface_ = nullptr;
    forget_x_window();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    stop_video();
}

// ------------------------------------------------------------- display ---

void WindowBackend::present() {
    if (display_gone) {
        return;
    }
    const FrameInput frame = current_frame(font_.data(), blink_phase_at(SDL_GetTicks64() - blink_start_ms_));
    FramePainter::Changes changes;
    if (!painter_.paint(frame, changes) && !window_stale_) {
        return;
    }
    // One rectangle per row spans the cells drawn again.
    std::array<SDL_Rect, SCREEN_ROWS> runs{};
    int run_count = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        const auto r = static_cast<std::size_t>(row - 1);
        if (changes.first[r] != 0) {
            runs[static_cast<std::size_t>(run_count++)] =
                SDL_Rect{(changes.first[r] - 1) * CELL_WIDTH, (row - 1) * CELL_HEIGHT,
                         (changes.last[r] - changes.first[r] + 1) * CELL_WIDTH, CELL_HEIGHT};
        }
    }
    if (window_stale_ || run_count > 0) {
        copy_to_window(runs.data(), run_count);
    }
}

void WindowBackend::copy_to_window(const SDL_Rect* runs, int count) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return;
    }
    const Layout layout = layout_for(surface->w, surface->h);
    const SDL_Rect whole_image{0, 0, IMAGE_WIDTH, IMAGE_HEIGHT};
    if (window_stale_ || layout.scale == 0) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scale_rect(surface, layout, whole_image);
        SDL_UpdateWindowSurface(window_);
        window_stale_ = false;
        events_may_wait_ = true;
        return;
    }
    std::array<SDL_Rect, SCREEN_ROWS> shown{};
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = runs[i];
        scale_rect(surface, layout, r);
        shown[static_cast<std::size_t>(i)] = SDL_Rect{layout.x + r.x * layout.scale, layout.y + r.y * layout.scale,
                                                      r.w * layout.scale, r.h * layout.scale};
    }
    if (!send_rects_without_waiting(window_, surface, shown.data(), count)) {
        SDL_UpdateWindowSurfaceRects(window_, shown.data(), count);
    }
    events_may_wait_ = true;
}

// Copies a rectangle of the image into the window surface, scaled.
void WindowBackend::scale_rect(SDL_Surface* surface, const Layout& layout, const SDL_Rect& rect) {
    if (layout.scale == 0 || !takes_image_pixels(surface)) {
        SDL_Rect target{layout.x + rect.x * layout.width / IMAGE_WIDTH, layout.y + rect.y * layout.height / IMAGE_HEIGHT,
                        rect.w * layout.width / IMAGE_WIDTH, rect.h * layout.height / IMAGE_HEIGHT};
        SDL_Rect source = rect;
        SDL_BlitScaled(image_surface_, &source, surface, &target);
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    const int s = layout.scale;
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    const auto pitch = static_cast<std::size_t>(surface->pitch);
    const auto row_bytes = static_cast<std::size_t>(rect.w * s) * 4;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const std::uint32_t* src = painter_.image() + static_cast<std::size_t>(y * IMAGE_WIDTH + rect.x);
        std::uint8_t* first_line = base + static_cast<std::size_t>(layout.y + y * s) * pitch +
                                   static_cast<std::size_t>(layout.x + rect.x * s) * 4;
        auto* out = reinterpret_cast<std::uint32_t*>(first_line);
        for (int x = 0; x < rect.w; ++x) {
            for (int k = 0; k < s; ++k) {
                *out++ = src[x];
            }
        }
        for (int k = 1; k < s; ++k) {
            std::memcpy(first_line + static_cast<std::size_t>(k) * pitch, first_line, row_bytes);
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
}

void WindowBackend::upload_font(const std::uint8_t* glyphs) {
    std::memcpy(font_.data(), glyphs, FONT_BYTES);
    painter_.invalidate();
}

// --------------------------------------------------------------- input ---

// Until the next second of the clock, and the next blink phase while the
// frame shown has a cursor or blinking characters.
int WindowBackend::ms_to_change(std::uint64_t now) const {
    int wait = sooner(ms_to_next_second(), ms_to_working_copy());
    const std::uint64_t blink_ms = now - blink_start_ms_;
    if (painter_.cursor_shown()) {
        wait = sooner(wait, ms_to_blink_change(blink_ms, true));
    }
    if (painter_.blinking()) {
        wait = sooner(wait, ms_to_blink_change(blink_ms, false));
    }
    return wait;
}

void WindowBackend::pump_input(int timeout_ms, PumpReason) {
    if (display_gone) {
        return;
    }
    std::uint64_t now = SDL_GetTicks64();
    // A key handed over now is there to be read: no sleep before it is.
    const int keys_before = pending_keys();
    paced_.hand_over(static_cast<std::int64_t>(now));
    if (pending_keys() > keys_before) {
        timeout_ms = 0;
    }
    int wait = timeout_ms == WAIT_FOR_CHANGE ? ms_to_change(now) : timeout_ms;
    wait = sooner(wait, paced_.wait_ms(static_cast<std::int64_t>(now)));
    wait = sooner(wait, keys_.wait_ms(static_cast<std::uint32_t>(now)));
    wait = std::max(0, wait);
    SDL_Event event;
    if (display_fd_ >= 0) {
        // Wait on the display's socket: SDL's own wait reads it a dozen
        // times a pass.  Events that a round trip has already read in are
        // taken by the pump that follows every frame sent.
        bool pump = true;
        if (!events_may_wait_ && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE) {
            pollfd fds[2] = {{display_fd_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
            const bool readable = poll(fds, 2, end_requested() ? 0 : wait) > 0 && fds[0].revents != 0;
            if ((fds[1].revents & POLLIN) != 0) {
                char drained[16];
                while (read(wake_pipe[0], drained, sizeof drained) > 0) {
                }
            }
            pump = readable || SDL_GetTicks64() - last_pump_ms_ >= IDLE_PUMP_INTERVAL_MS;
        }
        if (pump) {
            events_may_wait_ = false;
            last_pump_ms_ = SDL_GetTicks64();
            while (SDL_PollEvent(&event) != 0) {
                handle(event);
            }
        }
    } else {
        int got = wait > 0 ? SDL_WaitEventTimeout(&event, wait) : SDL_PollEvent(&event);
        while (got != 0) {
            handle(event);
            got = SDL_PollEvent(&event);
        }
    }
    now = SDL_GetTicks64();
    keys_.flush(static_cast<std::uint32_t>(now), decoded_);
    deliver_decoded();
    paced_.hand_over(static_cast<std::int64_t>(now));
}

// Decoded keys wait their turn: a burst (a paste, an input method's text)
// enters the BIOS buffer a key at a time, as from the terminal.
void WindowBackend::deliver_decoded() {
    for (const KeyEvent& key : decoded_) {
        paced_.hold(key);
    }
    decoded_.clear();
}

void WindowBackend::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // The close button ends the program its own way from any screen.
        request_end();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            window_stale_ = true;
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
            if (event.key.repeat == 0) {
                const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                window_stale_ = true;
                events_may_wait_ = true;
            }
            break;
        }
        keys_.key_down(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod, event.key.timestamp,
                       decoded_);
        deliver_decoded();
        break;
    case SDL_TEXTINPUT:
        keys_.text_input(event.text.text, static_cast<std::uint16_t>(SDL_GetModState()), decoded_);
        deliver_decoded();
        break;
    case SDL_MOUSEMOTION:
        pointer_at(event.motion.x, event.motion.y, false);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const std::uint16_t bit = button_bit(event.button.button);
        if (bit == 0) {
            break;
        }
        // Beside the letterboxed screen (a full-screen window) a press is
        // nobody's, and so is its release; a button pressed on the screen
        // and let go beside it is let go at the nearest cell.
        const bool beyond = !on_screen(event.button.x, event.button.y);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (beyond) {
                buttons_beyond_ |= bit;
                break;
            }
            buttons_ |= bit;
            buttons_beyond_ &= static_cast<std::uint16_t>(~bit);
        } else {
            const bool held_on_screen = (buttons_ & bit) != 0;
            buttons_ &= static_cast<std::uint16_t>(~bit);
            buttons_beyond_ &= static_cast<std::uint16_t>(~bit);
            if (!held_on_screen && beyond) {
                break;
            }
        }
        pointer_at(event.button.x, event.button.y, true);
        break;
    }
    default:
        break;
    }
}

// The window pixel lies on the image of the screen, not on the black around it.
bool WindowBackend::on_screen(int x, int y) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const Layout layout = layout_for(width, height);
    return x >= layout.x && x < layout.x + layout.width && y >= layout.y && y < layout.y + layout.height;
}

// Reports the pointer's cell when it changes, and every button change.
void WindowBackend::pointer_at(int x, int y, bool always) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const Cell cell = cell_at(layout_for(width, height), x, y);
    if (!always && cell.col == pointer_.col && cell.row == pointer_.row) {
        return;
    }
    pointer_ = cell;
    MouseReport report;
    report.x = static_cast<std::uint16_t>((cell.col - 1) * 8);
    report.y = static_cast<std::uint16_t>((cell.row - 1) * 8);
    report.buttons = buttons_;
    report.flags = bios_flags(static_cast<std::uint16_t>(SDL_GetModState()));
    deliver_mouse(report);
}

// --------------------------------------------------------- clock, end ---

TimeOfDay WindowBackend::time_of_day() { return local_time_of_day(); }

void WindowBackend::end(int exit_code) {
    close();
    std::exit(exit_code);
}

}  // namespace


bool display_available() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        return false;
    }
    std::string ignored;
    // A desktop; a text console is the terminal's unless --window asks.
    if (!start_video(ignored) || !driver_shows(false)) {
        stop_video();
        return false;
    }
    return true;
}

Backend* open_backend(std::string& error) {
    if (!start_video(error)) {
        return nullptr;
    }
    if (!driver_shows(true)) {
        error = std::string("no display (SDL found only its \"") + SDL_GetCurrentVideoDriver() +
                "\" driver, which shows nothing)";
        stop_video();
        return nullptr;
    }
    const int scale = initial_scale();
    SDL_Window* window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          IMAGE_WIDTH * scale, IMAGE_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr || SDL_GetWindowSurface(window) == nullptr) {
        error = SDL_GetError();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        stop_video();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, IMAGE_WIDTH, IMAGE_HEIGHT);
    return new WindowBackend(window);
}

}  // namespace platform::window

// What the window needs of the X11 display connection: its socket, for
// waiting on it with poll(2), and a way to send changed rectangles of the
// window surface without waiting for the server.  Kept apart because the
// X11 headers define many short macro names.

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(KRONTVIX_WINDOW_XLIB)
#include <X11/Xutil.h>
#endif

namespace platform::window {

int display_connection_fd(SDL_Window* window);
bool send_rects_without_waiting(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count);
void forget_x_window();
void on_display_lost(void (*lost)());

int display_connection_fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(info.info.x11.display);
    }
#endif
    (void)window;
    return -1;
}

#if defined(SDL_VIDEO_DRIVER_X11) && defined(KRONTVIX_WINDOW_XLIB)
namespace {

// The window's X11 side, looked up once: its visual must take the
// surface's pixels as they are (8 bits of red, green and blue in 32).
struct XTarget {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
    Window xwindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool usable = false;
};
XTarget target;

bool look_up(SDL_Window* window) {
    if (target.window == window) {
        return target.usable;
    }
    target = XTarget{};
    target.window = window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
        return false;
    }
    const Visual* v = attributes.visual;
    if ((attributes.depth != 24 && attributes.depth != 32) || v == nullptr || v->red_mask != 0xFF0000 ||
        v->green_mask != 0x00FF00 || v->blue_mask != 0x0000FF) {
        return false;
    }
    target.display = info.info.x11.display;
    target.xwindow = info.info.x11.window;
    target.visual = attributes.visual;
    target.depth = attributes.depth;
    target.gc = XCreateGC(target.display, target.xwindow, 0, nullptr);
    target.usable = target.gc != nullptr;
    return target.usable;
}

}  // namespace

// SDL's own update of the window surface waits for a round trip to the
// server after every frame: a second wake-up each second for the clock's
// colon.  Here the rectangles are queued and sent, and the server's work
// is not waited for.
bool send_rects_without_waiting(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count) {
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || !look_up(window)) {
        return false;
    }
    XImage* image = XCreateImage(target.display, target.visual, static_cast<unsigned>(target.depth), ZPixmap, 0,
                                 static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                                 static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (image == nullptr) {
        return false;
    }
    // The pixels are in this machine's byte order; Xlib swaps for a server
    // of the other one.
    const std::uint32_t one = 1;
    image->byte_order = *reinterpret_cast<const std::uint8_t*>(&one) == 1 ? LSBFirst : MSBFirst;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        XPutImage(target.display, target.xwindow, target.gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h));
    }
    XFlush(target.display);
    image->data = nullptr;  // the surface's, not the image's to free
    XDestroyImage(image);
    return true;
}

void forget_x_window() {
    if (target.usable && target.display != nullptr && target.gc != nullptr) {
        XFreeGC(target.display, target.gc);
    }
    target = XTarget{};
}

namespace {

void (*display_lost)() = nullptr;

// Xlib ends the process once this returns: what must be done first is
// done here, once.
int lost_connection(Display*) {
    void (*lost)() = display_lost;
    display_lost = nullptr;
    if (lost != nullptr) {
        lost();
    }
    return 0;
}

}  // namespace

void on_display_lost(void (*lost)()) {
    display_lost = lost;
    XSetIOErrorHandler(lost_connection);
}
#else
bool send_rects_without_waiting(SDL_Window*, SDL_Surface*, const SDL_Rect*, int) { return false; }
void forget_x_window() {}
void on_display_lost(void (*)()) {}
#endif

}  // namespace platform::window

// The socket of the window's display connection, for waiting on it with
// poll(2).  Kept apart because the X11 headers define many short macro names.

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::window {

int display_connection_fd(SDL_Window* window);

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

}  // namespace platform::window

// Asks a top-level window to close as a window manager's close button does:
// a WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol.  Kept apart
// because the X11 headers define many short macro names.

#include <X11/Xlib.h>

#include <cstring>
#include <string>

bool send_close_request(const std::string& title);

bool send_close_request(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                if (title == name) {
                    XEvent event;
                    std::memset(&event, 0, sizeof event);
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                    event.xclient.data.l[1] = CurrentTime;
                    sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
                }
                XFree(name);
            }
        }
        XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

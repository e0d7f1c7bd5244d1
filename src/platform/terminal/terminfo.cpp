/*
 * Fills a TerminalModes from the terminfo entry for a terminal name. It starts from xterm-style
 * defaults, returned as they stand when setupterm fails; otherwise the entry's answers replace
 * them. The lookups read the entry setupterm made current, so they must come between that call and
 * del_curterm.
 */
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace platform::terminal {
namespace {

// A capability string without its padding delays ($<5>, $<2*/>).
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
    // both become empty.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = p + 2;
            while (*close != '\0' && *close != '>') {
                ++close;
            }
            // "ab$<5>c" becomes "abc"; a "$<" that is not closed stays as text.
            if (*close == '>') {
                p = close;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

}  // namespace

TerminalModes read_terminal_modes(const char* term, int fd) {
    TerminalModes m;
    m.enter_screen = "\x1b[?1049h";
    m.leave_screen = "\x1b[?1049l";
    m.keypad_on = "\x1b[?1h\x1b=";
    m.keypad_off = "\x1b[?1l\x1b>";
    m.cursor_hide = "\x1b[?25l";
    m.cursor_show = "\x1b[?25h";
    m.colours = 16;
    m.back_colour_erase = true;
    int error = 0;
    // Given an error pointer, setupterm returns on failure instead of ending the program.
    if (term == nullptr || *term == '\0' || setupterm(term, fd, &error) != OK) {
        return m;
    }
    m.described = true;
    m.addressable = !capability("cup").empty();
    // An absent string here clears the default, while the cursor strings below keep theirs.
    m.enter_screen = capability("smcup");
    m.leave_screen = capability("rmcup");
    m.keypad_on = capability("smkx");
    m.keypad_off = capability("rmkx");
    if (const std::string hide = capability("civis"); !hide.empty()) {
        m.cursor_hide = hide;
    }
    if (const std::string show = capability("cnorm"); !show.empty()) {
        m.cursor_show = show;
    }
    m.colours = tigetnum("colors");
    m.back_colour_erase = tigetflag("bce") > 0;
    // RGB is a flag, a number or a string depending on the entry's author.
    const char* rgb = tigetstr("RGB");
    m.direct_colour = tigetflag("RGB") > 0 || tigetflag("Tc") > 0 || tigetnum("RGB") > 0 ||
                      (rgb != nullptr && rgb != reinterpret_cast<const char*>(-1));
    m.f11_sends = capability("kf11");
    m.f13_sends = capability("kf13");
    del_curterm(cur_term);
    return m;
}

}  // namespace platform::terminal

#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace platform::terminal {
namespace {

// ------------------------------------------------------- the PC keyboard ---

// xterm's modifier bits (its parameter minus one).
constexpr unsigned MOD_SHIFT = 1;
constexpr unsigned MOD_ALT = 2;
constexpr unsigned MOD_CTRL = 4;
constexpr unsigned MOD_META = 8;

std::uint16_t flags_of(unsigned mods) {
    std::uint16_t f = 0;
    if ((mods & MOD_SHIFT) != 0) {
        f |= KBD_LEFT_SHIFT;
    }
    if ((mods & MOD_CTRL) != 0) {
        f |= KBD_CTRL;
    }
    if ((mods & (MOD_ALT | MOD_META)) != 0) {
        f |= KBD_ALT;
    }
    return f;
}

// A key of the PC keyboard pressed with xterm modifiers; its character is
// the BIOS's for that combination (0 for extended keys and for Alt).
KeyEvent xterm_key(std::uint8_t scan, unsigned mods) {
    KeyEvent k{0, scan, flags_of(mods)};
    if ((mods & (MOD_ALT | MOD_META)) == 0) {
        const Shifts held{(mods & MOD_SHIFT) != 0, (mods & MOD_CTRL) != 0};
        const int ch = bios_character(PcKey{static_cast<Scan>(scan)}, held);
        k.ch = static_cast<std::uint8_t>(ch == NO_KEY ? 0 : ch);
    }
    return k;
}

// The key for one control character or ASCII byte as a terminal sends it.
KeyEvent byte_key(std::uint8_t b) {
    switch (b) {
    case 0x00: return KeyEvent{' ', SCAN_SPACE, KBD_CTRL};  // Ctrl+Space (Ctrl+@)
    case 0x08:
    case 0x7F: return KeyEvent{CH_BACKSPACE, SCAN_BACKSPACE, 0};  // Backspace either way
    case 0x09: return KeyEvent{CH_TAB, SCAN_TAB, 0};
    case 0x0A: return KeyEvent{CH_LINE_FEED, SCAN_ENTER, KBD_CTRL};  // Ctrl+Enter
    case 0x0D: return KeyEvent{CH_ENTER, SCAN_ENTER, 0};
    case 0x1B: return KeyEvent{CH_ESCAPE, SCAN_ESCAPE, 0};
    case 0x1C: return KeyEvent{CH_CTRL_BACKSLASH, SCAN_BACKSLASH, KBD_CTRL};
    case 0x1D: return KeyEvent{CH_CTRL_RIGHT_BRACKET, SCAN_RIGHT_BRACKET, KBD_CTRL};
    case 0x1E: return KeyEvent{CH_CTRL_6, SCAN_6, KBD_CTRL};
    case 0x1F: return KeyEvent{CH_CTRL_MINUS, SCAN_MINUS, KBD_CTRL};
    default: break;
    }
    if (b < 0x20) {  // Ctrl+letter: the letter's key, as in every backend, whatever the layout
        return layout_chord(static_cast<char32_t>(U'a' + b - 1), KBD_CTRL).key;
    }
    const TypedKey t = typed_key(static_cast<std::uint8_t>(b & 0x7F));
    return KeyEvent{b, t.scan, static_cast<std::uint16_t>(t.shift ? KBD_LEFT_SHIFT : 0)};
}

// The keypad keys of the progressive keyboard protocol (CSI code u): digits
// and operators with their keypad scan codes, then the keypad's cursor keys
// as Num Lock off gives them.
constexpr int KP_FIRST = 57399;  // KP_0
constexpr int KP_DIGITS_END = KP_FIRST + 10;
constexpr int KP_LEFT = 57417;
constexpr int KP_LAST = 57427;   // KP_BEGIN, the 5 without Num Lock

bool protocol_keypad_key(int code, unsigned mods, KeyEvent& out) {
    struct Operator {
        std::uint8_t ch;
        std::uint8_t scan;
    };
    // KP_DECIMAL, DIVIDE, MULTIPLY, SUBTRACT, ADD, ENTER, EQUAL, SEPARATOR
    static constexpr Operator operators[8] = {
        {'.', SCAN_DEL},        {'/', SCAN_SLASH},   {'*', SCAN_PAD_STAR},  {'-', SCAN_PAD_MINUS},
        {'+', SCAN_PAD_PLUS},   {CH_ENTER, SCAN_ENTER}, {'=', SCAN_EQUALS}, {0, SCAN_NONE}};
    // KP_LEFT, RIGHT, UP, DOWN, PAGE_UP, PAGE_DOWN, HOME, END, INSERT, DELETE, BEGIN
    static constexpr std::uint8_t moves[11] = {SCAN_LEFT, SCAN_RIGHT, SCAN_UP,     SCAN_DOWN,   SCAN_PGUP,  SCAN_PGDN,
                                               SCAN_HOME, SCAN_END,   SCAN_INSERT, SCAN_DEL, SCAN_CENTER};
    if (code < KP_DIGITS_END) {
        const auto i = static_cast<std::size_t>(code - KP_FIRST);
        out = KeyEvent{static_cast<std::uint8_t>('0' + i), PAD_SCANS[i], flags_of(mods)};
        return true;
    }
    if (code < KP_LEFT) {
        const Operator& o = operators[static_cast<std::size_t>(code - KP_DIGITS_END)];
        if (o.scan == 0) {
            return false;
        }
        out = o.scan == SCAN_ENTER ? xterm_key(SCAN_ENTER, mods) : KeyEvent{o.ch, o.scan, flags_of(mods)};
        return true;
    }
    out = xterm_key(moves[static_cast<std::size_t>(code - KP_LEFT)], mods);
    return true;
}

// The key of a character code in xterm's modifyOtherKeys and in CSI u.
bool code_key(int code, unsigned mods, KeyEvent& out) {
    if (code >= KP_FIRST && code <= KP_LAST) {
        return protocol_keypad_key(code, mods, out);
    }
    switch (code) {
    case 8:
    case 127: out = xterm_key(SCAN_BACKSPACE, mods); return true;
    case 9: out = xterm_key(SCAN_TAB, mods); return true;
    case 13: out = xterm_key(SCAN_ENTER, mods); return true;
    case 27: out = xterm_key(SCAN_ESCAPE, mods); return true;
    default: break;
    }
    if (code < 0x20 || code > 0x7E) {
        return false;
    }
    const TypedKey t = typed_key(static_cast<std::uint8_t>(code));
    if (t.scan == 0) {
        return false;
    }
    // A shifted character ('A', '!') implies Shift.
    out = xterm_key(t.scan, t.shift ? (mods | MOD_SHIFT) : mods);
    return true;
}

// Keys of CSI n ~ (and of rxvt's CSI n $, ^, @).  Codes 25-34 are the
// shifted function keys F13-F20 of rxvt and the Linux console.
bool tilde_key(int n, FunctionKeys keys, std::uint8_t& scan, unsigned& extra_mods) {
    extra_mods = 0;
    if ((n == 23 || n == 24) && keys == FunctionKeys::SHIFT_ADDS_TEN) {
        scan = static_cast<std::uint8_t>(SCAN_F1 + (n - 23));
        extra_mods = MOD_SHIFT;
        return true;
    }
    switch (n) {
    case 1: case 7: scan = SCAN_HOME; return true;
    case 2: scan = SCAN_INSERT; return true;
    case 3: scan = SCAN_DEL; return true;
    case 4: case 8: scan = SCAN_END; return true;
    case 5: scan = SCAN_PGUP; return true;
    case 6: scan = SCAN_PGDN; return true;
    case 11: case 12: case 13: case 14: case 15:
        scan = static_cast<std::uint8_t>(SCAN_F1 + (n - 11));
        return true;
    case 17: case 18: case 19: case 20: case 21:
        scan = static_cast<std::uint8_t>(SCAN_F6 + (n - 17));
        return true;
    case 23: scan = SCAN_F11; return true;
    case 24: scan = SCAN_F12; return true;
    case 25: case 26: scan = static_cast<std::uint8_t>(SCAN_F1 + 2 + (n - 25)); extra_mods = MOD_SHIFT; return true;
    case 28: case 29: scan = static_cast<std::uint8_t>(SCAN_F1 + 4 + (n - 28)); extra_mods = MOD_SHIFT; return true;
    case 31: case 32: case 33: case 34:
        scan = static_cast<std::uint8_t>(SCAN_F1 + 6 + (n - 31));
        extra_mods = MOD_SHIFT;
        return true;
    default: return false;
    }
}

// Keys named by the final byte of CSI and SS3 sequences.
bool letter_key(char final, std::uint8_t& scan) {
    switch (final) {
    case 'A': scan = SCAN_UP; return true;
    case 'B': scan = SCAN_DOWN; return true;
    case 'C': scan = SCAN_RIGHT; return true;
    case 'D': scan = SCAN_LEFT; return true;
    case 'E': scan = SCAN_CENTER; return true;
    case 'H': scan = SCAN_HOME; return true;
    case 'F': scan = SCAN_END; return true;
    case 'P': case 'Q': case 'R': case 'S':
        scan = static_cast<std::uint8_t>(SCAN_F1 + (final - 'P'));
        return true;
    default: return false;
    }
}

// rxvt's shifted (CSI a-d) and controlled (SS3 a-d) arrows.
bool rxvt_arrow(char final, std::uint8_t& scan) {
    switch (final) {
    case 'a': scan = SCAN_UP; return true;
    case 'b': scan = SCAN_DOWN; return true;
    case 'c': scan = SCAN_RIGHT; return true;
    case 'd': scan = SCAN_LEFT; return true;
    default: return false;
    }
}

// Keypad keys in application mode (SS3 j-y, M): character and make code.
bool keypad_key(char final, KeyEvent& out) {
    if (final >= 'p' && final <= 'y') {
        out = KeyEvent{static_cast<std::uint8_t>('0' + (final - 'p')), PAD_SCANS[static_cast<std::size_t>(final - 'p')], 0};
        return true;
    }
    switch (final) {
    case 'M': out = KeyEvent{CH_ENTER, SCAN_ENTER, 0}; return true;
    case 'j': out = KeyEvent{'*', SCAN_PAD_STAR, 0}; return true;
    case 'k': out = KeyEvent{'+', SCAN_PAD_PLUS, 0}; return true;
    case 'm': out = KeyEvent{'-', SCAN_PAD_MINUS, 0}; return true;
    case 'n': out = KeyEvent{'.', SCAN_DEL, 0}; return true;
    case 'o': out = KeyEvent{'/', SCAN_SLASH, 0}; return true;
    default: return false;
    }
}

unsigned mods_of_parameter(int m) { return m >= 1 ? static_cast<unsigned>(m - 1) : 0U; }

MouseReport mouse_at(int col, int row, std::uint16_t buttons, int code) {
    col = std::clamp(col, 1, SCREEN_COLS);
    row = std::clamp(row, 1, SCREEN_ROWS);
    std::uint16_t flags = 0;
    if ((code & 4) != 0) {
        flags |= KBD_LEFT_SHIFT;
    }
    if ((code & 8) != 0) {
        flags |= KBD_ALT;
    }
    if ((code & 16) != 0) {
        flags |= KBD_CTRL;
    }
    return MouseReport{static_cast<std::uint16_t>((col - 1) * 8), static_cast<std::uint16_t>((row - 1) * 8), buttons,
                       flags};
}

// The driver's button bit for the terminal's button number 0-2.
std::uint16_t button_bit(int n) {
    static constexpr std::uint16_t bits[3] = {1, 4, 2};  // left, middle, right
    return n >= 0 && n < 3 ? bits[n] : 0;
}

bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }

// A CSI or SS3 sequence whose final byte comes later than this is noise: it
// is dropped whole, up to and with its final byte, whether it arrives at
// once or in pieces.
constexpr std::size_t SEQUENCE_LIMIT = 64;

}  // namespace

// ------------------------------------------------------------- the parser ---

// One pass over the pending bytes.  Each parse_ function looks at the bytes
// from the start of a token and returns its length, or 0 when the token is
// not complete yet and more bytes may still come.  With `settle` set no
// more bytes are coming: unfinished tokens end where the bytes end.
struct Parser {
    InputDecoder& d;
    std::vector<InputEvent>& out;
    bool settle;

    void key(const KeyEvent& k) {
        if (k.ch == 0 && k.scan == 0) {
            return;  // the logic would take a key with neither for a mouse press
        }
        InputEvent e;
        e.key = k;
        out.push_back(e);
    }
    void mouse(const MouseReport& m) {
        InputEvent e;
        e.kind = InputEvent::Kind::MOUSE;
        e.mouse = m;
        out.push_back(e);
    }

    // Any token at the start of s.
    std::size_t parse(std::string_view s) {
        if (d.discarding_ != InputDecoder::Discarding::NONE) {
            return discard_overlong(s);
        }
        const auto b = static_cast<unsigned char>(s[0]);
        if (b == 0x1B) {
            return parse_escape(s);
        }
        if (b >= 0x80) {
            return parse_utf8(s, 0);
        }
        key(byte_key(b));
        return 1;
    }

    // The rest of an overlong sequence, read by the grammar of the whole
    // one: parameters, then (CSI only) intermediates, then the final byte.
    // Anything else breaks it off and is decoded as usual.
    std::size_t discard_overlong(std::string_view s) {
        using Discarding = InputDecoder::Discarding;
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
        std::size_t i = 0;
        if (d.discarding_ != Discarding::CSI_INTERMEDIATES) {
            while (i < s.size() && is_parameter(at(i))) {
                ++i;
            }
            if (i < s.size() && d.discarding_ == Discarding::CSI_PARAMETERS && is_intermediate(at(i))) {
                d.discarding_ = Discarding::CSI_INTERMEDIATES;
            }
        }
        if (d.discarding_ == Discarding::CSI_INTERMEDIATES) {
            while (i < s.size() && is_intermediate(at(i))) {
                ++i;
            }
        }
        if (i == s.size()) {
            return i;
        }
        d.discarding_ = Discarding::NONE;
        if (is_final(at(i))) {
            ++i;
        }
        return i == 0 ? parse(s) : i;
    }

    // ESC: Escape, Alt+key, or the start of a sequence.
    std::size_t parse_escape(std::string_view s) {
        if (s.size() == 1) {
            if (!settle) {
                return 0;
            }
            key(byte_key(0x1B));
            return 1;
        }
        const char next = s[1];
        if (next == '[') {
            return parse_csi(s, 2);
        }
        if (next == 'O') {
            return parse_ss3(s, 2);
        }
        if (next == 0x1B) {
            // ESC ESC [ ... is Alt with a sequence (rxvt); otherwise the first
            // ESC is an Escape of its own.
            if (s.size() == 2 && !settle) {
                return 0;
            }
            if (s.size() > 2 && (s[2] == '[' || s[2] == 'O')) {
                const std::size_t first = out.size();
                const std::size_t n = s[2] == '[' ? parse_csi(s.substr(1), 2) : parse_ss3(s.substr(1), 2);
                if (n == 0) {
                    return 0;
                }
                add_alt(first);
                return n + 1;
            }
            key(byte_key(0x1B));
            return 1;
        }
        // Alt with a character.  A character beyond ASCII keeps its code
        // (the PC has no Alt code for it).
        if (static_cast<unsigned char>(next) >= 0x80) {
            const std::size_t n = parse_utf8(s.substr(1), KBD_ALT);
            return n == 0 ? 0 : n + 1;
        }
        const std::size_t first = out.size();
        key(byte_key(static_cast<unsigned char>(next)));
        add_alt(first);
        return 2;
    }

    // Alt turns the keys decoded since `first` into extended keys.
    void add_alt(std::size_t first) {
        for (std::size_t i = first; i < out.size(); ++i) {
            if (out[i].kind == InputEvent::Kind::KEY) {
                out[i].key.ch = 0;
                out[i].key.flags |= KBD_ALT;
            } else {
                out[i].mouse.flags |= KBD_ALT;
            }
        }
    }

    // A UTF-8 character: its code page 437 character, if there is one.
    // Malformed bytes are skipped.
    std::size_t parse_utf8(std::string_view s, std::uint16_t flags) {
        const Utf8Step step = utf8_step(s);
        switch (step.kind) {
        case Utf8Step::INCOMPLETE:
            return settle ? s.size() : 0;
        case Utf8Step::MALFORMED:
            return step.length;
        case Utf8Step::CHARACTER:
            break;
        }
        if (const std::uint8_t code = cp437_from_unicode(step.c); code != 0) {
            key(KeyEvent{code, 0, flags});
        }
        return step.length;
    }

    // CSI: ESC [ parameters intermediates final; `at` is the index after "[".
    std::size_t parse_csi(std::string_view s, std::size_t at) {
        if (s.size() <= at) {
            return settle_short('[', false);
        }
        const char first = s[at];
        if (first == '[') {  // Linux console F1-F5: ESC [ [ A-E
            if (s.size() <= at + 1) {
                return settle ? s.size() : 0;
            }
            const char f = s[at + 1];
            if (f >= 'A' && f <= 'E') {
                key(xterm_key(static_cast<std::uint8_t>(SCAN_F1 + (f - 'A')), 0));
            }
            return at + 2;
        }
        if (first == 'M') {  // X10 mouse: ESC [ M button column row, each + 32
            if (s.size() < at + 4) {
                return settle ? s.size() : 0;
            }
            x10_mouse(static_cast<unsigned char>(s[at + 1]), static_cast<unsigned char>(s[at + 2]),
                      static_cast<unsigned char>(s[at + 3]));
            return at + 4;
        }
        std::size_t i = at;
        while (i < s.size() && is_parameter(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        const std::size_t parameters_end = i;
        // rxvt ends modified keys with $ (Shift) right after the parameters.
        if (i < s.size() && s[i] == '$' && i > at && i <= SEQUENCE_LIMIT) {
            csi(s.substr(at, i - at), '$');
            return i + 1;
        }
        while (i < s.size() && is_intermediate(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        if (i >= s.size()) {
            if (s.size() > SEQUENCE_LIMIT) {
                d.discarding_ = i > parameters_end ? InputDecoder::Discarding::CSI_INTERMEDIATES
                                                   : InputDecoder::Discarding::CSI_PARAMETERS;
                return s.size();
            }
            return settle ? s.size() : 0;
        }
        const auto f = static_cast<unsigned char>(s[i]);
        if (!is_final(f)) {
            // Broken off by something that cannot be part of it.
            if (i == at) {
                return settle_short('[', true);
            }
            return i;
        }
        if (i > SEQUENCE_LIMIT) {
            return i + 1;
        }
        csi(s.substr(at, i - at), static_cast<char>(f));
        return i + 1;
    }

    // SS3: ESC O [parameters] final.
    std::size_t parse_ss3(std::string_view s, std::size_t at) {
        std::size_t i = at;
        while (i < s.size() && is_parameter(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        if (i >= s.size()) {
            if (i == at) {
                return settle_short('O', false);
            }
            if (s.size() > SEQUENCE_LIMIT) {
                d.discarding_ = InputDecoder::Discarding::SS3_PARAMETERS;
                return s.size();
            }
            return settle ? s.size() : 0;
        }
        const auto f = static_cast<unsigned char>(s[i]);
        if (!is_final(f)) {
            if (i == at) {
                return settle_short('O', true);
            }
            return i;
        }
        if (i > SEQUENCE_LIMIT) {
            return i + 1;
        }
        ss3(s.substr(at, i - at), static_cast<char>(f));
        return i + 1;
    }

    // "ESC [" or "ESC O" that no sequence follows: Alt with that key.  With
    // nothing after it yet, it waits for more unless the input has settled.
    std::size_t settle_short(char c, bool followed) {
        if (!followed && !settle) {
            return 0;
        }
        const std::size_t first = out.size();
        key(byte_key(static_cast<unsigned char>(c)));
        add_alt(first);
        return 2;
    }

    static std::vector<int> numbers(std::string_view params) {
        std::vector<int> v(1, 0);
        bool skipping = false;  // sub-parameters after ':' are not used
        for (char c : params) {
            if (c == ';') {
                v.push_back(0);
                skipping = false;
            } else if (c == ':') {
                skipping = true;
            } else if (c >= '0' && c <= '9' && !skipping) {
                v.back() = std::min(v.back() * 10 + (c - '0'), 100000);
            }
        }
        return v;
    }

    void csi(std::string_view params, char final) {
        if (!params.empty() && params[0] == '<') {
            if (final == 'M' || final == 'm') {
                sgr_mouse(numbers(params.substr(1)), final == 'M');
            }
            return;
        }
        if (!params.empty() && params[0] == '?' && final == 'u') {
            d.protocol_answered_ = true;  // the keyboard protocol's flags: it is spoken
            return;
        }
        if (!params.empty() && params[0] == '?' && final == 'c') {
            d.attributes_answered_ = true;  // the device attributes: every query before it is answered
            return;
        }
        if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=')) {
            return;  // answers to other queries: none are asked
        }
        const std::vector<int> p = numbers(params);
        const unsigned mods = p.size() >= 2 ? mods_of_parameter(p[1]) : 0U;
        std::uint8_t scan = 0;
        unsigned extra = 0;
        KeyEvent k;
        switch (final) {
        case '~':
            if (p[0] == 27 && p.size() >= 3) {  // modifyOtherKeys
                if (code_key(p[2], mods, k)) {
                    key(k);
                }
            } else if (tilde_key(p[0], d.function_keys_, scan, extra)) {
                key(xterm_key(scan, mods | extra));
            }
            return;
        case '$':
        case '^':
        case '@':
            // rxvt's modified forms: CSI 23$ is Shift+F11 in either scheme.
            if (tilde_key(p[0], FunctionKeys::XTERM, scan, extra)) {
                const unsigned m = final == '$' ? MOD_SHIFT : final == '^' ? MOD_CTRL : MOD_CTRL | MOD_SHIFT;
                key(xterm_key(scan, m | extra));
            }
            return;
        case 'u':
            if (code_key(p[0], mods, k)) {
                key(k);
            }
            return;
        case 'Z':
            key(xterm_key(SCAN_TAB, MOD_SHIFT | mods));
            return;
        default:
            break;
        }
        if (letter_key(final, scan)) {
            key(xterm_key(scan, mods));
        } else if (rxvt_arrow(final, scan)) {
            key(xterm_key(scan, MOD_SHIFT));
        }
    }

    void ss3(std::string_view params, char final) {
        const std::vector<int> p = numbers(params);
        const unsigned mods = mods_of_parameter(p.back());
        std::uint8_t scan = 0;
        KeyEvent k;
        if (letter_key(final, scan)) {
            key(xterm_key(scan, mods));
        } else if (rxvt_arrow(final, scan)) {
            key(xterm_key(scan, MOD_CTRL));
        } else if (keypad_key(final, k)) {
            k.flags = flags_of(mods);
            key(k);
        }
    }

    // SGR 1006: ESC [ < code ; column ; row M (press, motion) or m (release).
    void sgr_mouse(const std::vector<int>& p, bool press) {
        if (p.size() < 3) {
            return;
        }
        const int code = p[0];
        if ((code & 64) != 0) {
            return;  // wheel: the driver has none
        }
        const int button = code & 3;
        const bool beyond = p[1] < 1 || p[1] > SCREEN_COLS || p[2] < 1 || p[2] > SCREEN_ROWS;
        if ((code & 32) != 0) {
            // Motion names the (lowest) button held, or 3 for none.
            if (button == 3) {
                d.buttons_ = 0;
                d.buttons_beyond_ = 0;
            } else if ((d.buttons_beyond_ & button_bit(button)) == 0) {
                d.buttons_ |= button_bit(button);
            }
            if (d.buttons_ == 0 && (beyond || d.buttons_beyond_ != 0)) {
                return;  // nothing the screen holds moves
            }
        } else if (!button_change(button, press, beyond)) {
            return;
        }
        mouse(mouse_at(p[1], p[2], d.buttons_, code));
    }

    // X10: one report per event; button 3 is the release of all.
    void x10_mouse(unsigned char cb, unsigned char cx, unsigned char cy) {
        const int code = cb - 32;
        if ((code & 64) != 0) {
            return;
        }
        const int col = cx - 32;
        const int row = cy - 32;
        const bool beyond = col < 1 || col > SCREEN_COLS || row < 1 || row > SCREEN_ROWS;
        const int button = code & 3;
        if (!button_change(button, button != 3, beyond)) {
            return;
        }
        mouse(mouse_at(col, row, d.buttons_, code));
    }

    // Takes a press or a release (button 3: of all) into the buttons held;
    // false when it is not to be reported.  A press beyond the screen is
    // dropped with its release; the release of a button pressed on the
    // screen is reported wherever it happens, at the nearest cell, so that
    // no button stays down.
    bool button_change(int button, bool press, bool beyond) {
        const std::uint16_t bits = button == 3 ? std::uint16_t{7} : button_bit(button);
        if (press) {
            if (beyond) {
                d.buttons_beyond_ |= bits;
                return false;
            }
            d.buttons_ |= bits;
            d.buttons_beyond_ &= static_cast<std::uint16_t>(~bits);
            return true;
        }
        const bool held_on_screen = (d.buttons_ & bits) != 0;
        const bool held_beyond = (d.buttons_beyond_ & bits) != 0;
        d.buttons_ &= static_cast<std::uint16_t>(~bits);
        d.buttons_beyond_ &= static_cast<std::uint16_t>(~bits);
        return held_on_screen || (!beyond && !held_beyond);
    }
};

// ------------------------------------------------------------ the decoder ---

void InputDecoder::feed(const char* bytes, std::size_t count, std::int64_t now_ms) {
    if (count == 0) {
        return;
    }
    if (discarding_ != Discarding::NONE && now_ms - last_input_ms_ >= SEQUENCE_QUIET_MS) {
        discarding_ = Discarding::NONE;  // the noise ended with a quiet time: this is new input
    }
    // An ESC that came in a read of its own was sent alone: a terminal
    // writes a key's whole sequence at once.  Unless the next read goes on
    // with what only a sequence has next, it is the Escape key.
    if (lone_escape_read_ && pending_ == "\x1b" && bytes[0] != '[' && bytes[0] != 'O') {
        escape_settled_ = true;
    }
    lone_escape_read_ = count == 1 && bytes[0] == '\x1b' && pending_.empty();
    pending_.append(bytes, count);
    last_input_ms_ = now_ms;
}

std::int64_t InputDecoder::deadline() const {
    if (pending_.empty()) {
        return -1;
    }
    const bool escapes_only = pending_.find_first_not_of('\x1b') == std::string::npos;
    return last_input_ms_ + (escapes_only ? ESCAPE_QUIET_MS : SEQUENCE_QUIET_MS);
}

void InputDecoder::decode(std::int64_t now_ms, std::vector<InputEvent>& out) {
    const bool settle = !pending_.empty() && now_ms >= deadline();
    Parser parser{*this, out, settle};
    const std::string_view all(pending_);
    std::size_t pos = 0;
    if (escape_settled_) {
        escape_settled_ = false;
        parser.key(byte_key(CH_ESCAPE));
        pos = 1;
    }
    while (pos < all.size()) {
        const std::size_t n = parser.parse(all.substr(pos));
        if (n == 0) {
            break;
        }
        pos += n;
    }
    pending_.erase(0, pos);
}

FunctionKeys function_keys_of(const char* term, bool described, const std::string& kf11, const std::string& kf13) {
    if (described) {
        return kf11 == "\x1b[23~" && kf13 == "\x1b[25~" ? FunctionKeys::SHIFT_ADDS_TEN : FunctionKeys::XTERM;
    }
    const std::string_view name = term != nullptr ? term : "";
    for (const KnownTerminal& t : KNOWN_TERMINALS) {
        if (name.substr(0, std::char_traits<char>::length(t.term_prefix)) == t.term_prefix) {
            return t.keys;
        }
    }
    return FunctionKeys::XTERM;
}

// ------------------------------------------------------- the Linux console ---

void apply_console_shift(KeyEvent& key, std::uint8_t state) {
    std::uint16_t flags = 0;
    if ((state & 0x20) != 0) {
        flags |= KBD_RIGHT_SHIFT;
    }
    if ((state & 0x10) != 0 || ((state & 0x01) != 0 && (state & 0x20) == 0)) {
        flags |= KBD_LEFT_SHIFT;
    }
    if ((state & (0x04 | 0x40 | 0x80)) != 0) {
        flags |= KBD_CTRL;
    }
    if ((state & 0x08) != 0) {
        flags |= KBD_ALT;
    }
    const bool shift = (flags & (KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT)) != 0;
    if (shift && (key.scan == SCAN_F11 || key.scan == SCAN_F12) && key.ch == 0) {
        key.scan = static_cast<std::uint8_t>(key.scan == SCAN_F11 ? SCAN_F1 : SCAN_F1 + 1);
    }
    key.flags |= flags;
    if ((flags & (KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT)) == KBD_RIGHT_SHIFT) {
        key.flags &= static_cast<std::uint16_t>(~KBD_LEFT_SHIFT);  // the console knows which Shift it is
    }
    if ((key.flags & KBD_ALT) == 0) {
        if (key.scan == SCAN_ENTER && key.ch == 13 && (key.flags & KBD_CTRL) != 0) {
            key.ch = 10;
        } else if (key.scan == SCAN_TAB && key.ch == 9 && shift) {
            key.ch = 0;
        }
    }
}

}  // namespace platform::terminal

// The input decoder as tables: bytes in, PC keys (character, make code,
// Shift, Ctrl, Alt) and mouse reports out.

#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::terminal {
namespace {

constexpr std::uint16_t S = KBD_LEFT_SHIFT;
constexpr std::uint16_t C = KBD_CTRL;
constexpr std::uint16_t A = KBD_ALT;

std::string describe(const KeyEvent& k) {
    return "ch " + std::to_string(k.ch) + " scan " + std::to_string(k.scan) + ((k.flags & S) ? " Shift" : "") +
           ((k.flags & KBD_RIGHT_SHIFT) ? " RShift" : "") + ((k.flags & C) ? " Ctrl" : "") +
           ((k.flags & A) ? " Alt" : "");
}

std::string describe(const std::vector<KeyEvent>& keys) {
    std::string s;
    for (const KeyEvent& k : keys) {
        s += "[" + describe(k) + "]";
    }
    return s;
}

// All the keys in `bytes`, once the input has settled.
std::vector<KeyEvent> keys_of(const std::string& bytes, FunctionKeys scheme = FunctionKeys::XTERM) {
    InputDecoder d(scheme);
    std::vector<InputEvent> events;
    d.feed(bytes.data(), bytes.size(), 0);
    d.decode(0, events);
    d.decode(10000, events);
    std::vector<KeyEvent> keys;
    for (const InputEvent& e : events) {
        if (e.kind == InputEvent::Kind::KEY) {
            keys.push_back(e.key);
        }
    }
    return keys;
}

struct KeyCase {
    std::string bytes;
    std::vector<KeyEvent> keys;
};

TEST(InputDecoder, DecodesKeysAsThePcKeyboardGivesThem) {
    const KeyEvent up{CH_NONE, SCAN_UP, 0};
    const KeyEvent home{CH_NONE, SCAN_HOME, 0};
    const KeyEvent end{CH_NONE, SCAN_END, 0};
    const KeyEvent f1{CH_NONE, SCAN_F1, 0};
    const KeyEvent f5{CH_NONE, SCAN_F5, 0};
    const std::vector<KeyCase> cases = {
        // Printable keys, control characters, Backspace both ways.
        {"a", {{'a', SCAN_A, 0}}},
        {"A", {{'A', SCAN_A, S}}},
        {"!", {{'!', SCAN_1, S}}},
        {" ", {{' ', SCAN_SPACE, 0}}},
        {"/", {{'/', SCAN_SLASH, 0}}},
        {"\r", {{CH_ENTER, SCAN_ENTER, 0}}},
        {"\n", {{CH_LINE_FEED, SCAN_ENTER, C}}},
        {"\t", {{CH_TAB, SCAN_TAB, 0}}},
        {"\x7f", {{CH_BACKSPACE, SCAN_BACKSPACE, 0}}},
        {"\x08", {{CH_BACKSPACE, SCAN_BACKSPACE, 0}}},
        {"\x04", {{CH_CTRL_D, SCAN_D, C}}},
        {"\x10", {{CH_CTRL_P, SCAN_P, C}}},
        {"\x19", {{CH_CTRL_Y, SCAN_Y, C}}},
        {"\x03", {{CH_CTRL_C, SCAN_C, C}}},
        {std::string("\0", 1), {{' ', SCAN_SPACE, C}}},
        {"\x1b", {{CH_ESCAPE, SCAN_ESCAPE, 0}}},
        // Alt as an ESC prefix.
        {"\x1b" "d", {{CH_NONE, SCAN_D, A}}},
        {"\x1b" "D", {{CH_NONE, SCAN_D, A | S}}},
        {"\x1b\x04", {{CH_NONE, SCAN_D, A | C}}},
        {"\x1b\r", {{CH_NONE, SCAN_ENTER, A}}},
        {"\x1b\x7f", {{CH_NONE, SCAN_BACKSPACE, A}}},
        // Cursor keys: normal and application mode, xterm modifiers, rxvt forms.
        {"\x1b[A", {up}},
        {"\x1bOA", {up}},
        {"\x1b[B", {{CH_NONE, SCAN_DOWN, 0}}},
        {"\x1b[C", {{CH_NONE, SCAN_RIGHT, 0}}},
        {"\x1b[D", {{CH_NONE, SCAN_LEFT, 0}}},
        {"\x1b[1;2A", {{CH_NONE, SCAN_UP, S}}},
        {"\x1b[1;5B", {{CH_NONE, SCAN_DOWN, C}}},
        {"\x1b[1;3C", {{CH_NONE, SCAN_RIGHT, A}}},
        {"\x1b[1;6D", {{CH_NONE, SCAN_LEFT, S | C}}},
        {"\x1b[1;8A", {{CH_NONE, SCAN_UP, S | A | C}}},
        {"\x1b[1;9A", {{CH_NONE, SCAN_UP, A}}},
        {"\x1bO5A", {{CH_NONE, SCAN_UP, C}}},
        {"\x1b[a", {{CH_NONE, SCAN_UP, S}}},
        {"\x1bOd", {{CH_NONE, SCAN_LEFT, C}}},
        {"\x1b\x1b[A", {{CH_NONE, SCAN_UP, A}}},
        // Home and End in every form, with modifiers.
        {"\x1b[H", {home}},
        {"\x1bOH", {home}},
        {"\x1b[1~", {home}},
        {"\x1b[7~", {home}},
        {"\x1b[F", {end}},
        {"\x1bOF", {end}},
        {"\x1b[4~", {end}},
        {"\x1b[8~", {end}},
        {"\x1b[1;2H", {{CH_NONE, SCAN_HOME, S}}},
        {"\x1b[1;5F", {{CH_NONE, SCAN_END, C}}},
        {"\x1b[7$", {{CH_NONE, SCAN_HOME, S}}},
        // PgUp, PgDn, Insert, Delete.
        {"\x1b[5~", {{CH_NONE, SCAN_PGUP, 0}}},
        {"\x1b[6~", {{CH_NONE, SCAN_PGDN, 0}}},
        {"\x1b[5;2~", {{CH_NONE, SCAN_PGUP, S}}},
        {"\x1b[6;5~", {{CH_NONE, SCAN_PGDN, C}}},
        {"\x1b[5^", {{CH_NONE, SCAN_PGUP, C}}},
        {"\x1b[6$", {{CH_NONE, SCAN_PGDN, S}}},
        {"\x1b[2~", {{CH_NONE, SCAN_INSERT, 0}}},
        {"\x1b[3~", {{CH_NONE, SCAN_DEL, 0}}},
        {"\x1b[3;2~", {{CH_NONE, SCAN_DEL, S}}},
        {"\x1b[3;5~", {{CH_NONE, SCAN_DEL, C}}},
        {"\x1b[3$", {{CH_NONE, SCAN_DEL, S}}},
        // Function keys: SS3, CSI n ~, Linux console, modifiers, rxvt's F13-F20.
        {"\x1bOP", {f1}},
        {"\x1b[11~", {f1}},
        {"\x1b[[A", {f1}},
        {"\x1b[1;2P", {{CH_NONE, SCAN_F1, S}}},
        {"\x1bO2P", {{CH_NONE, SCAN_F1, S}}},
        {"\x1b[11;2~", {{CH_NONE, SCAN_F1, S}}},
        {"\x1b[1;3Q", {{CH_NONE, SCAN_F2, A}}},
        {"\x1bOQ", {{CH_NONE, SCAN_F2, 0}}},
        {"\x1b[1;5R", {{CH_NONE, SCAN_F3, C}}},
        {"\x1b[13;3~", {{CH_NONE, SCAN_F3, A}}},
        {"\x1bOS", {{CH_NONE, SCAN_F4, 0}}},
        {"\x1b[15~", {f5}},
        {"\x1b[[E", {f5}},
        {"\x1b[15;2~", {{CH_NONE, SCAN_F5, S}}},
        {"\x1b[25~", {{CH_NONE, SCAN_F3, S}}},
        {"\x1b[21~", {{CH_NONE, SCAN_F10, 0}}},
        {"\x1b[21;5~", {{CH_NONE, SCAN_F10, C}}},
        {"\x1b[34~", {{CH_NONE, SCAN_F10, S}}},
        {"\x1b[23~", {{CH_NONE, SCAN_F11, 0}}},
        // Shift+Tab, modifyOtherKeys, CSI u, the keypad.
        {"\x1b[Z", {{CH_NONE, SCAN_TAB, S}}},
        {"\x1b[27;5;13~", {{CH_LINE_FEED, SCAN_ENTER, C}}},
        {"\x1b[27;2;13~", {{CH_ENTER, SCAN_ENTER, S}}},
        {"\x1b[27;5;100~", {{CH_CTRL_D, SCAN_D, C}}},
        {"\x1b[13;5u", {{CH_LINE_FEED, SCAN_ENTER, C}}},
        {"\x1b[100;7u", {{CH_NONE, SCAN_D, C | A}}},
        {"\x1b[127;5u", {{CH_CTRL_BACKSPACE, SCAN_BACKSPACE, C}}},
        {"\x1b[33;2u", {{'!', SCAN_1, S}}},
        {"\x1bOM", {{CH_ENTER, SCAN_ENTER, 0}}},
        {"\x1bOp", {{'0', SCAN_INSERT, 0}}},
        {"\x1bOk", {{'+', SCAN_PAD_PLUS, 0}}},
        // Text from other layouts: the code page's character, or nothing.
        {"\xc3\xa9", {{0x82, 0, 0}}},
        {"\xc3\x9f", {{0xE1, 0, 0}}},
        {"\xe2\x94\x80", {{0xC4, 0, 0}}},
        {"\xe2\x82\xac", {}},
        {"\x9b", {}},
        // Several keys in one read; unknown and broken sequences.
        {"ab\x1b[Ac", {{'a', SCAN_A, 0}, {'b', SCAN_B, 0}, up, {'c', SCAN_C, 0}}},
        {"\x1b[A\x1b[A\x1b[A", {up, up, up}},
        {"\x1b[99~x", {{'x', SCAN_X, 0}}},
        {"\x1b[?1;2c", {}},
        {"\x1b[1;\x01", {{CH_CTRL_A, SCAN_A, C}}},
        {"\x1b[\r", {{CH_NONE, SCAN_LEFT_BRACKET, A}, {CH_ENTER, SCAN_ENTER, 0}}},
        {"\x1b[<0;10;5M", {}},
    };
    for (const KeyCase& c : cases) {
        std::string shown;
        for (unsigned char b : c.bytes) {
            shown += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "\\x" + std::to_string(b);
        }
        EXPECT_EQ(describe(keys_of(c.bytes)), describe(c.keys)) << "bytes: " << shown;
    }
}

// rxvt and urxvt send Shift+F1 and Shift+F2 as the codes of F11 and F12;
// their modified forms and the other keys read as in xterm's scheme.
TEST(InputDecoder, ShiftAddsTenSchemeReadsF11AndF12AsShiftF1AndF2) {
    const std::vector<KeyCase> cases = {
        {"\x1b[23~", {{CH_NONE, SCAN_F1, S}}},
        {"\x1b[24~", {{CH_NONE, SCAN_F2, S}}},
        {"\x1b[25~", {{CH_NONE, SCAN_F3, S}}},
        {"\x1b[11~", {keys::F1}},
        {"\x1b[1;2P", {{CH_NONE, SCAN_F1, S}}},
        {"\x1b[23$", {{CH_NONE, SCAN_F11, S}}},
        {"\x1b[24^", {{CH_NONE, SCAN_F12, C}}},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(describe(keys_of(c.bytes, FunctionKeys::SHIFT_ADDS_TEN)), describe(c.keys)) << c.bytes.substr(1);
    }
    struct Terminal {
        const char* term;
        bool described;
        const char* kf11;
        const char* kf13;
        FunctionKeys expected;
    };
    for (const Terminal& t : {
             Terminal{"xterm-256color", true, "\x1b[23~", "\x1b[1;2P", FunctionKeys::XTERM},
             Terminal{"rxvt-unicode-256color", true, "\x1b[23~", "\x1b[25~", FunctionKeys::SHIFT_ADDS_TEN},
             Terminal{"screen", true, "\x1b[23~", "", FunctionKeys::XTERM},
             Terminal{"rxvt-unicode", false, "", "", FunctionKeys::SHIFT_ADDS_TEN},
             Terminal{"xterm-kitty", false, "", "", FunctionKeys::XTERM},
             Terminal{"vt100", false, "", "", FunctionKeys::XTERM},
         }) {
        EXPECT_EQ(function_keys_of(t.term, t.described, t.kf11, t.kf13), t.expected) << t.term;
    }
    EXPECT_EQ(function_keys_of(nullptr, false, "", ""), FunctionKeys::XTERM);
}

// Bytes arriving at given times; keys decoded at given times.
struct TimedCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> chunks;
    std::vector<std::int64_t> probes;  // decodes without new input
    std::vector<std::pair<std::int64_t, KeyEvent>> expected;
};

// The progressive keyboard protocol's disambiguate mode sends some keys in
// its own forms; each decodes to what the usual form of the key gives.
TEST(InputDecoder, KeyboardProtocolFormsGiveTheSameKeys) {
    struct Pair {
        const char* usual;
        const char* protocol;
    };
    const std::vector<Pair> pairs = {
        {"\x1b", "\x1b[27u"},                 // Escape
        {"\x01", "\x1b[97;5u"},               // Ctrl+A
        {"\x1a", "\x1b[122;5u"},              // Ctrl+Z
        {"\x1bx", "\x1b[120;3u"},             // Alt+X
        {"\x1b[27;5;13~", "\x1b[13;5u"},      // Ctrl+Enter
        {"\x1b[Z", "\x1b[9;2u"},              // Shift+Tab
        {"\x1b[27;5;127~", "\x1b[127;5u"},    // Ctrl+Backspace
        {"\x1bOP", "\x1b[P"},                 // F1
        {"\x1bOR", "\x1b[13~"},               // F3
        {"\x1b[1;2P", "\x1b[1;2P"},           // Shift+F1
        {"\x1bOq", "\x1b[57400u"},            // keypad 1
        {"\x1bOM", "\x1b[57414u"},            // keypad Enter
        {"\x1bOk", "\x1b[57413u"},            // keypad +
        {"\x1b[D", "\x1b[57417u"},            // keypad Left
        {"\x1b[1;5H", "\x1b[57423;5u"},       // Ctrl+keypad Home
        {"\x1b[3~", "\x1b[57426u"},           // keypad Delete
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.protocol).substr(1));
        const std::vector<KeyEvent> usual = keys_of(p.usual);
        ASSERT_EQ(usual.size(), 1u);
        const std::vector<KeyEvent> protocol = keys_of(p.protocol);
        ASSERT_EQ(protocol.size(), 1u);
        EXPECT_EQ(protocol[0].ch, usual[0].ch);
        EXPECT_EQ(protocol[0].scan, usual[0].scan);
        EXPECT_EQ(protocol[0].flags, usual[0].flags);
    }

    // Its Escape needs no quiet time; the answer to the query is no key.
    InputDecoder d;
    std::vector<InputEvent> events;
    EXPECT_FALSE(d.keyboard_protocol_answered());
    const std::string bytes = "\x1b[?0u\x1b[27u";
    d.feed(bytes.data(), bytes.size(), 0);
    d.decode(0, events);
    EXPECT_TRUE(d.keyboard_protocol_answered());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.ch, 27);
    EXPECT_FALSE(d.holding());
}

TEST(InputDecoder, EscapeWaitsForQuietAndSplitSequencesNeverBecomeEscape) {
    const KeyEvent esc{CH_ESCAPE, SCAN_ESCAPE, 0};
    const std::vector<TimedCase> cases = {
        {"a lone Escape after 100 ms of quiet", {{0, "\x1b"}}, {50, 99, 100}, {{100, esc}}},
        {"Escape behind a key", {{0, "a\x1b"}}, {100}, {{0, {'a', SCAN_A, 0}}, {100, esc}}},
        {"sequence split after ESC", {{0, "\x1b"}, {60, "[A"}}, {200}, {{60, {CH_NONE, SCAN_UP, 0}}}},
        {"sequence split after its parameters", {{0, "\x1b[1;"}, {300, "5A"}}, {150}, {{300, {CH_NONE, SCAN_UP, C}}}},
        {"an unfinished sequence is dropped, not Escape", {{0, "\x1b[1;5"}}, {100, 499, 500, 1000}, {}},
        {"ESC and a letter in one read", {{0, "\x1bx"}}, {}, {{0, {CH_NONE, SCAN_X, A}}}},
        // An ESC sent alone is Escape when the next read cannot continue it.
        {"Escape, then a letter within the quiet time", {{0, "\x1b"}, {50, "x"}}, {}, {{50, esc}, {50, {'x', SCAN_X, 0}}}},
        {"Escape, then F2 within the quiet time", {{0, "\x1b"}, {10, "\x1bOQ"}}, {}, {{10, esc}, {10, keys::F2}}},
        {"Escape twice, each alone", {{0, "\x1b"}, {30, "\x1b"}}, {129, 130}, {{30, esc}, {130, esc}}},
        {"an ESC behind other bytes is no lone Escape", {{0, "a\x1b"}, {20, "x"}}, {}, {{0, {'a', SCAN_A, 0}}, {20, {CH_NONE, SCAN_X, A}}}},
        {"two Escapes", {{0, "\x1b\x1b"}}, {99, 100}, {{100, esc}, {100, esc}}},
        {"Escape, then a sequence later", {{0, "\x1b"}, {150, "\x1b[B"}}, {100}, {{100, esc}, {150, {CH_NONE, SCAN_DOWN, 0}}}},
        {"UTF-8 split across reads", {{0, "\xc3"}, {10, "\xa9"}}, {}, {{10, {0x82, 0, 0}}}},
        {"mouse report split across reads", {{0, "\x1b[<0;10;"}, {20, "5M\x1b"}}, {119, 120}, {{120, esc}}},
        // An overlong sequence is dropped up to its final byte; a quiet time ends it too.
        {"endless SS3 parameters are dropped as noise",
         {{0, "\x1bO" + std::string(70, '1')}, {10, "1;1a"}, {20 + SEQUENCE_QUIET_MS, "b"}}, {},
         {{20 + SEQUENCE_QUIET_MS, {'b', SCAN_B, 0}}}},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputDecoder d;
        std::vector<std::pair<std::int64_t, std::int64_t>> steps;  // time, chunk index or -1
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            steps.emplace_back(c.chunks[i].first, static_cast<std::int64_t>(i));
        }
        for (std::int64_t t : c.probes) {
            steps.emplace_back(t, -1);
        }
        std::stable_sort(steps.begin(), steps.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::int64_t, KeyEvent>> got;
        for (const auto& [t, chunk] : steps) {
            if (chunk >= 0) {
                const std::string& bytes = c.chunks[static_cast<std::size_t>(chunk)].second;
                d.feed(bytes.data(), bytes.size(), t);
            }
            std::vector<InputEvent> events;
            d.decode(t, events);
            for (const InputEvent& e : events) {
                if (e.kind == InputEvent::Kind::KEY) {
                    got.emplace_back(t, e.key);
                }
            }
        }
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.expected[i].first) << "key " << i;
            EXPECT_EQ(describe(got[i].second), describe(c.expected[i].second)) << "key " << i;
        }
    }
}

TEST(InputDecoder, DeadlineIsTheEndOfTheQuietTime) {
    InputDecoder d;
    std::vector<InputEvent> events;
    EXPECT_EQ(d.deadline(), -1);
    d.feed("\x1b", 1, 1000);
    d.decode(1000, events);
    EXPECT_EQ(d.deadline(), 1000 + ESCAPE_QUIET_MS);
    d.feed("[", 1, 1040);
    d.decode(1040, events);
    EXPECT_EQ(d.deadline(), 1040 + SEQUENCE_QUIET_MS);
    EXPECT_TRUE(events.empty());
}

// An overlong CSI or SS3 sequence is noise, dropped up to and with its final
// byte (or up to the byte that breaks it off), the same whether it arrives at
// once or a few bytes at a time.
TEST(InputDecoder, OverlongSequencesAreDroppedWholeAtOnceOrInPieces) {
    const std::string params(70, '1');
    struct Case {
        std::string bytes;
        std::string typed;  // the characters of the keys that remain
    };
    const std::vector<Case> cases = {
        {"\x1b[" + params + "~a", "a"},
        {"\x1bO" + params + ";1A" + "a", "a"},
        {"\x1b[" + params + "$~a", "a"},  // the rxvt Shift form, too long: its $ is no end
        {"\x1b[" + params + ";" + params + "Aa", "a"},
        {"\x1b[" + params + "!1;2a", "1;2a"},  // a parameter after an intermediate breaks it off
        {"\x1bO" + params + "!a", "!a"},       // SS3 has no intermediates
    };
    const auto typed = [](const std::vector<KeyEvent>& keys) {
        std::string t;
        for (const KeyEvent& k : keys) {
            t += static_cast<char>(k.ch);
        }
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 2) + "..." + c.bytes.substr(c.bytes.size() - 6));
        EXPECT_EQ(typed(keys_of(c.bytes)), c.typed) << "at once";
        for (std::size_t piece : {1u, 3u, 7u}) {
            InputDecoder d;
            std::vector<InputEvent> events;
            std::int64_t now = 0;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece, ++now) {
                const std::size_t n = std::min(piece, c.bytes.size() - at);
                d.feed(c.bytes.data() + at, n, now);
                d.decode(now, events);
            }
            d.decode(now + 10000, events);
            std::vector<KeyEvent> keys;
            for (const InputEvent& e : events) {
                keys.push_back(e.key);
            }
            EXPECT_EQ(typed(keys), c.typed) << "in pieces of " << piece;
        }
    }
}

struct Report {
    int col;
    int row;
    std::uint16_t buttons;
    std::uint16_t flags;
};

TEST(InputDecoder, MouseDragGivesEveryCellWithTheButtonsHeld) {
    const std::string bytes =
        "\x1b[<0;10;5M"      // left press at column 10, row 5
        "\x1b[<32;11;5M"     // drag
        "\x1b[<32;12;6M"
        "\x1b[<2;12;6M"      // right press while left is held
        "\x1b[<34;13;6M"     // drag with both
        "\x1b[<0;13;6m"      // left released
        "\x1b[<2;13;6m"      // right released
        "\x1b[<1;1;1M"       // middle at the top left corner
        "\x1b[<1;1;1m"
        "\x1b[<64;5;5M"      // wheel: no report
        "\x1b[<16;100;40M"   // Ctrl+left beyond the 80 x 25 screen: dropped
        "\x1b[<35;20;20M"    // motion with nothing held
        "\x1b[M\x20\x2a\x25" // X10: left press at column 10, row 5
        "\x1b[M\x23\x2b\x25";  // X10: release
    const std::vector<Report> expected = {
        {10, 5, 1, 0},  {11, 5, 1, 0},  {12, 6, 1, 0}, {12, 6, 3, 0}, {13, 6, 3, 0},
        {13, 6, 2, 0},  {13, 6, 0, 0},  {1, 1, 4, 0},  {1, 1, 0, 0},
        {20, 20, 0, 0}, {10, 5, 1, 0},  {11, 5, 0, 0},
    };
    InputDecoder d;
    std::vector<InputEvent> events;
    d.feed(bytes.data(), bytes.size(), 0);
    d.decode(0, events);
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        ASSERT_EQ(events[i].kind, InputEvent::Kind::MOUSE);
        const MouseReport& m = events[i].mouse;
        EXPECT_EQ(m.x, (expected[i].col - 1) * 8);
        EXPECT_EQ(m.y, (expected[i].row - 1) * 8);
        EXPECT_EQ(m.buttons, expected[i].buttons);
        EXPECT_EQ(m.flags, expected[i].flags);
    }
}

// On a terminal larger than the screen: what is pressed beyond it is not
// the program's; a drag that starts on it stays at the nearest cell, its
// release too, so that no button is left held.
TEST(InputDecoder, MouseBeyondTheScreen) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Report> expected;
    };
    const std::vector<Case> cases = {
        {"a click beyond", "\x1b[<0;30;40M\x1b[<0;30;40m", {}},
        {"a click right of the screen", "\x1b[<0;81;3M\x1b[<0;81;3m", {}},
        {"X10 click beyond", "\x1b[M\x20\x72\x42\x1b[M\x23\x72\x42", {}},
        {"pressed beyond, dragged onto the screen and let go there",
         "\x1b[<0;90;5M\x1b[<32;70;5M\x1b[<0;70;5m", {}},
        {"dragged off the screen and let go beyond", "\x1b[<0;79;24M\x1b[<32;85;30M\x1b[<0;85;30m",
         {{79, 24, 1, 0}, {80, 25, 1, 0}, {80, 25, 0, 0}}},
        {"a press beyond while another button is held on the screen",
         "\x1b[<0;10;5M\x1b[<2;100;5M\x1b[<2;100;5m\x1b[<0;10;5m", {{10, 5, 1, 0}, {10, 5, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputDecoder d;
        std::vector<InputEvent> events;
        d.feed(c.bytes.data(), c.bytes.size(), 0);
        d.decode(0, events);
        ASSERT_EQ(events.size(), c.expected.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            const MouseReport& m = events[i].mouse;
            EXPECT_EQ(m.x, (c.expected[i].col - 1) * 8) << "report " << i;
            EXPECT_EQ(m.y, (c.expected[i].row - 1) * 8) << "report " << i;
            EXPECT_EQ(m.buttons, c.expected[i].buttons) << "report " << i;
        }
    }
}

TEST(InputDecoder, LinuxConsoleShiftStateCompletesTheKey) {
    struct Case {
        KeyEvent in;
        std::uint8_t state;
        KeyEvent out;
    };
    const std::vector<Case> cases = {
        {{CH_NONE, SCAN_UP, 0}, 0x11, {CH_NONE, SCAN_UP, S}},                  // left Shift + Up
        {{CH_NONE, SCAN_UP, 0}, 0x21, {CH_NONE, SCAN_UP, KBD_RIGHT_SHIFT}},    // right Shift + Up
        {{'A', SCAN_A, S}, 0x21, {'A', SCAN_A, KBD_RIGHT_SHIFT}},
        {{CH_NONE, SCAN_LEFT, 0}, 0x4C, {CH_NONE, SCAN_LEFT, C | A}},              // Ctrl+Alt+Left
        {{CH_NONE, SCAN_F11, 0}, 0x11, {CH_NONE, SCAN_F1, S}},                  // the console's Shift+F1 is F11
        {{CH_NONE, SCAN_F12, 0}, 0x01, {CH_NONE, SCAN_F2, S}},
        {{CH_NONE, SCAN_F11, 0}, 0x00, {CH_NONE, SCAN_F11, 0}},
        {{CH_ENTER, SCAN_ENTER, 0}, 0x44, {CH_LINE_FEED, SCAN_ENTER, C}},                // Ctrl+Enter
        {{CH_TAB, SCAN_TAB, 0}, 0x11, {CH_NONE, SCAN_TAB, S}},                  // Shift+Tab
        {{'a', SCAN_A, 0}, 0x00, {'a', SCAN_A, 0}},
    };
    for (const Case& c : cases) {
        KeyEvent k = c.in;
        apply_console_shift(k, c.state);
        EXPECT_EQ(describe(k), describe(c.out)) << describe(c.in) << " with state " << int(c.state);
    }
}

}  // namespace
}  // namespace platform::terminal

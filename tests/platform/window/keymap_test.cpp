// SDL keys and text to BIOS keys: scan codes, characters and shift flags.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window/keymap.h"
#include "platform/cp437.h"
#include "platform/terminal/input_decoder.h"

namespace {

using namespace platform;
using namespace platform::window;

// Writes a key as text, so that a failed comparison shows readable values and a missing key
// differs from every present one. The character is decimal, scan code and flags are hex: a plain
// 'a' reads "ch 97 scan 1E flags 00".
std::string describe(const std::optional<KeyEvent>& key) {
    if (!key) {
        return "no key";
    }
    // The longest text for values built by key(), "ch 255 scan FF flags FFFF", has 25 characters,
    // well inside the buffer.
    char text[48];
    std::snprintf(text, sizeof text, "ch %u scan %02X flags %02X", key->ch, key->scan, key->flags);
    return text;
}

// Keeps the order of the events and puts each in brackets, so that a swapped, missing or
// additional event changes the text. An empty list becomes "nothing" rather than an empty string.
std::string describe(const std::vector<KeyEvent>& keys) {
    std::string out;
    for (const KeyEvent& k : keys) {
        out += "[" + describe(std::optional<KeyEvent>(k)) + "]";
    }
    return out.empty() ? "nothing" : out;
}

// Takes ints so that the tables can pass characters, constants and or-ed flags as they are. The
// casts are needed because braces refuse a narrowing conversion.
KeyEvent key(int ch, int scan, int flags = 0) {
    return KeyEvent{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(scan), static_cast<std::uint16_t>(flags)};
}

// Checks bios_key on its own, one scan code and modifier state at a time, with no layout or text
// involved. Some rules show only across rows: Shift and Caps Lock cancel each other, Alt wins over
// Ctrl (O with both gives character 0), and Ctrl wins over Shift (Y with both gives CH_CTRL_Y).
// The two Shift keys have flags of their own, while left and right Ctrl share one, as do left and
// right Alt. Caps Lock and Num Lock change the character but add no flag.
TEST(BiosKey, TableOfKeysAndModifiers) {
    struct Case {
        SDL_Scancode code;
        std::uint16_t mod;
        // Empty when the combination must produce no key at all, which is different from a key
        // with character 0.
        std::optional<KeyEvent> want;
    };
    const std::optional<KeyEvent> none;
    // On the keypad Shift reverses Num Lock in both directions: KP_8 with Num Lock and Shift is
    // the cursor key, KP_1 with Shift alone is the digit. Digit and cursor key have the same scan
    // code, so only the character tells them apart. KP_5 has no cursor meaning and gives nothing
    // without Num Lock. The keypad's slash and Enter report the scan codes of the main keys, but
    // star, minus and plus have their own.
    const Case cases[] = {
        // Letters: case from Shift and Caps Lock, 1-26 with Ctrl, 0 with Alt.
        {SDL_SCANCODE_A, KMOD_NONE, key('a', SCAN_A)},
        {SDL_SCANCODE_A, KMOD_LSHIFT, key('A', SCAN_A, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_A, KMOD_RSHIFT, key('A', SCAN_A, KBD_RIGHT_SHIFT)},
        {SDL_SCANCODE_A, KMOD_CAPS, key('A', SCAN_A)},
        {SDL_SCANCODE_A, KMOD_CAPS | KMOD_LSHIFT, key('a', SCAN_A, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_Y, KMOD_NONE, key('y', SCAN_Y)},
        {SDL_SCANCODE_Y, KMOD_LCTRL, key(CH_CTRL_Y, SCAN_Y, KBD_CTRL)},
        {SDL_SCANCODE_Y, KMOD_RCTRL | KMOD_LSHIFT, key(CH_CTRL_Y, SCAN_Y, KBD_CTRL | KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_D, KMOD_LCTRL, key(CH_CTRL_D, SCAN_D, KBD_CTRL)},
        {SDL_SCANCODE_P, KMOD_RCTRL, key(CH_CTRL_P, SCAN_P, KBD_CTRL)},
        {SDL_SCANCODE_N, KMOD_LALT, key(CH_NONE, SCAN_N, KBD_ALT)},
        {SDL_SCANCODE_C, KMOD_RALT, key(CH_NONE, SCAN_C, KBD_ALT)},
        {SDL_SCANCODE_O, KMOD_LALT | KMOD_LCTRL, key(CH_NONE, SCAN_O, KBD_ALT | KBD_CTRL)},
        // Digits and punctuation, with the few Ctrl combinations the BIOS knows.
        {SDL_SCANCODE_1, KMOD_NONE, key('1', SCAN_1)},
        {SDL_SCANCODE_1, KMOD_LSHIFT, key('!', SCAN_1, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_1, KMOD_LCTRL, none},
        {SDL_SCANCODE_2, KMOD_LCTRL, key(CH_NONE, SCAN_2, KBD_CTRL)},
        {SDL_SCANCODE_6, KMOD_LCTRL, key(CH_CTRL_6, SCAN_6, KBD_CTRL)},
        {SDL_SCANCODE_0, KMOD_RSHIFT, key(')', SCAN_0, KBD_RIGHT_SHIFT)},
        {SDL_SCANCODE_MINUS, KMOD_LCTRL, key(CH_CTRL_MINUS, SCAN_MINUS, KBD_CTRL)},
        {SDL_SCANCODE_EQUALS, KMOD_LSHIFT, key('+', SCAN_EQUALS, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, key(CH_ESCAPE, SCAN_LEFT_BRACKET, KBD_CTRL)},
        {SDL_SCANCODE_RIGHTBRACKET, KMOD_LSHIFT, key('}', SCAN_RIGHT_BRACKET, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, key(CH_CTRL_BACKSLASH, SCAN_BACKSLASH, KBD_CTRL)},
        {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, key(':', SCAN_SEMICOLON, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_APOSTROPHE, KMOD_NONE, key('\'', SCAN_QUOTE)},
        {SDL_SCANCODE_GRAVE, KMOD_LSHIFT, key('~', SCAN_GRAVE, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_COMMA, KMOD_NONE, key(',', SCAN_COMMA)},
        {SDL_SCANCODE_PERIOD, KMOD_LSHIFT, key('>', SCAN_PERIOD, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_SLASH, KMOD_LSHIFT, key('?', SCAN_SLASH, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_SLASH, KMOD_LCTRL, none},
        {SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, key('\\', SCAN_NON_US_BACKSLASH)},
        // Control keys.
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, key(CH_ESCAPE, SCAN_ESCAPE)},
        {SDL_SCANCODE_ESCAPE, KMOD_LALT, key(CH_NONE, SCAN_ESCAPE, KBD_ALT)},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, key(CH_BACKSPACE, SCAN_BACKSPACE)},
        {SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, key(CH_CTRL_BACKSPACE, SCAN_BACKSPACE, KBD_CTRL)},
        {SDL_SCANCODE_TAB, KMOD_NONE, key(CH_TAB, SCAN_TAB)},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, key(CH_NONE, SCAN_TAB, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_RETURN, KMOD_NONE, key(CH_ENTER, SCAN_ENTER)},
        {SDL_SCANCODE_RETURN, KMOD_RCTRL, key(CH_LINE_FEED, SCAN_ENTER, KBD_CTRL)},
        {SDL_SCANCODE_RETURN, KMOD_LALT, key(CH_NONE, SCAN_ENTER, KBD_ALT)},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, key(CH_ENTER, SCAN_ENTER)},
        {SDL_SCANCODE_SPACE, KMOD_NONE, key(' ', SCAN_SPACE)},
        {SDL_SCANCODE_SPACE, KMOD_LCTRL, key(' ', SCAN_SPACE, KBD_CTRL)},
        // Extended keys give 0 with the make code, whatever the modifiers.
        {SDL_SCANCODE_F1, KMOD_NONE, key(CH_NONE, SCAN_F1)},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, key(CH_NONE, SCAN_F1, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_F2, KMOD_LALT, key(CH_NONE, SCAN_F2, KBD_ALT)},
        {SDL_SCANCODE_F5, KMOD_LCTRL, key(CH_NONE, SCAN_F5, KBD_CTRL)},
        {SDL_SCANCODE_F12, KMOD_NONE, key(CH_NONE, SCAN_F12)},
        {SDL_SCANCODE_UP, KMOD_NONE, key(CH_NONE, SCAN_UP)},
        {SDL_SCANCODE_DOWN, KMOD_LSHIFT, key(CH_NONE, SCAN_DOWN, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_LEFT, KMOD_LCTRL, key(CH_NONE, SCAN_LEFT, KBD_CTRL)},
        {SDL_SCANCODE_RIGHT, KMOD_NONE, key(CH_NONE, SCAN_RIGHT)},
        {SDL_SCANCODE_HOME, KMOD_NONE, key(CH_NONE, SCAN_HOME)},
        {SDL_SCANCODE_END, KMOD_NONE, key(CH_NONE, SCAN_END)},
        {SDL_SCANCODE_PAGEUP, KMOD_NONE, key(CH_NONE, SCAN_PGUP)},
        {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, key(CH_NONE, SCAN_PGDN)},
        {SDL_SCANCODE_INSERT, KMOD_NONE, key(CH_NONE, SCAN_INSERT)},
        {SDL_SCANCODE_DELETE, KMOD_NONE, key(CH_NONE, SCAN_DEL)},
        // The keypad: digits with Num Lock, cursor keys without (or with Shift).
        {SDL_SCANCODE_KP_8, KMOD_NUM, key('8', SCAN_UP)},
        {SDL_SCANCODE_KP_8, KMOD_NONE, key(CH_NONE, SCAN_UP)},
        {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, key(CH_NONE, SCAN_UP, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_KP_1, KMOD_LSHIFT, key('1', SCAN_END, KBD_LEFT_SHIFT)},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, key(CH_NONE, SCAN_DEL)},
        {SDL_SCANCODE_KP_5, KMOD_NUM, key('5', SCAN_CENTER)},
        {SDL_SCANCODE_KP_5, KMOD_NONE, none},
        {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, key('/', SCAN_SLASH)},
        {SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, key('*', SCAN_PAD_STAR)},
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, key('-', SCAN_PAD_MINUS)},
        {SDL_SCANCODE_KP_PLUS, KMOD_NUM, key('+', SCAN_PAD_PLUS)},
        // Keys that enter nothing into the buffer.
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, none},
        {SDL_SCANCODE_RCTRL, KMOD_RCTRL, none},
        {SDL_SCANCODE_LALT, KMOD_LALT, none},
        {SDL_SCANCODE_CAPSLOCK, KMOD_NONE, none},
        {SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, none},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, none},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, none},
        {SDL_SCANCODE_LGUI, KMOD_LGUI, none},
        {SDL_SCANCODE_F11, KMOD_NONE, none},
        {SDL_SCANCODE_UNKNOWN, KMOD_NONE, none},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run lists every wrong row by key name
    // and modifier bits.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(bios_key(c.code, c.mod)), describe(c.want))
            << SDL_GetScancodeName(c.code) << " mod " << std::hex << c.mod;
    }
}

// The set-1 codes run along the rows of the keyboard, which gives the
// table an independent check for every letter, digit and function key.
TEST(BiosKey, MakeCodesFollowTheKeyboardRows) {
    // A key's expected scan code is first_scan plus its place in `keys`: 'e' is at place 2 of the
    // top row, so 0x10 + 2 = 0x12.
    struct Row {
        const char* keys;
        int first_scan;
    };
    // Each row needs its own start because the codes between the letter rows belong to other keys:
    // the top row ends at 0x19 with 'p', the next begins at 0x1E.
    for (const Row& row : {Row{"qwertyuiop", 0x10}, Row{"asdfghjkl", 0x1E}, Row{"zxcvbnm", 0x2C}}) {
        for (int i = 0; row.keys[i] != '\0'; ++i) {
            // SDL names letter keys in capitals but ignores case in this lookup, so the lower-case
            // letter finds its key and can serve below as the expected character too.
            const SDL_Scancode code = SDL_GetScancodeFromName(std::string(1, row.keys[i]).c_str());
            const auto k = bios_key(code, KMOD_NONE);
            // Must be an ASSERT: the lines below dereference `k`, which is not allowed when it is
            // empty.
            ASSERT_TRUE(k) << row.keys[i];
            EXPECT_EQ(k->scan, row.first_scan + i) << row.keys[i];
            EXPECT_EQ(k->ch, row.keys[i]);
        }
    }
    // SDL numbers the digit keys 1 to 9 and then 0, the order they have on the keyboard, so i = 9
    // is the 0 key with SCAN_1 + 9. F1 to F10 run on in the same way; F11 and F12 are left to the
    // table above.
    for (int i = 0; i < 10; ++i) {
        const auto digit = bios_key(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), KMOD_NONE);
        EXPECT_EQ(digit->scan, SCAN_1 + i);
        const auto f = bios_key(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), KMOD_NONE);
        // Compares the whole key, so a function key with a character or a stray flag fails as
        // well.
        EXPECT_EQ(describe(f), describe(key(CH_NONE, SCAN_F1 + i))) << "F" << i + 1;
    }
}

// The same character typed in the window and in a terminal gives the same
// code: every character of the code page's upper half and every accepted
// alternative, as SDL text and as UTF-8 bytes from a terminal.
TEST(Cp437, TypedTheSameInTheWindowAndTheTerminal) {
    // Each character with the code it must give; 0 stands for a character that neither side may
    // accept.
    std::vector<std::pair<char32_t, std::uint8_t>> typed;
    // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would
    // never end.
    for (int code = 0x80; code <= 0xFF; ++code) {
        typed.emplace_back(CP437_TO_UNICODE[static_cast<std::size_t>(code)], static_cast<std::uint8_t>(code));
    }
    // These are further Unicode characters that lead to a code the table already gives to another
    // character.
    for (const Cp437Alternative& alternative : CP437_ALTERNATIVES) {
        typed.emplace_back(alternative.unicode, alternative.code);
    }
    typed.emplace_back(U'\u20AC', 0);  // the euro sign: no code in either
    for (const auto& [unicode, code] : typed) {
        std::string utf8;
        append_utf8(utf8, unicode);
        // New decoders for each character, so that nothing held back from one can change the
        // result of the next.
        KeyDecoder window_keys;
        std::vector<KeyEvent> from_window;
        // No key_down comes first, so this is the path of text that arrives without a key, as from
        // an input method.
        window_keys.text_input(utf8, KMOD_NONE, from_window);
        platform::terminal::InputDecoder terminal_keys;
        std::vector<platform::terminal::InputEvent> from_terminal;
        // The terminal side works in two steps: feed takes in the bytes, decode appends the events
        // they make.
        terminal_keys.feed(utf8.data(), utf8.size(), 0);
        terminal_keys.decode(0, from_terminal);
        // As a plain integer the code point prints in hex in the failure messages.
        const auto hex = static_cast<std::uint32_t>(unicode);
        // Both sides must stay silent here; the checks below expect exactly one event and are
        // skipped.
        if (code == 0) {
            EXPECT_TRUE(from_window.empty()) << std::hex << hex;
            EXPECT_TRUE(from_terminal.empty()) << std::hex << hex;
            continue;
        }
        // The sizes are asserted first because the lines below index element 0.
        ASSERT_EQ(from_window.size(), 1u) << std::hex << hex;
        ASSERT_EQ(from_terminal.size(), 1u) << std::hex << hex;
        // Only the character is compared; scan codes and flags are outside what this test
        // promises.
        EXPECT_EQ(from_window[0].ch, code) << std::hex << hex;
        EXPECT_EQ(from_terminal[0].key.ch, code) << std::hex << hex;
    }
}

// The rule behind these cases: a malformed sequence gives no character, not even a replacement,
// and decoding resumes at the next byte that can start one.
TEST(Utf8, DecodesAndSkipsMalformedBytes) {
    // One character each of 1, 2, 3 and 4 bytes. E2 82 AC, for example, carries the bits 2, 02 and
    // 2C, which join to 0x2000 + 0x80 + 0x2C = U+20AC.
    EXPECT_EQ(decode_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<char32_t>{U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}));
    // A continuation byte with no lead byte before it is dropped alone.
    EXPECT_EQ(decode_utf8("\x80z"), std::vector<char32_t>{U'z'});
    // The text ends inside a sequence; the lone lead byte gives nothing and nothing past the end
    // is read as its partner.
    EXPECT_EQ(decode_utf8("x\xC3"), std::vector<char32_t>{U'x'});
    // The third byte is missing: the two begun bytes are lost, but the 'z' that breaks the
    // sequence must not be swallowed with them.
    EXPECT_EQ(decode_utf8("\xE2\x82z"), std::vector<char32_t>{U'z'});
    // Both sequences would decode to 0x20, a space, in more bytes than it needs, so they are
    // refused whole, including their continuation bytes.
    EXPECT_EQ(decode_utf8("\xC0\xA0\xE0\x80\xA0!"), std::vector<char32_t>{U'!'});  // overlong
    EXPECT_TRUE(decode_utf8("").empty());
}

// Sequences of SDL key and text events as a window delivers them.
TEST(KeyDecoder, PairsKeysWithTheirText) {
    // One event of any kind; fields a kind does not use keep their defaults. A key press uses
    // code, layout_key, mod and at_ms, a text uses text and mod, a flush only at_ms.
    struct Step {
        enum { DOWN, TEXT, FLUSH } kind;
        SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
        SDL_Keycode layout_key = 0;
        std::uint16_t mod = KMOD_NONE;
        const char* text = "";
        std::uint32_t at_ms = 0;
    };
    // `code` is the key's place on a US keyboard and `layout_key` what the user's layout prints
    // there; the German cases give SDL_SCANCODE_Y with SDLK_z.
    auto down = [](SDL_Scancode code, SDL_Keycode layout_key, std::uint16_t mod = KMOD_NONE, std::uint32_t at = 0) {
        return Step{Step::DOWN, code, layout_key, mod, "", at};
    };
    // Carries no time, as text_input takes none; only presses and flushes move the clock.
    auto text = [](const char* t, std::uint16_t mod = KMOD_NONE) { return Step{Step::TEXT, {}, 0, mod, t, 0}; };
    // Tells the decoder the present time, which lets it release a key whose text has not come.
    auto flush = [](std::uint32_t at) { return Step{Step::FLUSH, {}, 0, KMOD_NONE, "", at}; };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Everything the decoder gave out over all steps, in order.
        std::vector<KeyEvent> want;
    };
    // A press that may type is held until its text arrives, the next key comes, or the wait ends.
    // The wait is inclusive: a key pressed at 100 is still held at 100 + TEXT_WAIT_MS - 1 and sent
    // at 100 + TEXT_WAIT_MS. Text decides the character, and for ASCII also the scan code: "@"
    // from the Q key is reported with SCAN_2. Right Alt counts as AltGr only if the text differs
    // from the key's own letter, so "@" on Q is typed but "a" on A is Alt+A.
    const Case cases[] = {
        {"plain letter", {down(SDL_SCANCODE_A, SDLK_a), text("a")}, {key('a', SCAN_A)}},
        {"shifted letter", {down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A", KMOD_LSHIFT)},
         {key('A', SCAN_A, KBD_LEFT_SHIFT)}},
        // Other layouts: a typed ASCII character is the US key that types it.
        {"German: the key labelled Z (US Y) types z",
         {down(SDL_SCANCODE_Y, SDLK_z), text("z")}, {key('z', SCAN_Z)}},
        {"German: the key labelled Y answers Y",
         {down(SDL_SCANCODE_Z, SDLK_y, KMOD_LSHIFT), text("Y", KMOD_LSHIFT)}, {key('Y', SCAN_Y, KBD_LEFT_SHIFT)}},
        {"other layout: a letter of code page 437",
         {down(SDL_SCANCODE_SEMICOLON, 0xF6), text("\xC3\xB6")}, {key(0x94, SCAN_SEMICOLON)}},
        {"a character the code page lacks types nothing",
         {down(SDL_SCANCODE_E, SDLK_e, KMOD_RALT), text("\xE2\x82\xAC", KMOD_RALT), down(SDL_SCANCODE_X, SDLK_x),
          text("x")},
         {key('x', SCAN_X)}},
        {"AltGr types its character",
         {down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), text("@", KMOD_RALT)}, {key('@', SCAN_2, KBD_ALT)}},
        {"right Alt without AltGr is Alt",
         {down(SDL_SCANCODE_A, SDLK_a, KMOD_RALT), text("a", KMOD_RALT)}, {key(CH_NONE, SCAN_A, KBD_ALT)}},
        {"left Alt drops the text",
         {down(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), text("a", KMOD_LALT)}, {key(CH_NONE, SCAN_A, KBD_ALT)}},
        {"Ctrl+letter needs no text", {down(SDL_SCANCODE_Y, SDLK_y, KMOD_LCTRL)}, {key(CH_CTRL_Y, SCAN_Y, KBD_CTRL)}},
        // With Ctrl or Alt a key is the letter its layout prints on it.
        {"German Ctrl+Z (US Y)", {down(SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL), text("z", KMOD_LCTRL)},
         {key(CH_CTRL_Z, SCAN_Z, KBD_CTRL)}},
        {"French Ctrl+Z (US W)", {down(SDL_SCANCODE_W, SDLK_z, KMOD_RCTRL)}, {key(CH_CTRL_Z, SCAN_Z, KBD_CTRL)}},
        {"French Ctrl+M (US ;), a key the PC gives nothing with Ctrl",
         {down(SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_LCTRL)}, {key(CH_CTRL_M, SCAN_M, KBD_CTRL)}},
        {"French Alt+Q (US A)", {down(SDL_SCANCODE_A, SDLK_q, KMOD_LALT), text("q", KMOD_LALT)},
         {key(CH_NONE, SCAN_Q, KBD_ALT)}},
        {"Ctrl+Shift keeps Shift", {down(SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT)},
         {key(CH_CTRL_Z, SCAN_Z, KBD_CTRL | KBD_LEFT_SHIFT)}},
        {"a layout without Latin letters keeps the key's place",
         {down(SDL_SCANCODE_Z, 0x44F, KMOD_LCTRL)}, {key(CH_CTRL_Z, SCAN_Z, KBD_CTRL)}},
        // A dead key types nothing itself; the composed character comes as text.
        {"German dead acute, then e",
         {down(SDL_SCANCODE_EQUALS, SDLK_SCANCODE_MASK, KMOD_NONE, 0), down(SDL_SCANCODE_E, SDLK_e, KMOD_NONE, 60),
          text("\xC3\xA9")},
         {key(0x82, SCAN_E)}},
        {"French dead circumflex, no text in time",
         {down(SDL_SCANCODE_LEFTBRACKET, SDLK_SCANCODE_MASK, KMOD_NONE, 100), flush(100 + KeyDecoder::TEXT_WAIT_MS),
          text("\xC3\xAA")},
         {key(0x88, SCAN_NONE)}},
        {"extended key at once", {down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)}, {key(CH_NONE, SCAN_F1, KBD_LEFT_SHIFT)}},
        {"Enter at once", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {key(CH_ENTER, SCAN_ENTER)}},
        {"a shift key between key and text",
         {down(SDL_SCANCODE_A, SDLK_a), down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), text("a")},
         {key('a', SCAN_A)}},
        {"no text: held until the wait is over",
         {down(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 100), flush(100 + KeyDecoder::TEXT_WAIT_MS - 1)}, {}},
        {"no text: sent with the US character after the wait",
         {down(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 100), flush(100 + KeyDecoder::TEXT_WAIT_MS)}, {key('a', SCAN_A)}},
        {"next key before the text comes keeps the order",
         {down(SDL_SCANCODE_A, SDLK_a), down(SDL_SCANCODE_F1, SDLK_F1)}, {key('a', SCAN_A), key(CH_NONE, SCAN_F1)}},
        {"typed fast", {down(SDL_SCANCODE_L, SDLK_l), text("l"), down(SDL_SCANCODE_E, SDLK_e), text("e"),
                        down(SDL_SCANCODE_PERIOD, SDLK_PERIOD), text(".")},
         {key('l', SCAN_L), key('e', SCAN_E), key('.', SCAN_PERIOD)}},
        {"text of an input method: the US key of an ASCII character",
         {text("x"), text("\xC3\xA9")}, {key('x', SCAN_X), key(0x82, SCAN_NONE)}},
        {"graphic characters of control codes are not typed", {text("\xE2\x98\xBA")}, {}},
        {"text of its own after keys that type nothing",
         {down(SDL_SCANCODE_DELETE, SDLK_DELETE), text("\xC3\xA9"), down(SDL_SCANCODE_RIGHT, SDLK_RIGHT),
          down(SDL_SCANCODE_F2, SDLK_F2), text("x")},
         {key(CH_NONE, SCAN_DEL), key(0x82, SCAN_NONE), key(CH_NONE, SCAN_RIGHT), key(CH_NONE, SCAN_F2), key('x', SCAN_X)}},
        {"Alt drops one text only",
         {down(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), text("a", KMOD_LALT), text("b")},
         {key(CH_NONE, SCAN_A, KBD_ALT), key('b', SCAN_B)}},
    };
    for (const Case& c : cases) {
        // Each case starts with a decoder that holds nothing, since held keys and dropped texts
        // carry over between calls.
        KeyDecoder decoder;
        // Filled across all steps with no final flush, so a key still waiting at the end is
        // absent; the case that holds a key until the wait is over relies on this.
        std::vector<KeyEvent> out;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::DOWN:
                // May append more than one event: F1 pressed while A waits for its text gives A
                // first, then F1.
                decoder.key_down(s.code, s.layout_key, s.mod, s.at_ms, out);
                break;
            case Step::TEXT:
                // May append nothing: after Alt+A the text "a" is dropped, and the "b" that
                // follows is typed again.
                decoder.text_input(s.text, s.mod, out);
                break;
            case Step::FLUSH:
                decoder.flush(s.at_ms, out);
                break;
            }
        }
        // Compared as one string, so order and number of events count too; a case that wants no
        // events compares "nothing" with "nothing".
        EXPECT_EQ(describe(out), describe(c.want)) << c.what;
    }
}

}  // namespace

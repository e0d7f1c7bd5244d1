// The code page 437 table, its way back and UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

using namespace platform;

// Comparing each code with the smaller ones covers every pair once. Two codes with the same
// character would leave the way back without a single answer.
TEST(Cp437, EveryCodeShowsAPrintableCharacterOfItsOwn) {
    for (std::size_t code = 1; code < 256; ++code) {
        const char32_t c = CP437_TO_UNICODE[code];
        // The range ends before 0xA0 because the no-break space there is the character of code
        // 0xFF.
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "code " << code << " is a control character";
        for (std::size_t other = 1; other < code; ++other) {
            EXPECT_NE(CP437_TO_UNICODE[other], c) << "codes " << other << " and " << code;
        }
    }
    // Code 0 shares the space with 0x20, which is why the loops above start at 1.
    EXPECT_EQ(CP437_TO_UNICODE[0], U' ');
}

TEST(Cp437, TheWayBackIsBuiltFromTheTable) {
    for (int code = 0x20; code <= 0xFF; ++code) {
        // A result of 0 means that the character has no code to type.
        const std::uint8_t want = code == 0x7F ? 0 : static_cast<std::uint8_t>(code);  // the house is not typed
        EXPECT_EQ(cp437_from_unicode(CP437_TO_UNICODE[static_cast<std::size_t>(code)]), want) << code;
    }
    for (int code = 1; code < 0x20; ++code) {  // pictures of control keys
        EXPECT_EQ(cp437_from_unicode(CP437_TO_UNICODE[static_cast<std::size_t>(code)]), 0) << code;
    }
}

TEST(Cp437, FromUnicode) {
    struct Case {
        char32_t unicode;
        int code;
    };
    // Several characters may lead to one code: ß and β both give 0xE1, the micro sign and the
    // Greek mu 0xE6. Those that give 0 include control codes, pictures of codes below 0x20 and
    // values beyond Unicode.
    const Case cases[] = {
        {U'A', 0x41},      {U' ', 0x20},      {U'~', 0x7E},      {U'\u00C7', 0x80},  // Ç
        {U'\u00E9', 0x82}, {U'\u00F6', 0x94}, {U'\u00FC', 0x81}, {U'\u00DF', 0xE1},  // é ö ü ß
        {U'\u03B2', 0xE1}, {U'\u00B5', 0xE6}, {U'\u03BC', 0xE6}, {U'\u2591', 0xB0},  // β µ μ ░
        {U'\u25A0', 0xFE}, {U'\u00A0', 0xFF}, {U'\u00B0', 0xF8}, {U'\u00D1', 0xA5},  // ■ nbsp ° Ñ
        {U'\u2211', 0xE4}, {U'\u2208', 0xEE}, {U'\u03D5', 0xED}, {U'\u2205', 0xED},  // ∑ ∈ ϕ ∅
        {U'\u2126', 0xEA},                                                           // Ω (ohm)
        {U'\u20AC', 0},    {U'\u263A', 0},    {U'\u2302', 0},    {0x7F, 0},          // € ☺ ⌂ DEL
        {0x0D, 0},         {0, 0},            {U'\U0001F600', 0}, {0x110000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_from_unicode(c.unicode), c.code) << std::hex << static_cast<std::uint32_t>(c.unicode);
    }
}

TEST(Utf8, RoundTripsAndStepsOverMalformedBytes) {
    // Covers one to four bytes. U+FFFD is here as an ordinary character, which must not be taken
    // for a sign of malformed input.
    for (const char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
        std::string bytes;
        append_utf8(bytes, c);
        const Utf8Step step = utf8_step(bytes);
        EXPECT_EQ(step.kind, Utf8Step::CHARACTER);
        EXPECT_EQ(step.length, bytes.size());
        EXPECT_EQ(step.c, c);
        // Cuts off the last byte, but adds it back for a one-byte character, which would otherwise
        // leave nothing: 'a' keeps 1 byte, the euro sign 2 of its 3.
        const Utf8Step cut = utf8_step(std::string_view(bytes).substr(0, bytes.size() - 1 + (bytes.size() == 1)));
        EXPECT_EQ(cut.kind, bytes.size() == 1 ? Utf8Step::CHARACTER : Utf8Step::INCOMPLETE);
    }
    struct Case {
        const char* bytes;
        Utf8Step::Kind kind;
        std::size_t length;
    };
    // For malformed bytes the length is how many to step over, so after E2 82 the 'z' is read next
    // as a character. For an incomplete one it is the length of the whole character: 3, though
    // only 2 bytes are there.
    const Case cases[] = {
        {"\x80", Utf8Step::MALFORMED, 1},          // a stray continuation byte
        {"\xC0\xA0", Utf8Step::MALFORMED, 1},      // overlong lead
        {"\xE0\x80\xA0", Utf8Step::MALFORMED, 3},  // overlong three bytes
        {"\xF4\x90\x80\x80", Utf8Step::MALFORMED, 4},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", Utf8Step::MALFORMED, 1},
        {"\xE2\x82z", Utf8Step::MALFORMED, 2},     // broken by a byte that starts afresh
        {"\xE2\x82", Utf8Step::INCOMPLETE, 3},
    };
    for (const Case& c : cases) {
        const Utf8Step step = utf8_step(c.bytes);
        EXPECT_EQ(step.kind, c.kind) << c.bytes;
        EXPECT_EQ(step.length, c.length) << c.bytes;
    }
}

}  // namespace

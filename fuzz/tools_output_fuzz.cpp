// The level tools' outputs on any level bytes: the listing, the checks and
// the comparison, as lines and as JSON.  Input: the first 1536 bytes are
// level 1 of one file, the next 1536 level 1 of the other (and level 2 of
// the first), the byte after them the comparison's cell limit; missing
// bytes are 0.  The lines hold no control byte but the line end and are
// UTF-8; the JSON is one well-formed value of UTF-8 text.

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tools/outputs.h"

namespace {

// A UTF-8 character at text[at]: its length, 0 when it is none.
std::size_t utf8_length(const std::string& text, std::size_t at) {
    // The cast matters where char is signed: a byte above 0x7F would be negative and match none of
    // the shifted patterns below.
    const auto b = static_cast<unsigned char>(text[at]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2; 0xE2 >> 4 is 14, so 3; 0xF0
    // >> 3 is 30, so 4. A continuation byte such as 0x80 fits no pattern and gives 0.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A character cut short by the end of the text counts as none, which also keeps the loop below
    // inside the text.
    if (n == 0 || at + n > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

// Steps by whole characters, so the control test sees lead bytes only; the bytes after them are
// 0x80 or above. An empty text passes.
void check_lines(const std::string& text, const char* what) {
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        FUZZ_CHECK((b >= 0x20 && b != 0x7F) || b == '\n', std::string(what) + ": a control byte at " + std::to_string(at));
        const std::size_t n = utf8_length(text, at);
        FUZZ_CHECK(n > 0, std::string(what) + ": not UTF-8 at " + std::to_string(at));
        at += n;
    }
}

// A recursive-descent reader of the JSON grammar; false at the first fault.
struct Json {
    // A reference, not a copy: the text must outlive the reader.
    const std::string& text;
    // The next unread byte, shared by all the methods. After a failure it stays near the fault,
    // and check_json reports it.
    std::size_t at = 0;

    void blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
    }
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (text.compare(at, n, word) != 0) return false;
        // Moves only on a match, so a failed try consumes nothing; sequence() relies on this when
        // it looks for the closing bracket before an item.
        at += n;
        return true;
    }
    bool string() {
        if (!literal("\"")) return false;
        while (at < text.size() && text[at] != '"') {
            const auto b = static_cast<unsigned char>(text[at]);
            if (b < 0x20 || b == 0x7F) return false;
            if (b == '\\') {
                if (++at >= text.size()) return false;
                if (text[at] == 'u') {
                    // With at on the u, the digits are at + 1 to at + 4, so the last of them must
                    // still be inside the text.
                    if (at + 4 >= text.size()) return false;
                    for (int i = 1; i <= 4; ++i) {
                        if (std::strchr("0123456789abcdefABCDEF", text[at + static_cast<std::size_t>(i)]) == nullptr) return false;
                    }
                    at += 5;
                } else if (std::strchr("\"\\/bfnrt", text[at]) != nullptr) {
                    ++at;
                } else {
                    return false;
                }
                // The escape has been consumed whole, so the plain character step below must not
                // run for it.
                continue;
            }
            const std::size_t n = utf8_length(text, at);
            if (n == 0) return false;
            at += n;
        }
        // Fails when the loop ended at the end of the text instead of at a quote.
        return literal("\"");
    }
    bool number() {
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-') ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // Whole numbers only: 1.5 stops at the point, and the caller then fails on the rest.
        return at > start;
    }
    template <typename Item>
    bool sequence(char open, char close, Item item) {
        if (!literal(std::string(1, open).c_str())) return false;
        blanks();
        // Takes an empty list or object. After a comma the loop demands another item, so "[1,]"
        // fails.
        if (literal(std::string(1, close).c_str())) return true;
        do {
            blanks();
            if (!item()) return false;
            blanks();
        } while (literal(","));
        return literal(std::string(1, close).c_str());
    }
    bool value(int depth) {
        // The outermost value has depth 0; the limit bounds the recursion.
        if (depth > 16 || at >= text.size()) return false;
        switch (text[at]) {
        case '{':
            return sequence('{', '}', [&] {
                if (!string()) return false;
                blanks();
                if (!literal(":")) return false;
                blanks();
                return value(depth + 1);
            });
        case '[': return sequence('[', ']', [&] { return value(depth + 1); });
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }
};

// value() stops after one value, so the position must reach the end once trailing blanks are
// passed: "{} {}" fails at byte 3.
void check_json(const std::string& text, const char* what) {
    Json json{text};
    const bool ok = json.value(0);
    json.blanks();
    FUZZ_CHECK(ok && json.at == text.size(), std::string(what) + ": not one JSON value, near byte " + std::to_string(json.at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tools::Levels first(LEVEL_COUNT, LevelRecord{});
    tools::Levels second(LEVEL_COUNT, LevelRecord{});
    std::vector<std::uint8_t> bytes(data, data + size);
    // Cuts longer input and pads shorter, so the copies and the last byte's read below stay in
    // range.
    bytes.resize(2 * sizeof(LevelRecord) + 1, 0);
    std::memcpy(&first[0], bytes.data(), sizeof(LevelRecord));
    std::memcpy(&second[0], bytes.data() + sizeof(LevelRecord), sizeof(LevelRecord));
    first[1] = second[0];
    // From 0 to 1530 in steps of 6.
    const int max_cells = bytes[2 * sizeof(LevelRecord)] * 6;

    const std::vector<int> chosen = {1, 2, 3};
    int found = 0;
    for (const bool json : {false, true}) {
        const std::string list = tools::list_output(first, json);
        const std::string check = tools::check_output(first, chosen, json, found);
        const std::string diff = tools::diff_output(first, second, max_cells, json, found);
        if (json) {
            check_json(list, "--list --json");
            check_json(check, "--check --json");
            check_json(diff, "--diff --json");
        } else {
            check_lines(list, "--list");
            check_lines(check, "--check");
            check_lines(diff, "--diff");
        }
    }
    return 0;
}

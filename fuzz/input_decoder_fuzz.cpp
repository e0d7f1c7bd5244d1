// The terminal's input decoder on any byte stream.  Every event is one a
// PC keyboard or the mouse driver could give; once the input has been
// quiet long enough nothing is held back; and bytes that arrive in pieces
// a millisecond apart decode exactly as when they arrive at once, so a
// sequence split across reads never turns into Escape or anything else
// (but for an ESC read by itself, which the terminal sent alone).
//
// Input: a seed for where the stream is cut, then the stream.

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/terminal/input_decoder.h"

namespace {

using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;

std::string describe(const InputEvent& e) {
    if (e.kind == InputEvent::Kind::KEY) {
        return "key " + std::to_string(e.key.ch) + "/" + std::to_string(e.key.scan) + "/" +
               std::to_string(e.key.flags);
    }
    return "mouse " + std::to_string(e.mouse.x) + "," + std::to_string(e.mouse.y) + " buttons " +
           std::to_string(e.mouse.buttons) + " flags " + std::to_string(e.mouse.flags);
}

std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        out += describe(e) + "; ";
    }
    return out;
}

void check_event(const InputEvent& e) {
    if (e.kind == InputEvent::Kind::KEY) {
        FUZZ_CHECK(e.key.ch != 0 || e.key.scan != 0, "a key with neither character nor scan code");
        FUZZ_CHECK(e.key.scan < 0x80, "a scan code that is no make code: " + describe(e));
        FUZZ_CHECK((e.key.flags & ~0x0Fu) == 0, "shift flags beyond Shift, Ctrl and Alt: " + describe(e));
    } else {
        FUZZ_CHECK(e.mouse.x % 8 == 0 && e.mouse.x <= 79 * 8, "mouse column off the screen: " + describe(e));
        FUZZ_CHECK(e.mouse.y % 8 == 0 && e.mouse.y <= 24 * 8, "mouse row off the screen: " + describe(e));
        FUZZ_CHECK(e.mouse.buttons <= 7, "mouse buttons beyond the three: " + describe(e));
        FUZZ_CHECK((e.mouse.flags & ~0x0Fu) == 0, "mouse shift flags beyond Shift, Ctrl and Alt");
    }
}

// Decodes until the stream has settled; nothing may be held afterwards.
void settle(InputDecoder& d, std::int64_t last_ms, std::vector<InputEvent>& out) {
    d.decode(last_ms + 10000, out);
    FUZZ_CHECK(!d.holding(), "bytes held back after the input settled");
    FUZZ_CHECK(d.deadline() == -1, "a deadline with nothing held");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::uint32_t seed = data[0] * 2654435761u + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    InputDecoder whole;
    std::vector<InputEvent> at_once;
    whole.feed(stream, length, 0);
    whole.decode(0, at_once);
    settle(whole, 0, at_once);

    InputDecoder pieces;
    std::vector<InputEvent> in_pieces;
    std::int64_t now = 0;
    for (std::size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        std::size_t piece = std::min<std::size_t>(1 + (seed >> 16) % 7, length - at);
        // An ESC read by itself is one the terminal sent alone, a key of its
        // own unless the next read continues a sequence (its own tests hold
        // that rule): here no piece is a lone ESC, so the pieces mean what
        // the whole stream means.
        if (piece == 1 && stream[at] == '\x1b' && at + 1 < length) {
            piece = 2;
        }
        pieces.feed(stream + at, piece, now);
        FUZZ_CHECK(!pieces.holding() || pieces.deadline() >= now, "a deadline in the past");
        pieces.decode(now, in_pieces);
        at += piece;
        ++now;
    }
    settle(pieces, now, in_pieces);

    for (const auto* events : {&at_once, &in_pieces}) {
        for (const InputEvent& e : *events) {
            check_event(e);
        }
    }
    FUZZ_CHECK(describe(in_pieces) == describe(at_once),
               "pieces decode as " + describe(in_pieces) + " but at once as " + describe(at_once));
    return 0;
}

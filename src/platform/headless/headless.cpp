#include "platform/headless/headless.h"

#include <algorithm>
#include <cstring>

namespace platform::headless {
namespace {

// Polls with nothing left to deliver before the run is taken as stuck
// waiting for input that will never come.
constexpr int IDLE_POLL_LIMIT = 2000;

}  // namespace

HeadlessBackend::HeadlessBackend() { reset_state(); }

HeadlessBackend::~HeadlessBackend() {
    if (installed_backend() == this) {
        install_backend(nullptr);
    }
}

HeadlessBackend& HeadlessBackend::key(std::uint8_t ch, std::uint8_t scan, std::uint16_t flags) {
    Step s;
    s.keys.push_back(KeyEvent{ch, scan, flags});
    script_.push_back(std::move(s));
    return *this;
}

HeadlessBackend& HeadlessBackend::keys_together(const std::vector<KeyEvent>& keys) {
    Step s;
    s.keys = keys;
    script_.push_back(std::move(s));
    return *this;
}

HeadlessBackend& HeadlessBackend::text(const std::string& typed) {
    // The key that types each character unshifted on a US keyboard (a
    // capital comes with Shift; other shifted characters with no key).
    for (char c : typed) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const TypedKey t = lower >= 0x20 ? typed_key(static_cast<std::uint8_t>(lower)) : TypedKey{};
        const std::uint8_t scan = t.shift ? SCAN_NONE : t.scan;
        const std::uint16_t flags = (c >= 'A' && c <= 'Z') ? KBD_LEFT_SHIFT : 0;
        key(static_cast<std::uint8_t>(c), scan, flags);
    }
    return *this;
}

HeadlessBackend& HeadlessBackend::mouse(int col, int row, std::uint16_t buttons) {
    Step s;
    s.mouse.push_back(MouseReport{static_cast<std::uint16_t>((col - 1) * 8),
                                  static_cast<std::uint16_t>((row - 1) * 8), buttons, 0});
    script_.push_back(std::move(s));
    return *this;
}

HeadlessBackend& HeadlessBackend::click(int col, int row, std::uint16_t buttons) {
    mouse(col, row, buttons);
    return mouse(col, row, 0);
}

HeadlessBackend& HeadlessBackend::quick_click(int col, int row, std::uint16_t buttons) {
    Step s;
    const auto x = static_cast<std::uint16_t>((col - 1) * 8);
    const auto y = static_cast<std::uint16_t>((row - 1) * 8);
    s.mouse.push_back(MouseReport{x, y, buttons, 0});
    s.mouse.push_back(MouseReport{x, y, 0, 0});
    script_.push_back(std::move(s));
    return *this;
}

HeadlessBackend& HeadlessBackend::idle(int steps) {
    for (int i = 0; i < steps; ++i) {
        script_.emplace_back();
    }
    return *this;
}

HeadlessBackend& HeadlessBackend::at_time(std::uint8_t h, std::uint8_t m, std::uint8_t s) {
    Step st;
    st.set_time = true;
    st.time = TimeOfDay{h, m, s};
    script_.push_back(std::move(st));
    return *this;
}

HeadlessBackend& HeadlessBackend::then(std::function<void()> action) {
    Step s;
    s.action = std::move(action);
    script_.push_back(std::move(s));
    return *this;
}

bool HeadlessBackend::frame_shown_with(const std::string& text) const {
    return std::any_of(frames_.begin() + static_cast<std::ptrdiff_t>(mark_), frames_.end(), [&](const Screen& f) {
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            if (row_text(f.data(), row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    });
}

void HeadlessBackend::present() {
    Screen now;
    presented_screen(now.data());
    // The first frame after a mark counts even when it repeats the one before.
    if (frames_.size() == mark_ || frames_.back() != now) {
        frames_.push_back(now);
    }
}

void HeadlessBackend::upload_font(const std::uint8_t* glyphs) {
    std::memcpy(font_.data(), glyphs, font_.size());
    ++font_uploads_;
}

void HeadlessBackend::pump_input(int timeout_ms, PumpReason reason) {
    ++(timeout_ms == 0 ? instant_pumps_ : waiting_pumps_);
    if (timeout_ms != 0) {
        last_wait_ms_ = timeout_ms;
    }
    // Steps arrive only at mouse polls, one per poll, so that every pass of
    // a wait sees the script advance by exactly one step.
    if (script_.empty()) {
        if (++idle_polls_ > IDLE_POLL_LIMIT) {
            throw ScriptSpent{};
        }
        return;
    }
    if (reason != PumpReason::MOUSE_POLL) {
        return;
    }
    // An action looks at the program after what came before it has been
    // handled, so it waits until no key or mouse report is pending.
    if (script_.front().action && (pending_keys() > 0 || pending_mouse_reports() > 0)) {
        return;
    }
    const Step& next = script_.front();
    if (hold_presses_ && buttons_ == 0 && !next.mouse.empty() && next.mouse.front().buttons != 0 &&
        pending_keys() > 0) {
        return;
    }
    idle_polls_ = 0;
    Step s = std::move(script_.front());
    script_.pop_front();
    if (s.set_time) {
        now_ = s.time;
    }
    for (const KeyEvent& k : s.keys) {
        deliver_key(k);
    }
    for (const MouseReport& m : s.mouse) {
        deliver_mouse(m);
        buttons_ = m.buttons;
    }
    if (s.action) {
        s.action();
    }
}

void HeadlessBackend::end(int exit_code) { throw ProgramEnded{exit_code}; }

std::string row_text(const std::uint8_t* screen, int row, int first, int last) {
    std::string out;
    for (int col = first; col <= last; ++col) {
        out.push_back(static_cast<char>(screen[(row - 1) * 160 + (col - 1) * 2]));
    }
    return out;
}

}  // namespace platform::headless

// The headless backend: a virtual screen, a script of key and mouse events,
// a settable clock and an end of program that returns control to the caller.
// Tests and other screenless runs use it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform::headless {

// Thrown by end() so that a whole run of the program can return to a test.
struct ProgramEnded {
    int exit_code = 0;
};
// Thrown when the program waits for input after the script is spent.
struct ScriptSpent {};

// One step of the script.  The mouse poll delivers one step each time it
// finds no report queued; keys of one step arrive together (typed ahead).
struct Step {
    std::vector<KeyEvent> keys;
    std::vector<MouseReport> mouse;
    bool set_time = false;
    TimeOfDay time{};
    std::function<void()> action;  // run when delivered, once no input is pending
};

using Screen = std::array<std::uint8_t, SCREEN_BYTES>;

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // Script building.  Column and row are 1-based text cells.
    HeadlessBackend& key(std::uint8_t ch, std::uint8_t scan, std::uint16_t flags = 0);
    HeadlessBackend& key(const KeyEvent& k) { return key(k.ch, k.scan, k.flags); }
    HeadlessBackend& keys_together(const std::vector<KeyEvent>& keys);
    HeadlessBackend& text(const std::string& typed);  // printable characters, one step each
    HeadlessBackend& mouse(int col, int row, std::uint16_t buttons);
    HeadlessBackend& click(int col, int row, std::uint16_t buttons = 1);  // press, then release
    // Press and release in one step, as one read of a terminal brings them.
    HeadlessBackend& quick_click(int col, int row, std::uint16_t buttons = 1);
    HeadlessBackend& idle(int steps = 1);
    HeadlessBackend& at_time(std::uint8_t h, std::uint8_t m, std::uint8_t s);
    HeadlessBackend& then(std::function<void()> action);

    void set_time(std::uint8_t h, std::uint8_t m, std::uint8_t s) { now_ = TimeOfDay{h, m, s}; }
    // A script's press waits until the keys before it have been read, as a
    // user's click follows what was typed.  Off, a press can arrive while
    // keys are still waiting (the type-ahead rule then drops it).
    void hold_presses_behind_keys(bool hold) { hold_presses_ = hold; }
    bool script_done() const { return script_.empty(); }

    // Frames presented so far (each differing from the one before), as
    // shown: highlighted cells inverted, unlike the screen memory.
    const std::vector<Screen>& frames() const { return frames_; }
    // Starts a new stretch of frames: frame_shown_with looks at the frames
    // presented since, so that each case of a table checks its own screens.
    void mark_frames() { mark_ = frames_.size(); }
    // True when a frame since the mark (since the start without one) shows
    // the text on one row.
    bool frame_shown_with(const std::string& text) const;
    const std::array<std::uint8_t, FONT_BYTES>& font() const { return font_; }
    int font_uploads() const { return font_uploads_; }
    // Input pumps so far that were asked to wait, and that were not.
    int waiting_pumps() const { return waiting_pumps_; }
    int instant_pumps() const { return instant_pumps_; }
    // How long the latest pump that was asked to wait could have waited
    // (WAIT_FOR_CHANGE: until something changes by itself).
    int last_wait_ms() const { return last_wait_ms_; }

    // Backend
    void present() override;
    void upload_font(const std::uint8_t* glyphs) override;
    void pump_input(int timeout_ms, PumpReason reason) override;
    TimeOfDay time_of_day() override { return now_; }
    [[noreturn]] void end(int exit_code) override;

private:
    std::deque<Step> script_;
    TimeOfDay now_{12, 0, 0};
    std::vector<Screen> frames_;
    std::size_t mark_ = 0;  // the first frame frame_shown_with looks at
    std::array<std::uint8_t, FONT_BYTES> font_{};
    int font_uploads_ = 0;
    int idle_polls_ = 0;
    int waiting_pumps_ = 0;
    int instant_pumps_ = 0;
    int last_wait_ms_ = 0;
    std::uint16_t buttons_ = 0;
    bool hold_presses_ = true;
};

// Text of a screen row (1-based), columns first..last, characters only.
std::string row_text(const std::uint8_t* screen, int row, int first = 1, int last = SCREEN_COLS);

}  // namespace platform::headless

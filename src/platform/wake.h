// What a backend needs to sleep as long as it may: the wall clock to the
// millisecond (the clock on screen changes with its second), and the pace
// at which keys of one burst enter the BIOS buffer.  Not seen by the logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/backend.h"

namespace platform {

// Keys of one burst enter the BIOS buffer one at a time, each once the one
// before has been read and at least this long after it.
constexpr int KEY_PACE_MS = 4;
// Keys held back and not yet handed over; beyond this they are dropped, as
// a full keyboard buffer drops them.
constexpr std::size_t HELD_KEY_LIMIT = 256;

// Milliseconds on a clock that never jumps.
std::int64_t monotonic_ms();

// The local time of day, read from the same clock as ms_to_next_second.
TimeOfDay local_time_of_day();
// Milliseconds until the wall clock's next second has begun (at least 1).
int ms_to_next_second();

// Milliseconds until the working copy of unsaved levels is due, -1 when
// none is: a wait for change ends then too.
int ms_to_working_copy();
// Writes the working copy when it is due; the shared part calls it before
// each wait for input.
void keep_working_copy_when_due();

// The lesser of two waits, where a negative wait is no limit.
int sooner(int wait_ms, int other_ms);

// Keys decoded from the host's input, handed over one at a time.
class KeyPacer {
public:
    void hold(const KeyEvent& key);
    // Delivers the next held key when the BIOS buffer is empty and the last
    // one went in at least KEY_PACE_MS ago.
    void hand_over(std::int64_t now_ms);
    // How long until hand_over can deliver without other news; -1 when it
    // has nothing to give or waits for the buffer to be read.
    int wait_ms(std::int64_t now_ms) const;
    bool empty() const { return held_.empty(); }
    void clear() { held_.clear(); }

private:
    std::deque<KeyEvent> held_;
    std::int64_t last_ms_ = -1000000;  // when the last key was handed over
};

}  // namespace platform

/*
 * Reads the clocks, computes waits and spaces out queued keys. A negative wait means no limit, so
 * the result of KeyPacer::wait_ms can go straight into sooner. KeyPacer subtracts the times it is
 * given, so they must come from one steady clock.
 */
#include "wake.h"

#include <ctime>

namespace platform {

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TimeOfDay local_time_of_day() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    const time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                     static_cast<std::uint8_t>(local.tm_sec)};
}

// With 250000000 ns of the second gone the result is 751; with one nanosecond left it is 2.
int ms_to_next_second() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Rounded up, and one more: a wake-up lands just after the change.
    return static_cast<int>((1000000000L - ts.tv_nsec + 999999) / 1000000) + 1;
}

int sooner(int wait_ms, int other_ms) {
    if (other_ms < 0) {
        return wait_ms;
    }
    return wait_ms < 0 ? other_ms : (other_ms < wait_ms ? other_ms : wait_ms);
}

void KeyPacer::hold(const KeyEvent& key) {
    // When full, the new key is lost and the older ones stay.
    if (held_.size() < HELD_KEY_LIMIT) {
        held_.push_back(key);
    }
}

void KeyPacer::hand_over(std::int64_t now_ms) {
    if (!held_.empty() && pending_keys() == 0 && now_ms - last_ms_ >= KEY_PACE_MS) {
        deliver_key(held_.front());
        held_.pop_front();
        last_ms_ = now_ms;
    }
}

int KeyPacer::wait_ms(std::int64_t now_ms) const {
    if (held_.empty() || pending_keys() > 0) {
        return -1;
    }
    // Last key at 100, now 101: 3 ms left. An overdue key gives 0, as a negative would mean no
    // limit.
    const std::int64_t left = last_ms_ + KEY_PACE_MS - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform

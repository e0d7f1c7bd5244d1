#include <array>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "screen/screen_state.h"

namespace {

using platform::KBD_ALT;
using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;

class Wait : public test::Machine {
protected:
    InputState& in = input_state;
};

TEST_F(Wait, ClockDigitsOnFirstCallRefreshAndMinuteTurn) {
    backend.set_time(13, 58, 20);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(text(25, 75, 79), "13:58") << "the first call draws the digits";
    EXPECT_EQ(attr(75, 25), CLOCK_ATTR);
    EXPECT_EQ(in.clock_last_second, 20);

    // From the middle of one minute to a later second of the next, unseen.
    backend.set_time(13, 59, 40);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(text(25, 75, 76) + text(25, 78, 79), "1358") << "no redraw until the second falls";

    backend.set_time(14, 0, 3);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(text(25, 75, 79), "14:00") << "the second fell below the last one";

    // A refresh redraws whatever the time and shows the colon in an odd second.
    put_cell(75, 25, 'x', 0);
    backend.set_time(14, 0, 5);
    in.clock_last_second = 5;
    draw_clock_colon(0);
    EXPECT_EQ(wait_event(WAIT_REFRESH_ONLY), 0);
    EXPECT_EQ(text(25, 75, 79), "14:00");
}

TEST_F(Wait, ColonFollowsTheParityOneSecondPerPass) {
    backend.set_time(10, 10, 10);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(ch(77, 25), ':');
    backend.set_time(10, 10, 13);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(in.clock_last_second, 11);
    EXPECT_EQ(ch(77, 25), ' ') << "second 11 is odd";
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(ch(77, 25), ':');
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(in.clock_last_second, 13);
    EXPECT_EQ(ch(77, 25), ' ');
}

TEST_F(Wait, RefreshOnlyTouchesNeitherMouseNorKeys) {
    in.mouse_buttons = 5;
    in.scan_code = 0x77;
    platform::deliver_key({'q', SCAN_Q, KBD_CTRL});
    EXPECT_EQ(wait_event(WAIT_REFRESH_ONLY), 0);
    EXPECT_EQ(in.mouse_buttons, 5);
    EXPECT_EQ(in.scan_code, 0x77);
    EXPECT_EQ(in.ctrl_down, 1) << "the flags of the waiting key";
    EXPECT_EQ(platform::pending_keys(), 1);
}

TEST_F(Wait, PollOnceReturnsAfterOnePass) {
    EXPECT_EQ(wait_event(WAIT_POLL_ONCE), 0);
    backend.mouse(3, 4, 1);
    EXPECT_EQ(wait_event(WAIT_POLL_ONCE), 0);
    EXPECT_EQ(in.mouse_buttons, 1);
    EXPECT_EQ(in.prev_mouse_buttons, 1);
    EXPECT_EQ(in.mouse_col, 3);
    EXPECT_EQ(in.mouse_row, 4);
    EXPECT_FALSE(platform::mouse_pointer_visible()) << "poll-once neither shows nor hides";
}

TEST_F(Wait, MousePressesAndReleases) {
    backend.mouse(10, 5, 1).mouse(10, 5, 3).mouse(11, 5, 1).mouse(11, 5, 0).key('x', SCAN_X);
    EXPECT_EQ(wait_event(0), 0);
    EXPECT_EQ(in.scan_code, 0);
    EXPECT_EQ(in.mouse_buttons, 1);
    EXPECT_EQ(wait_event(0), 0) << "a second button while one is held is an event";
    EXPECT_EQ(in.mouse_buttons, 3);
    EXPECT_EQ(wait_event(0), 0) << "letting go of one of two is a change to a non-zero state";
    EXPECT_EQ(in.mouse_buttons, 1);
    EXPECT_EQ(wait_event(0), 'x') << "the release is no event";
    EXPECT_EQ(in.mouse_buttons, 0);
    EXPECT_FALSE(platform::mouse_pointer_visible());
}

TEST_F(Wait, PixelsToCells) {
    platform::deliver_mouse({0, 0, 1, 0});
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(in.mouse_col, 1);
    EXPECT_EQ(in.mouse_row, 1);
    platform::deliver_mouse({639, 199, 1, 0});
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(in.mouse_col, 80);
    EXPECT_EQ(in.mouse_row, 25);
}

TEST_F(Wait, HeldButtonAndKeys) {
    // A key while a button is held and unchanged is returned as a key.
    backend.mouse(5, 5, 1).key('k', SCAN_K);
    EXPECT_EQ(wait_event(0), 0);
    EXPECT_EQ(wait_event(0), 'k');
    EXPECT_EQ(in.mouse_buttons, 1);
    EXPECT_EQ(in.scan_code, SCAN_K);
    // After prev_mouse_buttons is cleared, the held button is a press again.
    in.prev_mouse_buttons = 0;
    EXPECT_EQ(wait_event(0), 0);
    EXPECT_EQ(in.scan_code, 0);
    EXPECT_EQ(in.mouse_buttons, 1);
}

TEST_F(Wait, TypeAheadReturnsTheLastKeyAndDropsAPress) {
    backend.keys_together({{'a', SCAN_A, 0}, {'b', SCAN_B, 0}, {CH_NONE, SCAN_F1, KBD_LEFT_SHIFT}});
    EXPECT_EQ(wait_event(0), 0);
    EXPECT_EQ(in.scan_code, SCAN_F1);
    EXPECT_EQ(in.shift_down, 1);
    EXPECT_EQ(platform::pending_keys(), 0);

    // A press seen while keys are waiting is dropped: the key wins.
    backend.hold_presses_behind_keys(false);
    platform::deliver_key({'z', SCAN_Z, 0});
    platform::keyboard_flags();
    backend.mouse(2, 2, 1).key('w', SCAN_W);
    EXPECT_EQ(wait_event(0), 'z');
    EXPECT_EQ(wait_event(0), 'w');
}

TEST_F(Wait, ModifiersBelongToTheKeyBeingRead) {
    backend.key(CH_NONE, SCAN_RIGHT, KBD_CTRL).key(CH_NONE, SCAN_RIGHT, 0).key(CH_NONE, SCAN_F2, KBD_ALT).text("P");
    const struct {
        std::uint8_t scan;
        int shift, ctrl, alt;
    } expected[] = {{0x4D, 0, 1, 0}, {0x4D, 0, 0, 0}, {0x3C, 0, 0, 1}, {0x19, 1, 0, 0}};
    for (const auto& e : expected) {
        wait_event(0);
        EXPECT_EQ(in.scan_code, e.scan);
        EXPECT_EQ(in.shift_down, e.shift);
        EXPECT_EQ(in.ctrl_down, e.ctrl);
        EXPECT_EQ(in.alt_down, e.alt);
    }
}

TEST_F(Wait, CursorFlags) {
    in.edit_cursor_col = 10;
    in.edit_cursor_row = 4;
    backend.key('a', SCAN_A).key('b', SCAN_B).key('c', SCAN_C);
    wait_event(WAIT_NORMAL_CURSOR);
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_UNDERLINE);
    EXPECT_EQ(platform::cursor_col(), 10);
    EXPECT_EQ(platform::cursor_row(), 4);
    wait_event(WAIT_NORMAL_CURSOR | WAIT_CURSOR_OFFSET);
    EXPECT_EQ(platform::cursor_col(), 11);
    EXPECT_EQ(platform::cursor_row(), 5);
    wait_event(0);
    EXPECT_EQ(platform::cursor_shape(), platform::CURSOR_HIDDEN);
}

TEST_F(Wait, PointerShowsOnlyWhileWaiting) {
    bool seen_visible = false;
    backend.then([&] { seen_visible = platform::mouse_pointer_visible(); }).key(CH_ENTER, SCAN_ENTER);
    mouse_call(0);
    EXPECT_EQ(wait_event(0), 13);
    EXPECT_TRUE(seen_visible);
    EXPECT_FALSE(platform::mouse_pointer_visible());
}

}  // namespace

namespace {

// A click whose press and release arrive together stays pressed for a few
// polls, so a loop that looks at the button again after the press event
// (a menu opened by the press) still finds it held.
TEST_F(Wait, AQuickClickStaysDownForAFewPolls) {
    platform::deliver_mouse({80, 80, 1, 0});
    platform::deliver_mouse({80, 80, 0, 0});
    EXPECT_EQ(wait_event(0), 0);
    EXPECT_EQ(in.mouse_buttons, 1);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(in.mouse_buttons, 1) << "still down on the next poll";
    for (int i = 0; i < 4; ++i) {
        wait_event(WAIT_POLL_ONCE);
    }
    EXPECT_EQ(in.mouse_buttons, 0) << "the release comes after the hold";
    EXPECT_EQ(platform::pending_mouse_reports(), 0);
}

TEST_F(Wait, PollsSleepUnlessTheWaitIsAboutToTakeAKey) {
    // The wait with a key waiting takes it without sleeping.
    platform::deliver_key({'k', SCAN_K, 0});
    platform::keyboard_flags();
    EXPECT_EQ(wait_event(0), 'k');
    EXPECT_EQ(backend.waiting_pumps(), 0);

    // A loop that follows a held button polls the mouse and leaves a key
    // waiting: after one look each poll sleeps until something new comes,
    // also when the release was lost.
    backend.mouse(30, 12, 1);
    EXPECT_EQ(wait_event(0), 0);
    ASSERT_EQ(in.mouse_buttons, 1);
    platform::deliver_key({'a', SCAN_A, 0});
    const int instant_before = backend.instant_pumps();
    for (int i = 0; i < 50; ++i) {
        wait_event(WAIT_POLL_ONCE);
    }
    EXPECT_EQ(in.mouse_buttons, 1);
    EXPECT_LE(backend.instant_pumps() - instant_before, 1);
    EXPECT_EQ(platform::pending_keys(), 1) << "the key is still there for the wait after the loop";

    // The release ends the loop, and the wait that follows takes the key at once.
    platform::deliver_mouse({232, 88, 0, 0});
    for (int i = 0; i < 10 && in.mouse_buttons != 0; ++i) {
        wait_event(WAIT_POLL_ONCE);
    }
    ASSERT_EQ(in.mouse_buttons, 0);
    const int waiting_before = backend.waiting_pumps();
    EXPECT_EQ(wait_event(0), 'a');
    EXPECT_EQ(backend.waiting_pumps(), waiting_before);
}

// While a button is held a loop tracks it and what it draws must show at
// once: the waits wake often.  Without one they last until something changes.
TEST_F(Wait, WaitsWakeOftenOnlyWhileAButtonIsHeld) {
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(backend.last_wait_ms(), platform::WAIT_FOR_CHANGE);
    backend.mouse(30, 12, 1);
    EXPECT_EQ(wait_event(0), 0);
    ASSERT_EQ(in.mouse_buttons, 1);
    for (int i = 0; i < 3; ++i) {
        wait_event(WAIT_POLL_ONCE);
        EXPECT_GT(backend.last_wait_ms(), 0);
        EXPECT_LE(backend.last_wait_ms(), 20);
    }
    platform::deliver_mouse({232, 88, 0, 0});
    for (int i = 0; i < 10 && in.mouse_buttons != 0; ++i) {
        wait_event(WAIT_POLL_ONCE);
    }
    ASSERT_EQ(in.mouse_buttons, 0);
    wait_event(WAIT_POLL_ONCE);
    EXPECT_EQ(backend.last_wait_ms(), platform::WAIT_FOR_CHANGE);
}

// A pass of the wait reads the clock and then may sleep once, until the next
// second or input: were the mouse poll and the key test each to sleep, a pass
// would span two seconds and the colon, one second a pass, would fall behind
// and blink in the wrong phase.
TEST_F(Wait, AnIdlePassSleepsOnceSoTheColonKeepsItsPhase) {
    backend.set_time(9, 0, 20);
    wait_event(WAIT_REFRESH_ONLY);
    backend.idle(6).key('q', SCAN_Q);
    EXPECT_EQ(wait_event(0), 'q');
    EXPECT_LE(backend.waiting_pumps(), 7) << "one sleep a pass, not two";

    // Each sleep lasts to the next second, as on a real machine: after every
    // pass the colon shows the second's own parity.
    for (std::uint8_t s = 21; s < 27; ++s) {
        backend.set_time(9, 0, s);
        wait_event(WAIT_POLL_ONCE);
        EXPECT_EQ(in.clock_last_second, s);
        EXPECT_EQ(ch(77, 25), s % 2 == 0 ? ':' : ' ') << "second " << int{s};
    }
}

TEST_F(Wait, EveryReportOfABurstIsKeptAndMotionGivesWayPastTheBound) {
    platform::deliver_mouse({0, 0, 0, 0});
    for (int i = 0; i < 10000; ++i) {
        platform::deliver_mouse({8, 8, 1, 0});
        platform::deliver_mouse({8, 8, 0, 0});
    }
    EXPECT_EQ(platform::pending_mouse_reports(), 20001);

    mouse_call(0);  // the reset empties the queue
    for (std::size_t i = 0; i < platform::MOUSE_QUEUE_LIMIT; ++i) {
        platform::deliver_mouse({static_cast<std::uint16_t>(i % 640), 0, 0, 0});
    }
    platform::deliver_mouse({16, 16, 0, 0});  // motion: takes the newest motion's place
    platform::deliver_mouse({24, 16, 2, 0});  // a press and its release are kept
    platform::deliver_mouse({24, 16, 0, 0});
    const auto limit = static_cast<int>(platform::MOUSE_QUEUE_LIMIT);
    EXPECT_EQ(platform::pending_mouse_reports(), limit + 2);
    // The reports come out in order and end with those three.
    std::vector<std::array<std::uint16_t, 3>> seen;
    while (platform::pending_mouse_reports() > 0) {
        mouse_call(3);
        const std::array<std::uint16_t, 3> now{mouse_regs.cx, mouse_regs.dx, mouse_regs.bx};
        if (seen.empty() || seen.back() != now) {
            seen.push_back(now);
        }
    }
    ASSERT_GE(seen.size(), 3U);
    const std::vector<std::array<std::uint16_t, 3>> last(seen.end() - 3, seen.end());
    const std::vector<std::array<std::uint16_t, 3>> want = {{16, 16, 0}, {24, 16, 2}, {24, 16, 0}};
    EXPECT_EQ(last, want);

    // Past the hard bound nothing more is queued: memory stays bounded.
    mouse_call(0);
    for (std::size_t i = 0; i < platform::MOUSE_QUEUE_HARD_LIMIT + 10; ++i) {
        platform::deliver_mouse({8, 8, static_cast<std::uint16_t>(i % 2), 0});
    }
    EXPECT_EQ(platform::pending_mouse_reports(), static_cast<int>(platform::MOUSE_QUEUE_HARD_LIMIT));
}

}  // namespace

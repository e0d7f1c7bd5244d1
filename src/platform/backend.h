// The contract between the shared platform state and one backend.  The
// shared part (platform.cpp) owns the screen memory, the console cursor, the
// key buffer, the mouse driver's state and the memory counter; a backend
// shows the screen, turns its host's input into keys and mouse reports, and
// tells the time.  Not seen by the logic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc_keyboard.h"
#include "platform/platform.h"

namespace platform {

// One report of the mouse driver: pixel position on the 640 x 200 virtual
// screen ((col - 1) x 8, (row - 1) x 8) and the buttons (bit 0 left, bit 1
// right, bit 2 middle).
struct MouseReport {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t buttons = 0;
    std::uint16_t flags = 0;  // shift flags held with the report
};

// The timeout of a wait that lasts until something can change.
constexpr int WAIT_FOR_CHANGE = -1;

// Why the shared part asks the backend for input.
enum class PumpReason : std::uint8_t { KEY_TEST, MOUSE_POLL };

class Backend {
public:
    virtual ~Backend() = default;
    // Show the screen memory, console cursor and mouse pointer as they are.
    virtual void present() = 0;
    virtual void upload_font(const std::uint8_t* glyphs) = 0;
    // Take what input has arrived, waiting at most timeout_ms for some, and
    // hand it over with deliver_key / deliver_mouse.  0 means do not wait;
    // WAIT_FOR_CHANGE waits for input or for the next moment the screen
    // shown must change by itself (the clock's next second, a blink phase
    // while something blinks, a deadline of the backend's own input).
    virtual void pump_input(int timeout_ms, PumpReason reason) = 0;
    virtual TimeOfDay time_of_day() = 0;
    // Moves with no button held are wanted (true) or only presses and drags.
    virtual void track_pointer_moves(bool /*on*/) {}
    // Give the screen and the keyboard back to the host (true), as on a stop
    // signal, for another program to use; take them again (false) and show
    // the whole screen anew.
    virtual void hand_over(bool /*give*/) {}
    // Undo what the backend did to the host and end the process (or, in
    // tests, return control to the harness).  Must not return.
    [[noreturn]] virtual void end(int exit_code) = 0;
};

// The backend in use; set once before the logic runs.
void install_backend(Backend* backend);
Backend* installed_backend();

// Input from the backend.  A key enters the BIOS buffer (15 keys; further
// keys are dropped as on the PC) and becomes visible to key_waiting() at the
// next read of the keyboard flags.
void deliver_key(const KeyEvent& key);
// The host asks the program to end (see set_end_request_handler).  Safe to
// call from a signal handler.
void request_end() noexcept;
bool end_requested();
// The host's display is gone: the program ends its own way at once, from
// inside the call that found it gone (its unsaved work kept as at any end).
// Returns only when the program is ending already.
void end_now();
// Every report is queued up to a bound that no hand reaches in one burst
// (a lagging link bunches them); past it the newest motion reports are
// dropped, never a press or a release.
constexpr std::size_t MOUSE_QUEUE_LIMIT = 65536;
constexpr std::size_t MOUSE_QUEUE_HARD_LIMIT = 4 * MOUSE_QUEUE_LIMIT;
void deliver_mouse(const MouseReport& report);

// Inverts a cell's colours: the mouse pointer and highlighted cells.
constexpr std::uint8_t inverted_attribute(std::uint8_t attribute) {
    return static_cast<std::uint8_t>(attribute ^ 0x77);
}
// The screen as it is to be presented (SCREEN_BYTES): the screen memory with
// the highlighted cells inverted.
void presented_screen(std::uint8_t* out);
// Asks the editor to open a file of the current directory by its DOS name
// (at most 12 characters); a key that no screen uses (F12) wakes its wait.
void request_open(const char* dos_name);
// Asks the editor to say that a handed file is no levels file.
void request_refused_file();
// Asks the editor to take a level record (LEVEL_REQUEST_BYTES) into a level
// the user chooses.
void request_take_level(const std::uint8_t* level);

// The driver's state, for drawing the pointer and for tests.
bool mouse_pointer_visible();
std::uint16_t mouse_x();
std::uint16_t mouse_y();
int pending_keys();
int pending_mouse_reports();

// Put the shared state back as at power-on: blank screen, empty buffers,
// cursor hidden at (1, 1), attribute 0x07, nothing highlighted, no
// allocation failure planned.
void reset_state();

// Make the k-th memory_allocate from now fail (1 = the next one); 0 never.
void fail_allocation_at(int k);
int live_allocations();

}  // namespace platform

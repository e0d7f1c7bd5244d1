// Shared platform state: the screen memory, the console, the BIOS key
// buffer, the mouse driver and the memory counter.  The backend in use shows
// the screen and feeds input; this file keeps the DOS machine's rules.

#include <malloc.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/backend.h"
#include "platform/host/host.h"
#include "platform/wake.h"

namespace platform {
namespace {

// A key in the BIOS buffer; it becomes visible to the key test only once the
// keyboard flags have been read after it arrived.
struct BufferedKey {
    KeyEvent key;
    bool visible = false;
};

constexpr std::size_t KEY_BUFFER_SIZE = 15;
// A press stays down for at least this many polls before a queued release
// is taken, as a finger holds a real button for a moment: loops that look
// at the button again after the press (a menu opened by it) still see it.
constexpr int PRESS_HOLD_POLLS = 3;
// While a button is held a loop is tracking it (a menu, a dialog button,
// the colour bar, painting): its waits end at least this often, so that
// what it draws for the held press shows at once, not at the clock's next
// second.
constexpr int HELD_BUTTON_WAKE_MS = 20;

struct State {
    std::array<std::uint8_t, SCREEN_BYTES> screen{};
    std::int16_t cursor_col = 1;
    std::int16_t cursor_row = 1;
    CursorShape shape = CURSOR_HIDDEN;
    std::uint8_t attribute = 0x07;
    CellRect highlight;

    std::deque<BufferedKey> keys;
    std::uint16_t key_flags = 0;  // flags of the key just read, or of the last mouse report
    std::uint8_t scan = 0;
    std::uint8_t second_byte = 0;
    bool second_byte_pending = false;

    std::deque<MouseReport> mouse_queue;
    std::uint16_t mouse_x = 0;
    std::uint16_t mouse_y = 0;
    std::uint16_t mouse_buttons = 0;
    int mouse_counter = -1;
    int polls_since_press = 0;
    bool tracking_moves = false;  // moves without a button are asked for
    // A key or a mouse report was just taken: the test for more keys that
    // follows it must not hold the event back by waiting.
    bool event_taken = false;
    // Mouse polls in a row, with no key test between, that took nothing
    // new: a loop that follows a held button is polling, and a key it
    // leaves waiting is no reason to spin.
    int idle_mouse_polls = 0;
    // The wait already slept once since the clock was last read.  A pass of
    // the wait reads the clock, polls the mouse and tests for a key; if both
    // could sleep to the next second, a pass would span two seconds and the
    // clock's colon, which moves one second per pass, would fall behind.
    bool slept_since_clock_read = false;

    int allocations_until_failure = 0;
    int live_allocations = 0;

    EndRequestHandler end_handler = nullptr;
    bool ending = false;  // the end handler is running

    // What the front end asked of the editor besides an open.
    bool refused_file_request = false;
    bool level_request = false;
    std::array<std::uint8_t, LEVEL_REQUEST_BYTES> level_request_bytes{};
};

State state;
Backend* backend = nullptr;
volatile std::sig_atomic_t end_request_pending = 0;  // set by signal handlers too

Backend& the_backend() {
    if (backend == nullptr) {
        std::abort();  // the launcher or the test harness installs one first
    }
    return *backend;
}

bool visible_key_waiting() {
    return !state.keys.empty() && state.keys.front().visible;
}

// How long a wait for input may last: until something changes, or briefly
// while a button is held.
int input_wait_ms() { return state.mouse_buttons != 0 ? HELD_BUTTON_WAKE_MS : WAIT_FOR_CHANGE; }

// Hands a pending end request to the program's handler.
void take_end_request() {
    if (end_request_pending == 0) {
        return;
    }
    end_request_pending = 0;
    if (state.ending) {
        return;  // the handler is keeping the unsaved work: a repeat changes nothing
    }
    if (state.end_handler == nullptr) {
        end_program(0);
    }
    state.ending = true;
    state.end_handler();
    end_program(0);
}

}  // namespace

void install_backend(Backend* b) { backend = b; }
Backend* installed_backend() { return backend; }

namespace {
std::array<char, 13> open_request{};  // the DOS name of a file handed over, empty for none
}  // namespace

void reset_state() {
    reset_host_state();
    open_request[0] = '\0';
    // The count of live blocks stays: the blocks themselves do.
    const int live_allocations = state.live_allocations;
    state = State{};
    state.live_allocations = live_allocations;
    reset_working_copy();
    forget_known_files();
    for (std::size_t i = 0; i < state.screen.size(); i += 2) {
        state.screen[i] = 0x20;
        state.screen[i + 1] = 0x07;
    }
    end_request_pending = 0;
}

// ---------------------------------------------------------------- video ---

std::uint8_t* video_memory() { return state.screen.data(); }

void set_cursor_shape(CursorShape shape) { state.shape = shape; }
CursorShape cursor_shape() { return state.shape; }

void set_cursor_position(std::int16_t col, std::int16_t row) {
    state.cursor_col = col;
    state.cursor_row = row;
}
std::int16_t cursor_col() { return state.cursor_col; }
std::int16_t cursor_row() { return state.cursor_row; }

void set_text_attribute(std::uint8_t attribute) { state.attribute = attribute; }
std::uint8_t text_attribute() { return state.attribute; }

void console_write(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (state.cursor_col > SCREEN_COLS) {
            state.cursor_col = 1;
            ++state.cursor_row;
        }
        if (state.cursor_row > SCREEN_ROWS) {
            // The console scrolls the screen up one row, as BIOS teletype output does.
            std::memmove(state.screen.data(), state.screen.data() + SCREEN_COLS * 2,
                         static_cast<std::size_t>(SCREEN_BYTES - SCREEN_COLS * 2));
            for (int c = 0; c < SCREEN_COLS; ++c) {
                state.screen[static_cast<std::size_t>((SCREEN_ROWS - 1) * SCREEN_COLS * 2 + c * 2)] = 0x20;
                state.screen[static_cast<std::size_t>((SCREEN_ROWS - 1) * SCREEN_COLS * 2 + c * 2 + 1)] =
                    state.attribute;
            }
            state.cursor_row = SCREEN_ROWS;
        }
        if (state.cursor_col >= 1 && state.cursor_row >= 1) {
            const auto offset = static_cast<std::size_t>((state.cursor_row - 1) * SCREEN_COLS * 2 +
                                                         (state.cursor_col - 1) * 2);
            state.screen[offset] = static_cast<std::uint8_t>(text[i]);
            state.screen[offset + 1] = state.attribute;
        }
        ++state.cursor_col;
    }
}

void upload_font(const std::uint8_t* glyphs) { the_backend().upload_font(glyphs); }
void show_screen() { the_backend().present(); }

void set_highlight(const CellRect& cells) { state.highlight = cells; }
CellRect highlight() { return state.highlight; }

void presented_screen(std::uint8_t* out) {
    std::memcpy(out, state.screen.data(), state.screen.size());
    const CellRect& h = state.highlight;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int col = 1; col <= SCREEN_COLS; ++col) {
            if (h.contains(col, row)) {
                std::uint8_t& attribute = out[((row - 1) * SCREEN_COLS + (col - 1)) * 2 + 1];
                attribute = inverted_attribute(attribute);
            }
        }
    }
}

// ------------------------------------------------------------- keyboard ---

std::uint16_t keyboard_flags() {
    for (auto& k : state.keys) {
        k.visible = true;
    }
    if (!state.keys.empty()) {
        return state.keys.front().key.flags;
    }
    return state.key_flags;
}

// The timeout of a pump that may sleep: until the next change (or briefly,
// while a button is held) the first time in a pass of the wait, then only
// what has arrived.
static int sleep_once() {
    if (state.slept_since_clock_read) {
        return 0;
    }
    state.slept_since_clock_read = true;
    return input_wait_ms();
}

bool key_waiting() {
    take_end_request();
    state.idle_mouse_polls = 0;
    if (state.second_byte_pending || visible_key_waiting()) {
        return true;
    }
    // Nothing to read: show the screen and wait for input, which becomes
    // readable at the next pass, after the flags have been read, or until
    // the screen must change by itself.  Right after an event, or with a key
    // or report still to be looked at, only what has already arrived is taken.
    Backend& b = the_backend();
    const bool waiting = !state.event_taken && state.mouse_queue.empty() && state.keys.empty();
    state.event_taken = false;
    if (waiting) {
        b.present();
        keep_working_copy_when_due();
    }
    b.pump_input(waiting ? sleep_once() : 0, PumpReason::KEY_TEST);
    take_end_request();
    return false;
}

std::uint8_t read_char() {
    if (state.second_byte_pending) {
        state.second_byte_pending = false;
        return state.second_byte;
    }
    while (!visible_key_waiting()) {
        // DOS function 07h waits for a key.
        keyboard_flags();
        if (visible_key_waiting()) {
            break;
        }
        Backend& b = the_backend();
        b.present();
        keep_working_copy_when_due();
        b.pump_input(WAIT_FOR_CHANGE, PumpReason::KEY_TEST);
        take_end_request();
    }
    const KeyEvent key = state.keys.front().key;
    state.keys.pop_front();
    state.event_taken = true;
    state.scan = key.scan;
    state.key_flags = key.flags;
    if (key.ch == 0) {
        state.second_byte = key.scan;
        state.second_byte_pending = true;
    }
    return key.ch;
}

std::uint8_t last_scan_code() { return state.scan; }

void deliver_key(const KeyEvent& key) {
    if (state.keys.size() < KEY_BUFFER_SIZE) {
        state.keys.push_back(BufferedKey{key, false});
    }
}

int pending_keys() { return static_cast<int>(state.keys.size()); }

// ---------------------------------------------------------------- mouse ---

// Past MOUSE_QUEUE_LIMIT motion gives way (a report that only moves
// replaces the newest one that only moved) and button changes are still
// kept, up to a hard bound that holds the queue to a few megabytes.
void deliver_mouse(const MouseReport& report) {
    auto& q = state.mouse_queue;
    if (q.size() >= MOUSE_QUEUE_LIMIT) {
        const std::uint16_t before = q.size() >= 2 ? q[q.size() - 2].buttons : state.mouse_buttons;
        const bool newest_moves = q.back().buttons == before;
        if (report.buttons == q.back().buttons && newest_moves) {
            q.back() = report;
            return;
        }
        if (q.size() >= MOUSE_QUEUE_HARD_LIMIT) {
            return;
        }
    }
    q.push_back(report);
}

int pending_mouse_reports() { return static_cast<int>(state.mouse_queue.size()); }
bool mouse_pointer_visible() { return state.mouse_counter == 0; }
std::uint16_t mouse_x() { return state.mouse_x; }
std::uint16_t mouse_y() { return state.mouse_y; }

void track_pointer_moves(bool on) {
    if (on != state.tracking_moves) {
        state.tracking_moves = on;
        the_backend().track_pointer_moves(on);
    }
}
bool tracking_pointer_moves() { return state.tracking_moves; }

void mouse_interrupt(MouseRegs& regs) {
    switch (regs.ax) {
    case 0:  // reset: pointer hidden in the middle, no buttons
        state.mouse_counter = -1;
        state.mouse_x = 320;
        state.mouse_y = 96;
        state.mouse_buttons = 0;
        state.mouse_queue.clear();
        regs.ax = 0xFFFF;
        regs.bx = 3;
        break;
    case 1:
        if (state.mouse_counter < 0) {
            ++state.mouse_counter;
        }
        break;
    case 2:
        --state.mouse_counter;
        break;
    case 3: {
        if (state.mouse_queue.empty()) {
            // A waiting key is not held up: the wait's key test comes next
            // and takes it.  But once a poll has found nothing new and the
            // key is still there, a loop is polling the mouse only, and
            // only new input can change anything.
            const bool key_next = visible_key_waiting() && state.idle_mouse_polls == 0;
            Backend& b = the_backend();
            b.present();
            keep_working_copy_when_due();
            b.pump_input(key_next ? 0 : sleep_once(), PumpReason::MOUSE_POLL);
        }
        ++state.idle_mouse_polls;
        take_end_request();
        const bool releases = !state.mouse_queue.empty() &&
                              (state.mouse_buttons & ~state.mouse_queue.front().buttons) != 0;
        const bool holds_press = releases && state.polls_since_press < PRESS_HOLD_POLLS;
        if (holds_press) {
            // A press and its release that came in one read: the screen
            // drawn for the held press is shown before the release is
            // taken, so that a button is seen to go down.
            the_backend().present();
        }
        if (!state.mouse_queue.empty() && !holds_press) {
            const MouseReport r = state.mouse_queue.front();
            state.mouse_queue.pop_front();
            state.event_taken = true;
            state.idle_mouse_polls = 0;
            if ((r.buttons & ~state.mouse_buttons) != 0) {
                state.polls_since_press = 0;
            }
            state.mouse_x = r.x;
            state.mouse_y = r.y;
            state.mouse_buttons = r.buttons;
            if (state.keys.empty()) {
                state.key_flags = r.flags;
            }
        }
        if (state.polls_since_press < PRESS_HOLD_POLLS) {
            ++state.polls_since_press;
        }
        regs.bx = state.mouse_buttons;
        regs.cx = state.mouse_x;
        regs.dx = state.mouse_y;
        break;
    }
    case 4:
        state.mouse_x = regs.cx;
        state.mouse_y = regs.dx;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- clock ---

TimeOfDay time_of_day() {
    state.slept_since_clock_read = false;
    return the_backend().time_of_day();
}

// --------------------------------------------------------------- memory ---

void fail_allocation_at(int k) { state.allocations_until_failure = k; }
int live_allocations() { return state.live_allocations; }

void* memory_allocate(std::size_t size) {
    if (state.allocations_until_failure > 0) {
        if (--state.allocations_until_failure == 0) {
            return nullptr;
        }
    }
    void* block = std::malloc(size);
    if (block != nullptr) {
        ++state.live_allocations;
    }
    return block;
}

void memory_release(void* block) {
    if (block != nullptr) {
        --state.live_allocations;
        std::free(block);
    }
}

// The C library's allocator puts one size word before each block (the
// heap's chunk is the usable size and that word).
std::size_t memory_held(const void* block) {
    return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block)) + sizeof(std::size_t);
}

// ------------------------------------------------------------ front end ---

void request_open(const char* dos_name) {
    std::size_t n = 0;
    while (dos_name[n] != '\0' && n + 1 < open_request.size()) {
        open_request[n] = dos_name[n];
        ++n;
    }
    open_request[n] = '\0';
    deliver_key(KeyEvent{CH_NONE, SCAN_F12, 0});
}

void request_refused_file() {
    state.refused_file_request = true;
    deliver_key(KeyEvent{CH_NONE, SCAN_F12, 0});
}

bool take_refused_file_request() {
    const bool asked = state.refused_file_request;
    state.refused_file_request = false;
    return asked;
}

void request_take_level(const std::uint8_t* level) {
    std::memcpy(state.level_request_bytes.data(), level, LEVEL_REQUEST_BYTES);
    state.level_request = true;
    deliver_key(KeyEvent{CH_NONE, SCAN_F12, 0});
}

bool take_level_request(std::uint8_t* level) {
    if (!state.level_request) {
        return false;
    }
    std::memcpy(level, state.level_request_bytes.data(), LEVEL_REQUEST_BYTES);
    state.level_request = false;
    return true;
}

bool take_open_request(char* name, std::size_t size) {
    if (open_request[0] == '\0' || size == 0) {
        return false;
    }
    std::size_t n = 0;
    while (open_request[n] != '\0' && n + 1 < size) {
        name[n] = open_request[n];
        ++n;
    }
    name[n] = '\0';
    open_request[0] = '\0';
    return true;
}

// ------------------------------------------------------------------ end ---

void report_line(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void request_end() noexcept { end_request_pending = 1; }
bool end_requested() { return end_request_pending != 0; }
void end_now() {
    request_end();
    take_end_request();
}
void set_end_request_handler(EndRequestHandler handler) { state.end_handler = handler; }

void end_program(int exit_code) {
    remove_temporary_files();  // a save cut short leaves nothing behind
    state.ending = false;  // a harness may run the program again
    end_request_pending = 0;
    the_backend().end(exit_code);
    std::_Exit(exit_code);  // a backend's end never comes back; this only satisfies the compiler
}

}  // namespace platform

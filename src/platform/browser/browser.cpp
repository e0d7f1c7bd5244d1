// The browser backend and the web build's entry: the screen memory drawn by
// the VGA renderer into the page's canvas, keys and mouse reports from the
// page's events, the program's C:\ in the page's file system (kept in the
// browser's IndexedDB by page.js), and every save also handed to the page,
// which offers it as a download or writes it back to the user's own file.
//
// The program's waits yield to the browser through Asyncify: a wait that
// finds no input sleeps until an event of the page or its timeout, so an
// idle page runs nothing but that timer.

#include <dirent.h>
#include <fcntl.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/browser/browser.h"
#include "platform/browser/key_names.h"
#include "platform/cp437.h"
#include "platform/host/dos_names.h"
#include "platform/host/host.h"
#include "platform/render/frame_painter.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#include "platform/wake.h"
#include "platform/window/keymap.h"

namespace platform::browser {
namespace {

// The page's file system: C:\ and the program's own files.
constexpr const char* DRIVE_ROOT = "/c";
constexpr const char* DATA_DIRECTORY = "/krontvix";
constexpr const char* SAMPLE_FILE = "/krontvix/SAMPLE.DAT";
constexpr const char* FIRST_LEVELS_FILE = "/c/LEVELS.DAT";
constexpr const char* STATE_ROOT = "/state";  // stored as C:\ is
constexpr const char* STATE_DIRECTORY = "/state/krontvix";  // recovery copies

// Modifier bits as page.js sends them with each event.
constexpr int PAGE_LEFT_SHIFT = 1;
constexpr int PAGE_RIGHT_SHIFT = 2;
constexpr int PAGE_CTRL = 4;
constexpr int PAGE_LEFT_ALT = 8;
constexpr int PAGE_RIGHT_ALT = 16;  // Right Alt that is no AltGr on the user's layout
constexpr int PAGE_ALT_GRAPH = 32;  // AltGr: Right Alt that types the layout's third characters
constexpr int PAGE_CAPS_LOCK = 64;
constexpr int PAGE_NUM_LOCK = 128;

std::uint16_t sdl_mod_of(int page_mods) {
    std::uint16_t mod = 0;
    const auto add = [&](int bit, int sdl) {
        if ((page_mods & bit) != 0) {
            mod = static_cast<std::uint16_t>(mod | sdl);
        }
    };
    add(PAGE_LEFT_SHIFT, KMOD_LSHIFT);
    add(PAGE_RIGHT_SHIFT, KMOD_RSHIFT);
    add(PAGE_CTRL, KMOD_LCTRL);
    add(PAGE_LEFT_ALT, KMOD_LALT);
    add(PAGE_RIGHT_ALT | PAGE_ALT_GRAPH, KMOD_RALT);
    add(PAGE_CAPS_LOCK, KMOD_CAPS);
    add(PAGE_NUM_LOCK, KMOD_NUM);
    return mod;
}

// ------------------------------------------------------------ the page ---

// page.js keeps the canvas, the event queue's wake-up, the file store and
// the downloads; these are its entries.
EM_JS(void, page_draw, (const std::uint8_t* rgba, int x, int y, int width, int height),
      { Module.page.draw(rgba, x, y, width, height); });
EM_ASYNC_JS(void, page_wait, (int ms), { await Module.page.wait(ms); });
EM_ASYNC_JS(int, page_store_files, (), { return await Module.page.storeFiles(); });
EM_ASYNC_JS(int, page_saved, (const char* name, const char* key, const std::uint8_t* bytes, int size, int offer), {
    const copy = HEAPU8.slice(bytes, bytes + size);
    return await Module.page.saved(UTF8ToString(name), UTF8ToString(key), copy, offer !== 0);
});
// Shows the page's end text, with the recovery copy of unsaved work (if
// any) offered as a download, and never comes back: the program's stack
// stays suspended on a promise that nothing resolves, which costs nothing.
EM_ASYNC_JS(void, page_end, (const char* name, const std::uint8_t* bytes, int size), {
    Module.page.ended(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
    await new Promise(() => {});
});

// Whether another page of the editor runs on the same storage now.
EM_JS(int, page_others_running, (), { return Module.page.othersRunning() ? 1 : 0; });
bool others_running() { return page_others_running() != 0; }

// ------------------------------------------------------------ backend ---

bool read_whole(int directory, const char* host_name, std::vector<std::uint8_t>& bytes);

class BrowserBackend final : public Backend {
public:
    BrowserBackend() { std::memcpy(font_.data(), render::STANDARD_FONT, FONT_BYTES); }

    void present() override;
    void upload_font(const std::uint8_t* glyphs) override {
        std::memcpy(font_.data(), glyphs, FONT_BYTES);
        painter_.invalidate();
    }
    void pump_input(int timeout_ms, PumpReason) override;
    TimeOfDay time_of_day() override;
    [[noreturn]] void end(int exit_code) override;

    void key(const char* code, char32_t typed, int page_mods);
    const std::time_t started_at_ = std::time(nullptr);
    void mouse(int col, int row, int buttons, int page_mods);
    // The pointer has left the canvas: its cell is drawn plain until it
    // comes back.  The program's mouse state stays as it was.
    void pointer_left() { pointer_outside_ = true; }
    bool started() const { return frames_ > 0; }

private:
    std::array<std::uint8_t, FONT_BYTES> font_{};
    render::FramePainter painter_;  // the image of the screen, drawn cell by cell
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(render::IMAGE_PIXELS * 4);
    double blink_start_ms_ = 0;
    long frames_ = 0;

    window::KeyDecoder keys_;
    std::vector<KeyEvent> decoded_;
    int pointer_col_ = 0;
    int pointer_row_ = 0;
    int buttons_ = 0;
    bool pointer_outside_ = false;

    std::time_t clock_second_ = -1;
    TimeOfDay clock_;
};

void BrowserBackend::present() {
    const double now = emscripten_get_now();
    if (frames_ == 0) {
        blink_start_ms_ = now;  // the first frame shows the cursor and blinking characters on
    }
    render::FrameInput frame = render::current_frame(
        font_.data(), render::blink_phase_at(static_cast<std::uint64_t>(now - blink_start_ms_)));
    if (pointer_outside_) {
        frame.pointer_visible = false;
    }
    render::FramePainter::Changes changes;
    if (!painter_.paint(frame, changes) || !changes.any()) {
        return;
    }
    // The canvas takes the one rectangle that holds every cell drawn again.
    int first_col = SCREEN_COLS + 1, last_col = 0, first_row = 0, last_row = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        const auto r = static_cast<std::size_t>(row - 1);
        if (changes.first[r] != 0) {
            first_row = first_row == 0 ? row : first_row;
            last_row = row;
            first_col = std::min(first_col, changes.first[r]);
            last_col = std::max(last_col, changes.last[r]);
        }
    }
    // 0xFFRRGGBB to the canvas's R, G, B, A bytes.
    const int x0 = (first_col - 1) * render::CELL_WIDTH;
    const int x1 = last_col * render::CELL_WIDTH;
    for (int y = (first_row - 1) * render::CELL_HEIGHT; y < last_row * render::CELL_HEIGHT; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto i = static_cast<std::size_t>(y * render::IMAGE_WIDTH + x);
            const std::uint32_t p = painter_.image()[i];
            rgba_[i * 4] = static_cast<std::uint8_t>(p >> 16);
            rgba_[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
            rgba_[i * 4 + 2] = static_cast<std::uint8_t>(p);
            rgba_[i * 4 + 3] = 0xFF;
        }
    }
    page_draw(rgba_.data(), x0, (first_row - 1) * render::CELL_HEIGHT, x1 - x0,
              (last_row - first_row + 1) * render::CELL_HEIGHT);
    ++frames_;
}

void BrowserBackend::pump_input(int timeout_ms, PumpReason) {
    if (timeout_ms == 0 || pending_keys() > 0 || pending_mouse_reports() > 0) {
        return;
    }
    // The page's events are delivered while the program sleeps here, and
    // each one ends the sleep.  A wait for change sleeps until the clock's
    // next second or the next blink of what is shown: an idle page wakes
    // about once a second.
    double wait = timeout_ms;
    if (timeout_ms == WAIT_FOR_CHANGE) {
        const double now = emscripten_get_now();
        const auto blink_ms = static_cast<std::uint64_t>(now - blink_start_ms_);
        wait = sooner(ms_to_next_second(), ms_to_working_copy());
        if (painter_.cursor_shown()) {
            wait = std::min(wait, static_cast<double>(render::ms_to_blink_change(blink_ms, true)));
        }
        if (painter_.blinking()) {
            wait = std::min(wait, static_cast<double>(render::ms_to_blink_change(blink_ms, false)));
        }
    }
    page_wait(std::max(1, static_cast<int>(std::ceil(wait))));
}

void BrowserBackend::key(const char* code, char32_t typed, int page_mods) {
    const std::optional<PcKey> pressed = pc_key_of_code(code);
    if (!pressed) {
        return;
    }
    const std::uint16_t mod = sdl_mod_of(page_mods);
    const auto now = static_cast<std::uint32_t>(emscripten_get_now());
    // A layout's own character lets the decoder tell plain Right Alt from AltGr.
    const SDL_Keycode own = (page_mods & PAGE_ALT_GRAPH) == 0 && typed != 0 ? static_cast<SDL_Keycode>(typed) : 0;
    keys_.key_down(*pressed, own, mod, now, decoded_);
    // The page names a character for Ctrl+D too ("d"); as a text it comes
    // only from keys that type, as SDL's does.
    const bool types = (page_mods & PAGE_CTRL) == 0 || (page_mods & PAGE_ALT_GRAPH) != 0;
    if (types && typed >= 0x20 && typed != 0x7F) {
        std::string text;
        append_utf8(text, typed);
        keys_.text_input(text, mod, decoded_);
    }
    keys_.flush(now + window::KeyDecoder::TEXT_WAIT_MS, decoded_);  // no text is coming
    for (const KeyEvent& k : decoded_) {
        deliver_key(k);
    }
    decoded_.clear();
}

// Reports the pointer's cell when it changes, and every button change.
void BrowserBackend::mouse(int col, int row, int buttons, int page_mods) {
    pointer_outside_ = false;
    buttons &= 7;
    if (col == pointer_col_ && row == pointer_row_ && buttons == buttons_) {
        return;
    }
    pointer_col_ = col;
    pointer_row_ = row;
    buttons_ = buttons;
    MouseReport report;
    report.x = static_cast<std::uint16_t>((col - 1) * 8);
    report.y = static_cast<std::uint16_t>((row - 1) * 8);
    report.buttons = static_cast<std::uint16_t>(buttons);
    report.flags = window::bios_flags(sdl_mod_of(page_mods));
    deliver_mouse(report);
}

// The wait asks every pass; the local time is worked out once a second.
TimeOfDay BrowserBackend::time_of_day() {
    const std::time_t now = std::time(nullptr);
    if (now != clock_second_) {
        std::tm local{};
        localtime_r(&now, &local);
        clock_second_ = now;
        clock_ = TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                           static_cast<std::uint8_t>(local.tm_sec)};
    }
    return clock_;
}

void BrowserBackend::end(int) {
    // A recovery copy of unsaved work, written in this run, is kept in the
    // page's stored state folder and also handed to the user.
    page_store_files();
    const RecoveryCopy* newest = nullptr;
    const std::vector<RecoveryCopy> copies = recovery_copies();
    for (const RecoveryCopy& copy : copies) {
        if (copy.written >= started_at_ && (newest == nullptr || copy.written >= newest->written)) {
            newest = &copy;
        }
    }
    std::vector<std::uint8_t> bytes;
    std::string name;
    const int directory = newest != nullptr ? open(newest->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (directory >= 0) {
        if (read_whole(directory, newest->name.c_str(), bytes)) {
            name = newest->name;
        }
        close(directory);
    }
    for (;;) {
        page_end(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    }
}

BrowserBackend* the_backend = nullptr;

// ------------------------------------------------------------- saves ---

// A file of the page as page.js knows it: the directory's inode number and
// the host name there, "12/LEVELS.DAT".
std::string page_key(int directory, const std::string& host_name) {
    struct stat st {};
    if (fstat(directory, &st) != 0) {
        return "";
    }
    return std::to_string(st.st_ino) + "/" + host_name;
}

bool read_whole(int directory, const char* host_name, std::vector<std::uint8_t>& bytes) {
    const int fd = openat(directory, host_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<std::uint8_t, 4096> buffer{};
    ssize_t n = 0;
    bytes.clear();
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        bytes.insert(bytes.end(), buffer.data(), buffer.data() + n);
    }
    close(fd);
    return n == 0;
}

// Whether a directory is `folder` or below it.
bool inside(int directory, const char* folder) {
    struct stat target {};
    if (stat(folder, &target) != 0) {
        return false;
    }
    host::Fd at(dup(directory));
    for (int depth = 0; at.ok() && depth < 64; ++depth) {
        struct stat here {};
        if (fstat(at.get(), &here) != 0) {
            return false;
        }
        if (here.st_dev == target.st_dev && here.st_ino == target.st_ino) {
            return true;
        }
        host::Fd parent(openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat up {};
        if (!parent.ok() || fstat(parent.get(), &up) != 0 || (up.st_dev == here.st_dev && up.st_ino == here.st_ino)) {
            return false;  // the top of the file system
        }
        at = std::move(parent);
    }
    return false;
}

// Every save is stored in the browser before the program calls it done.
// The files written at start-up (a missing attribute file) and the recovery
// copies (handed over at the end) are not offered as downloads.
bool file_saved(int directory, const char* host_name) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole(directory, host_name, bytes)) {
        return false;
    }
    const std::string key = page_key(directory, host_name);
    const int offer = the_backend != nullptr && the_backend->started() && !inside(directory, STATE_ROOT) ? 1 : 0;
    return page_saved(host_name, key.c_str(), bytes.data(), static_cast<int>(bytes.size()), offer) != 0;
}

// ------------------------------------------------------- handed files ---

// Characters that an 8.3 name may hold, besides letters and digits.
constexpr const char* DOS_NAME_MARKS = "!#$%&'()-@^_`{}~";

std::string dos_characters(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const char u = host::upper(c);
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || (u != '\0' && std::strchr(DOS_NAME_MARKS, u))) {
            out += u;
        }
    }
    return out;
}

bool same_bytes(int directory, const std::string& host_name, const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::uint8_t> old;
    return read_whole(directory, host_name.c_str(), old) && old.size() == size &&
           std::memcmp(old.data(), bytes, size) == 0;
}

// The host name a file from the user's computer takes in a directory: its
// own, unless DOS would take it for another file there (a name in another
// case, or an alias) with other bytes; then a free 8.3 name BASENA~N.EXT.
std::string name_for_handed_file(int directory, const std::string& user_name, const std::uint8_t* bytes,
                                 std::size_t size) {
    std::string found;
    const bool usable = !user_name.empty() && user_name.find('/') == std::string::npos && user_name[0] != '.';
    if (usable && (!host::find_entry(directory, user_name, found) || same_bytes(directory, found, bytes, size))) {
        return found.empty() ? user_name : found;
    }
    const std::size_t dot = user_name.find_last_of('.');
    const bool has_extension = dot != std::string::npos && dot != 0;
    std::string base = dos_characters(has_extension ? user_name.substr(0, dot) : user_name);
    std::string extension = has_extension ? dos_characters(user_name.substr(dot + 1)).substr(0, 3) : "";
    if (base.empty()) {
        base = "FILE";
    }
    for (int n = 1; n < 1000000; ++n) {
        const std::string number = "~" + std::to_string(n);
        const std::string name = base.substr(0, 8 - number.size()) + number + (extension.empty() ? "" : "." + extension);
        if (!host::find_entry(directory, name, found)) {
            return name;
        }
    }
    return "";
}

}  // namespace
}  // namespace platform::browser

using platform::browser::the_backend;

extern "C" {

EMSCRIPTEN_KEEPALIVE void krontvix_key(const char* code, int typed, int page_mods) {
    if (the_backend != nullptr) {
        the_backend->key(code, static_cast<char32_t>(typed), page_mods);
    }
}

EMSCRIPTEN_KEEPALIVE void krontvix_mouse(int col, int row, int buttons, int page_mods) {
    if (the_backend != nullptr) {
        the_backend->mouse(col, row, buttons, page_mods);
    }
}

EMSCRIPTEN_KEEPALIVE void krontvix_pointer_left() {
    if (the_backend != nullptr) {
        the_backend->pointer_left();
    }
}

// A file the page refused before copying it: the editor says so.
EMSCRIPTEN_KEEPALIVE void krontvix_refuse_file() { platform::request_refused_file(); }

// A level record (LEVEL_REQUEST_BYTES) from a link, for the editor to take.
EMSCRIPTEN_KEEPALIVE void krontvix_take_level(const std::uint8_t* record) { platform::request_take_level(record); }

// The screen memory and the cursor (column, row and shape in bytes 0 to
// 2), for the page's tests.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* krontvix_screen() { return platform::video_memory(); }
EMSCRIPTEN_KEEPALIVE int krontvix_cursor() {
    return (platform::cursor_col() & 0xFF) | (platform::cursor_row() & 0xFF) << 8 | platform::cursor_shape() << 16;
}

// Copies a file from the user's computer into the current directory and
// asks the editor to open it.  Returns "DOS NAME\nKEY" (the key as page.js
// keeps files; a host name may hold any character, a DOS name no control
// character), empty on failure.
EMSCRIPTEN_KEEPALIVE const char* krontvix_hand_file(const char* user_name, const std::uint8_t* bytes, int size) {
    using namespace platform;
    static std::string result;
    result.clear();
    const host::Fd here = host::open_directory(AT_FDCWD, ".");
    if (size < 0 || !here.ok()) {
        return result.c_str();
    }
    const auto length = static_cast<std::size_t>(size);
    const std::string name = browser::name_for_handed_file(here.get(), user_name, bytes, length);
    if (name.empty()) {
        return result.c_str();
    }
    const int fd = openat(here.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return result.c_str();
    }
    const bool written = write(fd, bytes, length) == static_cast<ssize_t>(length);
    std::string dos;
    if (close(fd) != 0 || !written || !host::dos_name_of(here.get(), name, dos)) {
        unlinkat(here.get(), name.c_str(), 0);
        return result.c_str();
    }
    request_open(dos.c_str());
    result = dos + "\n" + browser::page_key(here.get(), name);
    return result.c_str();
}

}  // extern "C"

namespace platform::browser {

Backend* start() {
    umask(022);  // the page's file system gives new files the mode it is told
    // page.js has mounted the stored C:\ before the program starts.
    struct stat st {};
    bool empty = true;
    if (DIR* dir = opendir(DRIVE_ROOT)) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                empty = false;
            }
        }
        closedir(dir);
    }
    if (empty && stat(SAMPLE_FILE, &st) == 0) {
        // The first start: our sample levels to begin with.
        std::FILE* in = std::fopen(SAMPLE_FILE, "rb");
        std::FILE* out = std::fopen(FIRST_LEVELS_FILE, "wb");
        if (in != nullptr && out != nullptr) {
            std::array<char, 4096> buffer{};
            std::size_t n = 0;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
                std::fwrite(buffer.data(), 1, n, out);
            }
        }
        if (in != nullptr) {
            std::fclose(in);
        }
        if (out != nullptr) {
            std::fclose(out);
        }
        page_store_files();
    }
    chdir(DRIVE_ROOT);
    platform::set_root_directory(DRIVE_ROOT);
    platform::set_state_directory(STATE_DIRECTORY);
    platform::set_data_directory(DATA_DIRECTORY);
    platform::set_save_listener(&file_saved);
    platform::set_other_editors_running(&others_running);
    the_backend = new BrowserBackend;
    return the_backend;
}

}  // namespace platform::browser

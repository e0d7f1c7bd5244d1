// The native side of the browser tests: runs the editor on the headless
// machine in a work directory (which stands for C:\, as in the page) on a
// script of keys and mouse reports, then writes what the page must show:
// the first frame as RGBA pixels, drawn by the same renderer with the
// cursor and blinking characters on, and the screen memory at the end
// followed by the cursor's column, row and shape.
// Files the script saves stay in the work directory.
//
//   krontvix_web_reference DATA_DIR WORK_DIR FIRST_FRAME.rgba SCREEN.bin HH:MM:SS [SCRIPT]
//
// Script lines: "key CH SCAN FLAGS" (numbers, 0x allowed), "mouse COL ROW
// BUTTONS", "idle".

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/host/host.h"
#include "program/program.h"
#include "platform/render/render.h"

namespace {

bool write_file(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

int number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 0)); }

bool read_script(const char* path, platform::headless::HeadlessBackend& backend) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what, a, b, c;
        words >> what >> a >> b >> c;
        if (what == "key") {
            backend.key(static_cast<std::uint8_t>(number(a)), static_cast<std::uint8_t>(number(b)),
                        static_cast<std::uint16_t>(number(c)));
        } else if (what == "mouse") {
            backend.mouse(number(a), number(b), static_cast<std::uint16_t>(number(c)));
        } else if (what == "idle") {
            backend.idle();
        } else if (!what.empty()) {
            std::cerr << "unknown script line: " << line << "\n";
            return false;
        }
    }
    return true;
}

// The headless machine, with what the first frame showed besides the screen.
class FirstFrameWatch final : public platform::Backend {
public:
    explicit FirstFrameWatch(platform::headless::HeadlessBackend& inner) : inner_(inner) {}
    void present() override {
        if (!seen) {
            seen = true;
            cursor_col = platform::cursor_col();
            cursor_row = platform::cursor_row();
            cursor_shape = platform::cursor_shape();
            pointer_visible = platform::mouse_pointer_visible();
            pointer_col = platform::mouse_x() / 8 + 1;
            pointer_row = platform::mouse_y() / 8 + 1;
        }
        inner_.present();
    }
    void upload_font(const std::uint8_t* glyphs) override {
        inner_.upload_font(glyphs);
        if (!seen) {
            font_at_first = inner_.font();
        }
    }
    void pump_input(int timeout_ms, platform::PumpReason reason) override { inner_.pump_input(timeout_ms, reason); }
    platform::TimeOfDay time_of_day() override { return inner_.time_of_day(); }
    [[noreturn]] void end(int exit_code) override { inner_.end(exit_code); }

    bool seen = false;
    int cursor_col = 1;
    int cursor_row = 1;
    platform::CursorShape cursor_shape = platform::CURSOR_HIDDEN;
    bool pointer_visible = false;
    int pointer_col = 1;
    int pointer_row = 1;
    std::array<std::uint8_t, platform::FONT_BYTES> font_at_first{};

private:
    platform::headless::HeadlessBackend& inner_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::cerr << "usage: krontvix_web_reference DATA_DIR WORK_DIR FIRST_FRAME.rgba SCREEN.bin HH:MM:SS [SCRIPT]\n";
        return 2;
    }
    int h = 0, m = 0, s = 0;
    if (std::sscanf(argv[5], "%d:%d:%d", &h, &m, &s) != 3 || chdir(argv[2]) != 0) {
        std::cerr << "krontvix_web_reference: bad time or work directory\n";
        return 2;
    }
    platform::set_data_directory(argv[1]);
    platform::set_root_directory(argv[2]);
    platform::headless::HeadlessBackend backend;
    backend.set_time(static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s));
    if (argc == 7 && !read_script(argv[6], backend)) {
        return 2;
    }
    platform::reset_state();
    // A state folder of its own, gone at the end: the run's working copy
    // is never left among the user's.
    std::string state = (std::filesystem::temp_directory_path() / "krontvix-reference-XXXXXX").string();
    if (mkdtemp(state.data()) == nullptr) {
        std::cerr << "krontvix_web_reference: no state folder\n";
        return 2;
    }
    platform::set_state_directory(state.c_str());
    struct RemoveState {
        const std::string& path;
        ~RemoveState() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } remove_state{state};
    FirstFrameWatch watch(backend);
    platform::install_backend(&watch);
    char name[] = "krontvix";
    char* args[] = {name, nullptr};
    try {
        editor::main(1, args);
    } catch (const platform::headless::ProgramEnded&) {
    } catch (const platform::headless::ScriptSpent&) {
    }
    if (backend.frames().empty()) {
        std::cerr << "krontvix_web_reference: the program showed nothing\n";
        return 1;
    }
    using namespace platform::render;
    FrameInput first;
    first.screen = backend.frames().front().data();
    first.font = watch.font_at_first.data();
    first.cursor_col = watch.cursor_col;
    first.cursor_row = watch.cursor_row;
    first.cursor_shape = watch.cursor_shape;
    first.pointer_visible = watch.pointer_visible;
    first.pointer_col = watch.pointer_col;
    first.pointer_row = watch.pointer_row;
    std::vector<std::uint32_t> image(IMAGE_PIXELS);
    render_frame(first, image.data());
    std::vector<std::uint8_t> rgba(image.size() * 4);
    for (std::size_t i = 0; i < image.size(); ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(image[i] >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(image[i] >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(image[i]);
        rgba[i * 4 + 3] = 0xFF;
    }
    std::vector<std::uint8_t> screen(platform::video_memory(), platform::video_memory() + platform::SCREEN_BYTES);
    screen.push_back(static_cast<std::uint8_t>(platform::cursor_col()));
    screen.push_back(static_cast<std::uint8_t>(platform::cursor_row()));
    screen.push_back(static_cast<std::uint8_t>(platform::cursor_shape()));
    const bool ok = write_file(argv[3], rgba.data(), rgba.size()) && write_file(argv[4], screen.data(), screen.size());
    return ok ? 0 : 1;
}

// Makes the README's two pictures of the editing screen from the real
// program: the editor starts headless on the sample levels, and its screen
// is drawn as the window draws it (our tile font) and as a terminal shows
// it (the terminal backend's painter read back by a terminal emulator,
// libvterm, each cell drawn in the standard font with the emulator's
// colours).  The same run draws the program's icon: the player's tile in
// our tile font, four times its size.
//
//   krontvix_readme_pictures write DATA_DIR OUT_DIR   writes window.png, terminal.png, krontvix.png
//   krontvix_readme_pictures check DATA_DIR PNG_DIR   exit 1 when a picture differs
//
// DATA_DIR holds the program's files and SAMPLE.DAT.

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "platform/host/host.h"
#include "platform/render/png_file.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#include "platform/terminal/screen_painter.h"
#include "model/map_view.h"
#include "program/program.h"
#include "terminal_test_support.h"

namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint32_t>;
using platform::render::IMAGE_HEIGHT;
using platform::render::IMAGE_PIXELS;
using platform::render::IMAGE_WIDTH;

// Runs the editor once and derives all three pictures from that one capture of screen and font.
// The window picture renders the capture directly, the terminal picture first sends it through
// painter and emulator, and the icon renders a single tile with the captured font. main then
// either stores the pictures or compares them with the stored ones, pixel by pixel rather than by
// file bytes. The capture changes the process's working directory for a while, so paths used
// during it must be absolute.
struct Capture {
    platform::headless::Screen screen{};
    // Used by the window picture and the icon; the terminal picture is drawn with STANDARD_FONT
    // instead.
    std::array<std::uint8_t, platform::FONT_BYTES> font{};
};

// Runs the program on a copy of the sample levels until its first full
// editing screen, then leaves with Escape.
bool capture_editing_screen(const fs::path& data_dir, Capture& out) {
    char pattern[] = "/tmp/krontvix-pictures-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return false;
    }
    const fs::path scratch = pattern;
    std::error_code ec;
    fs::copy_file(data_dir / "SAMPLE.DAT", scratch / "LEVELS.DAT", ec);
    // Remembered because the scratch folder is left before it is removed, and because main
    // resolves a relative PNG_DIR against the starting folder.
    const fs::path previous = fs::current_path();
    bool captured = false;
    if (!ec && chdir(scratch.c_str()) == 0) {
        platform::headless::HeadlessBackend backend;
        // The callback runs inside editor::main below, so screen and font are copied while the
        // program is still up. It holds references to out, captured and backend, which all outlive
        // the run.
        backend.idle(2).then([&] {
            std::memcpy(out.screen.data(), platform::video_memory(), out.screen.size());
            out.font = backend.font();
            captured = true;
        });
        backend.key(platform::keys::ESCAPE);
        platform::install_backend(&backend);
        platform::set_data_directory(data_dir.c_str());
        // argv takes non-const strings, so the name is a writable array and not a literal.
        char name[] = "krontvix";
        char* argv[] = {name, nullptr};
        try {
            editor::main(1, argv);
        } catch (const platform::headless::ProgramEnded&) {
        } catch (const platform::headless::ScriptSpent&) {
            // Drops a capture already made: a run that ends this way counts as failed, while
            // ProgramEnded leaves captured as the callback set it.
            captured = false;
        }
        // The backend is local to this block, so it is uninstalled before it is destroyed.
        platform::install_backend(nullptr);
        if (chdir(previous.c_str()) != 0) {
            std::perror("chdir");
        }
    } else {
        std::fprintf(stderr, "cannot set up %s: %s\n", scratch.c_str(), ec.message().c_str());
    }
    // A failed removal only lands in ec and does not change the result.
    fs::remove_all(scratch, ec);
    return captured;
}

// The frame only points into the capture, which must therefore live until render_frame returns.
Pixels window_picture(const Capture& c) {
    platform::render::FrameInput frame;
    frame.screen = c.screen.data();
    frame.font = c.font.data();
    Pixels pixels(IMAGE_PIXELS);
    platform::render::render_frame(frame, pixels.data());
    return pixels;
}

// Any change the painter or the emulator makes to a character or colour shows in the picture,
// since the cells are rebuilt from the emulator and not taken from the capture.
Pixels terminal_picture(const Capture& c) {
    std::string bytes;
    platform::terminal::ScreenPainter painter;
    painter.paint(c.screen.data(), platform::terminal::CursorView{}, bytes);
    terminal_test::Emulator terminal(platform::SCREEN_ROWS, platform::SCREEN_COLS);
    terminal.feed(bytes);
    // The emulator's cells back as characters and attributes.  The palette
    // mapping between VGA and terminal colour numbers is its own inverse.
    std::map<char32_t, std::uint8_t> codes{{0, ' '}};
    // Counts down so that the lowest code wins where several map to one character. Code 0 is left
    // out, and an emulator cell without a character becomes a space through the initial entry.
    for (std::size_t code = 255; code > 0; --code) {
        codes[platform::CP437_TO_UNICODE[code]] = static_cast<std::uint8_t>(code);
    }
    platform::headless::Screen shown{};
    for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
        for (int col = 1; col <= platform::SCREEN_COLS; ++col) {
            const terminal_test::Cell cell = terminal.cell(col, row);
            // A negative colour stands for the terminal's default, drawn here as 7 on 0.
            const int fg = cell.fg < 0 ? 7 : terminal_test::palette_of_vga(cell.fg);
            const int bg = cell.bg < 0 ? 0 : terminal_test::palette_of_vga(cell.bg);
            // Emulator rows and columns start at 1, and a screen cell takes two bytes, character
            // then attribute. With 80 columns, row 2, column 3 lands at (80 + 2) * 2 = 164.
            const std::size_t at = static_cast<std::size_t>(((row - 1) * platform::SCREEN_COLS + (col - 1)) * 2);
            const auto code = codes.find(cell.ch);
            // A character with no code in the table appears as a question mark, so it shows up as
            // a difference in check mode.
            shown[at] = code != codes.end() ? code->second : std::uint8_t{'?'};
            // Blink takes the top bit, which leaves three bits for the background: foreground 14
            // on background 1 gives 0x1E, or 0x9E when blinking.
            shown[at + 1] = static_cast<std::uint8_t>((bg & 7) << 4 | (fg & 15) | (cell.blink ? 0x80 : 0));
        }
    }
    platform::render::FrameInput frame;
    frame.screen = shown.data();
    frame.font = platform::render::STANDARD_FONT;
    Pixels pixels(IMAGE_PIXELS);
    platform::render::render_frame(frame, pixels.data());
    return pixels;
}

constexpr int ICON_SIZE = 64;
// Together with ICON_SIZE this fixes the source height: 64 / 4 = 16 pixel rows are read from the
// rendered cell.
constexpr int ICON_SCALE = 4;
constexpr std::uint8_t PLAYER_TILE = 3;

// The tile is put in the top left cell of an otherwise zeroed screen, rendered as a full frame,
// and only that cell's corner is enlarged.
Pixels icon_picture(const Capture& c) {
    platform::headless::Screen screen{};
    screen[0] = builtin_tile_looks[PLAYER_TILE].ch;
    screen[1] = builtin_tile_looks[PLAYER_TILE].attr;
    platform::render::FrameInput frame;
    frame.screen = screen.data();
    frame.font = c.font.data();
    Pixels cells(IMAGE_PIXELS);
    platform::render::render_frame(frame, cells.data());
    Pixels icon(ICON_SIZE * ICON_SIZE, platform::render::VGA_PALETTE[0]);
    // Centres the tile sideways: a cell 8 pixels wide becomes 32, leaving 16 on each side. Those
    // strips keep the palette's colour 0.
    const int left = (ICON_SIZE - platform::render::CELL_WIDTH * ICON_SCALE) / 2;
    for (int y = 0; y < ICON_SIZE; ++y) {
        for (int x = 0; x < platform::render::CELL_WIDTH * ICON_SCALE; ++x) {
            // Integer division repeats each source pixel in a 4 x 4 block: y 5 and x 9 of the
            // enlarged tile read row 1, column 2.
            icon[static_cast<std::size_t>(y * ICON_SIZE + left + x)] =
                cells[static_cast<std::size_t>(y / ICON_SCALE * IMAGE_WIDTH + x / ICON_SCALE)];
        }
    }
    return icon;
}

// Pixels are stored row by row without padding, width * height of them; read_png and the writer
// rely on that.
struct Picture {
    const char* name;
    int width;
    int height;
    Pixels pixels;
};

// Returns false for an unreadable file and for a wrong size alike. The size is checked before
// decoding, so the buffer always fits the image.
bool read_png(const fs::path& path, const Picture& want, Pixels& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian host
    if (static_cast<int>(image.width) != want.width || static_cast<int>(image.height) != want.height) {
        // Needed on this path because png_image_finish_read, which otherwise releases the reader's
        // state, is not reached.
        png_image_free(&image);
        return false;
    }
    pixels.assign(static_cast<std::size_t>(want.width * want.height), 0);
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

}  // namespace

// Exit status 0 means written or equal, 1 that at least one picture differs or cannot be read, and
// 2 wrong usage, a failed capture or a failed write.
int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fputs("usage: krontvix_readme_pictures write|check DATA_DIR PNG_DIR\n", stderr);
        return 2;
    }
    const bool write = std::strcmp(argv[1], "write") == 0;
    // Made absolute now because the capture changes directory before it hands this path to the
    // program.
    const fs::path data_dir = fs::absolute(argv[2]);
    const fs::path png_dir = argv[3];
    Capture capture;
    if (!capture_editing_screen(data_dir, capture)) {
        std::fputs("the program did not reach its editing screen\n", stderr);
        return 2;
    }
    const Picture pictures[] = {
        {"window.png", IMAGE_WIDTH, IMAGE_HEIGHT, window_picture(capture)},
        {"terminal.png", IMAGE_WIDTH, IMAGE_HEIGHT, terminal_picture(capture)},
        {"krontvix.png", ICON_SIZE, ICON_SIZE, icon_picture(capture)},
    };
    int status = 0;
    for (const Picture& picture : pictures) {
        const fs::path path = png_dir / picture.name;
        if (write) {
            std::string error;
            if (!platform::render::write_png_file(path.string(), picture.width, picture.height,
                                                  picture.pixels.data(), error)) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
                // Writing stops at the first failure, and pictures already written stay. Checking
                // goes through all three, so one run reports every difference.
                return 2;
            }
            continue;
        }
        Pixels committed;
        if (!read_png(path, picture, committed)) {
            std::fprintf(stderr, "%s: cannot be read as a %d x %d PNG\n", path.c_str(), picture.width,
                         picture.height);
            status = 1;
        } else if (committed != picture.pixels) {
            std::fprintf(stderr, "%s is not what the program shows now; remake it with: "
                                 "krontvix_readme_pictures write data doc/pictures\n",
                         path.c_str());
            status = 1;
        }
    }
    return status;
}

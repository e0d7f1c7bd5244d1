// --render: a level, every level, or a contact sheet of them, as PNG.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/platform.h"
#include "tools/pictures.h"
#include "tools/png.h"
#include "tools/runs.h"
#include "tools/tool_files.h"

namespace tools {
namespace {

constexpr int MAX_SCALE = 8;
// Threads that draw and encode the pictures of --render all.
constexpr unsigned RENDER_WORKERS = 8;

unsigned worker_count() {
    // The library may return 0 when it cannot tell the number of cores; one worker is used then.
    // The result lies between 1 and 8.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(cores == 0 ? 1u : cores, RENDER_WORKERS);
}

// The directory for --render all: made when it is not there.
bool prepare_directory(const std::string& dir) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory is accepted as the directory.
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            const std::string kind = platform::file_kind_text(st.st_mode);
            fail_file(dir, kind.empty() ? "not a directory" : "not a directory: " + kind);
            return false;
        }
        return true;
    }
    // Creation is tried just for a name that does not exist. Another error, such as a parent that
    // may not be searched, is reported as it is.
    if (errno != ENOENT) {
        fail_file(dir, std::strerror(errno));
        return false;
    }
    // One directory is made and no parents: for a/b with a missing, mkdir fails and its reason is
    // shown. The process's umask narrows the mode.
    if (mkdir(dir.c_str(), 0777) != 0) {
        fail_file(dir, std::string("cannot make the directory: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// Every level into the directory as 001.png to 111.png.  Each worker draws,
// encodes and writes whole levels; the first failure in level order is the
// one reported, and no level is started after a failure.
int render_all(const Levels& levels, const std::uint8_t* font, const PictureStyle& style, const std::string& out) {
    if (!prepare_directory(out)) {
        return 2;
    }
    const std::string dir = out.ends_with('/') ? out : out + "/";
    // A slot for each level lets the workers store their errors without a lock; the slots are read
    // after the joins.
    std::vector<std::string> errors(LEVEL_COUNT);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        Picture picture;
        std::string bytes;
        // The flag is read after a number is taken, so a worker that is busy when another fails
        // still finishes and writes its own picture. Pictures written before a failure stay in the
        // directory.
        for (int i = next++; i < LEVEL_COUNT && !failed; i = next++) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d.png", i + 1);
            std::string& error = errors[static_cast<std::size_t>(i)];
            draw_level(levels[static_cast<std::size_t>(i)], i + 1, font, style, picture);
            if (!encode_png(picture.width, picture.height, picture.pixels.data(), bytes, error)) {
                // error refers to the level's slot, and text left in it is what marks the level as
                // failed in the scan below.
                error = platform::shown_path(dir + name) + ": " + error;
                failed = true;
            } else if (std::string reason; !platform::save_whole_file(dir + name, bytes.data(), bytes.size(), reason)) {
                error = platform::shown_path(dir + name) + ": " + reason;
                failed = true;
            }
        }
    };
    std::vector<std::thread> workers;
    // One thread fewer than worker_count, since the calling thread runs work as well.
    for (unsigned k = 1; k < worker_count(); ++k) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& t : workers) {
        t.join();
    }
    for (const std::string& e : errors) {
        // Slots are in level order, so if levels 9 and 12 both failed, the message for level 9 is
        // returned.
        if (!e.empty()) {
            return fail(e);
        }
    }
    return 0;
}

// The PNG is complete in memory before the output is touched, so a failed encoding writes nothing
// to it.
int write_picture(const Picture& picture, const std::string& out) {
    std::string bytes;
    std::string error;
    if (!encode_png(picture.width, picture.height, picture.pixels.data(), bytes, error)) {
        return fail_file(out, error);
    }
    return write_result_file(out, bytes) ? 0 : 2;
}

}  // namespace

// Checks the options and the level first, then loads the encoder, then reads the levels, looks and
// font, and draws last. A mistake in the arguments is thus reported before any file is read.
// positional[0] is the level or "all", positional[1] the levels file.
int run_render(const Arguments& args) {
    PictureStyle style;
    // Without the option the scale stays at the 1 that PictureStyle starts with.
    if (args.has(OPT_SCALE) && !parse_number(args.scale, 1, MAX_SCALE, style.scale)) {
        return fail("--scale " + platform::shown_path(args.scale) + ": not a scale (1-" + std::to_string(MAX_SCALE) + ")");
    }
    if (args.has(OPT_CELL)) {
        if (args.cell != "8x16" && args.cell != "16x16") {
            return fail("--cell " + platform::shown_path(args.cell) + ": not a cell size (8x16 or 16x16)");
        }
        style.square = args.cell == "16x16";
    }
    style.title = args.has(OPT_TITLE);
    const bool all = args.positional[0] == "all";
    int number = 0;
    if (!all && !parse_number(args.positional[0], 1, LEVEL_COUNT, number)) {
        return fail("level " + platform::shown_path(args.positional[0]) + ": not a level number (1-111) or all");
    }
    if (args.has(OPT_SHEET) && args.has(OPT_OUTPUT)) {
        return fail("--sheet and --output cannot be used together");
    }
    if (args.has(OPT_SHEET) && !all) {
        return fail("--sheet draws all levels: give all as the level");
    }
    // At most one of the two options is set at this point; the next check turns away the case of
    // neither.
    const std::string& out = args.has(OPT_SHEET) ? args.sheet : args.output;
    if (!args.has(OPT_SHEET) && !args.has(OPT_OUTPUT)) {
        return fail("--render needs --output OUT or --sheet OUT (see krontvix --help)");
    }
    if (out.empty()) {
        return fail(std::string(args.has(OPT_SHEET) ? "--sheet" : "--output") + ": an empty name");
    }
    // A sheet is one picture and may go to standard output; 111 separate files may not.
    if (all && !args.has(OPT_SHEET) && is_standard_output(out)) {
        return fail("--render all writes a directory: standard output takes one picture (--sheet -)");
    }
    if (args.has(OPT_LOOKS) && args.looks.empty()) {
        return fail("--looks: an empty name");
    }
    std::string error;
    // Done before the levels are read, and before render_all starts threads that encode.
    if (!load_png_encoder(error)) {
        return fail(error);
    }
    Levels levels;
    // The looks are loaded after the levels have been read successfully; an empty name stands for
    // the option not being given.
    if (!read_levels(args.positional[1], levels) || !load_looks(args.positional[1], args.has(OPT_LOOKS) ? args.looks : "")) {
        return 2;
    }
    static std::uint8_t font[platform::FONT_BYTES];
    load_tile_font(args.positional[1], font);
    Picture picture;
    if (args.has(OPT_SHEET)) {
        draw_sheet(levels, font, style, worker_count(), picture);
        return write_picture(picture, out);
    }
    if (all) {
        return render_all(levels, font, style, out);
    }
    // Users count levels from 1 and the array from 0; the number itself is passed on for the band.
    draw_level(levels[static_cast<std::size_t>(number - 1)], number, font, style, picture);
    return write_picture(picture, out);
}

}  // namespace tools

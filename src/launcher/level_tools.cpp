// krontvix --list, --check, --render and --diff: levels files from a shell.
//
// The levels file is read whole from any host path and must have the size of
// 111 levels, as the editor requires; the checks, the tile looks and the
// look of unknown codes are the editor's own.  A picture is the level's 60 x
// 24 tiles drawn by the window's renderer with the tile font and the looks
// of KRONTVIX.ATR, found where the editor finds them.

#include "launcher/level_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/tile_looks.h"
#include "model/level_checks.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "platform/cp437.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#ifdef KRONTVIX_HAVE_PNG
#include "platform/render/png_file.h"
#include "model/model_state.h"
#endif

namespace launcher {

const char* const level_tools_usage =
    "Levels files from a shell, without the screen (exit 0; 1 when problems or\n"
    "differences are found; 2 for bad usage or a file that cannot be read):\n"
    "  krontvix --list FILE [--json]\n"
    "      one line for each level: name, gravity, infotrons needed and on the\n"
    "      map, problems; --json: one JSON array\n"
    "  krontvix --check FILE [LEVEL...] [--json]\n"
    "      the problems of every level, or of the levels named (1-111)\n"
    "  krontvix --render LEVEL|all FILE --output OUT [--scale N]\n"
    "      a level as a PNG picture, 480 x 384 pixels times N (1-8); all: every\n"
    "      level into the directory OUT, as 001.png to 111.png\n"
    "  krontvix --diff FILE1 FILE2\n"
    "      what differs between the levels of two files\n";

namespace {

// NONE stands for no tool option seen so far, which is how parse_arguments notices a second one.
enum class Tool { NONE, LIST, CHECK, RENDER, DIFF };

// At this scale a picture is 3840 x 3072 pixels, about 47 MB at four bytes a pixel, and each
// render worker holds its own.
constexpr int MAX_SCALE = 8;
// Workers that draw and write the pictures of --render all.
constexpr unsigned RENDER_WORKERS = 8;
// Changed cells a comparison lists one by one for each level.
constexpr int CELLS_LISTED = 5;

// The command line as parsed, with values still unchecked: each run_ function decides which
// options and how many positionals it accepts. The has_ flags tell an option given with an empty
// value from one not given, so "--scale=" reaches parse_number and is refused there.
struct Arguments {
    Tool tool = Tool::NONE;
    const char* tool_name = "";
    bool json = false;
    bool has_output = false;
    std::string output;
    bool has_scale = false;
    std::string scale;
    std::vector<std::string> positional;
};

using Levels = std::vector<LevelRecord>;


// Returns the exit status for bad usage or unreadable files, so a tool can write "return
// fail(...)". Functions that return bool drop the result and return false, and their caller
// supplies the 2.
int fail(const std::string& message) {
    std::fprintf(stderr, "krontvix: %s\n", message.c_str());
    return 2;
}

int fail_file(const std::string& path, const std::string& reason) { return fail(platform::shown_path(path) + ": " + reason); }

Tool tool_of(std::string_view a) {
    if (a == "--list") return Tool::LIST;
    if (a == "--check") return Tool::CHECK;
    if (a == "--render") return Tool::RENDER;
    if (a == "--diff") return Tool::DIFF;
    return Tool::NONE;
}

// False with a message on standard error for an argument that no tool takes.
bool parse_arguments(int argc, char** argv, Arguments& args) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A lone "-" and an empty argument count as positionals, as does everything after "--". A
        // file whose name starts with a dash therefore has to follow "--".
        if (options_ended || a.size() < 2 || a[0] != '-') {
            args.positional.emplace_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
        } else if (const Tool t = tool_of(a); t != Tool::NONE) {
            // Naming the same tool twice is refused as well, since only the presence of an earlier
            // one is tested.
            if (args.tool != Tool::NONE) {
                fail(std::string(args.tool_name) + " and " + std::string(a) + " cannot be used together");
                return false;
            }
            args.tool = t;
            args.tool_name = argv[i];
        } else if (a == "--json") {
            args.json = true;
        } else if (a == "--output" || a == "--scale") {
            // The next argument is taken as the value whatever it looks like, so "--output --json"
            // names a file called "--json". An option given again replaces the earlier value.
            if (i + 1 >= argc) {
                fail(std::string(a) + " needs a value");
                return false;
            }
            (a == "--output" ? args.has_output : args.has_scale) = true;
            (a == "--output" ? args.output : args.scale) = argv[++i];
        } else if (a.starts_with("--output=")) {
            args.has_output = true;
            // 9 is the length of "--output=", and the 8 below that of "--scale=".
            args.output = a.substr(9);
        } else if (a.starts_with("--scale=")) {
            args.has_scale = true;
            args.scale = a.substr(8);
        } else {
            fail("unknown option " + platform::shown_path(a) + " (see krontvix --help)");
            return false;
        }
    }
    return true;
}

// A whole decimal number within [low, high], nothing else.
bool parse_number(const std::string& text, int low, int high, int& value) {
    // Four digits at most keep v within 9999, so the sum cannot overflow. Leading zeros are
    // accepted up to that length: "0012" gives 12, "00012" is refused. On failure `value` keeps
    // what it held.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    int v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

// -------------------------------------------------------------- files ---

// Reads a levels file whole; false with the message shown.
bool read_levels(const std::string& path, Levels& levels) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer. The type and size are
    // then taken from the open descriptor, so they belong to the very file that is read, even if
    // the path is replaced meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail_file(path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        fail_file(path, std::strerror(errno));
        close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fail_file(path, "is a directory, not a levels file");
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        fail_file(path, "not a regular file");
        close(fd);
        return false;
    }
    // The format has no header to recognise, so the exact size, 111 * 1536 = 170496 bytes, is the
    // only test of the contents.
    if (st.st_size != LEVELS_FILE_SIZE) {
        fail_file(path, "not a levels file: " + std::to_string(st.st_size) + " bytes, a levels file has " +
                            std::to_string(LEVELS_FILE_SIZE));
        close(fd);
        return false;
    }
    levels.assign(LEVEL_COUNT, LevelRecord{});
    // The file's bytes go straight into the records, which works only while LevelRecord has
    // exactly the layout of a record in the file, without padding.
    auto* bytes = reinterpret_cast<char*>(levels.data());
    std::size_t done = 0;
    const auto size = static_cast<std::size_t>(LEVELS_FILE_SIZE);
    // One read may deliver less than was asked for, so the loop goes on from `done`. An
    // interrupted call is repeated; a result of 0 means that the file became shorter after fstat.
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail_file(path, n < 0 ? std::strerror(errno) : "shorter than its size says");
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return true;
}

// Writes the text to standard output; false (with the message) when it
// cannot, as on a full disk.
bool write_output(const std::string& text) {
    // Without the flush, a full disk could go unnoticed until the program ends, after the exit
    // status has been chosen.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        fail(std::string("standard output: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// ------------------------------------------------------------ texts ---

// The name as the UTF-8 of its glyphs: control bytes show as their pictures.
std::string name_glyphs(const LevelRecord& level) {
    std::string out;
    const int n = level_name_length(level);
    for (int i = 0; i < n; ++i) {
        platform::append_glyph(out, static_cast<std::uint8_t>(level.name[i]));
    }
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            // Backslash, "u", four digits and the closing null make seven.
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string problem_text(const LevelProblem& p) {
    char text[96];
    describe_problem(p, text, sizeof text);
    return text;
}

// "level 12: " or "level 12, x 10, y 7: ".
std::string problem_place(int number, const LevelProblem& p) {
    std::string out = "level " + std::to_string(number);
    // A negative x marks a problem without a cell, and then no position is shown;
    // append_json_problems uses the same test.
    if (p.x >= 0) {
        out += ", x " + std::to_string(p.x) + ", y " + std::to_string(p.y);
    }
    return out + ": ";
}

// The fields that --list shows, as the members of a JSON object.
void append_json_level(std::string& out, int number, const LevelRecord& level, const LevelCheck& check) {
    // The object is left open on purpose: run_check adds the "problems" member before closing it,
    // and run_list closes it at once.
    out += "{\"level\": " + std::to_string(number) + ", \"name\": ";
    append_json_string(out, name_glyphs(level));
    out += ", \"gravity\": ";
    out += level.gravity != 0 ? "true" : "false";
    out += ", \"infotrons_needed\": " + std::to_string(level.infotrons_needed);
    out += ", \"infotrons_on_map\": " + std::to_string(check.infotrons_on_map);
    out += ", \"empty\": ";
    out += check.empty ? "true" : "false";
    out += ", \"problem_count\": " + std::to_string(check.total);
}

void append_json_problems(std::string& out, const LevelCheck& check) {
    out += ", \"problems\": [";
    // The array holds check.problem_count entries, whereas the JSON member called "problem_count"
    // carries check.total.
    for (int i = 0; i < check.problem_count; ++i) {
        const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
        out += i == 0 ? "" : ", ";
        out += "{\"kind\": \"";
        out += problem_kind_names[p.kind];
        out += "\"";
        if (p.x >= 0) {
            out += ", \"x\": " + std::to_string(p.x) + ", \"y\": " + std::to_string(p.y);
        }
        if (p.kind == PROBLEM_UNKNOWN_TILE) {
            out += ", \"tile\": " + std::to_string(p.value);
        }
        out += ", \"message\": ";
        append_json_string(out, problem_text(p));
        out += "}";
    }
    out += "]";
}

// ------------------------------------------------------------- tools ---

int run_list(const Arguments& args) {
    if (args.positional.size() != 1 || args.has_output || args.has_scale) {
        return fail("--list takes one FILE and --json (see krontvix --help)");
    }
    Levels levels;
    if (!read_levels(args.positional[0], levels)) {
        return 2;
    }
    std::string out;
    LevelCheck check;
    if (args.json) {
        out += "[\n";
    } else {
        out += "LEVEL  NAME                     GRAVITY  NEEDED  ON MAP  PROBLEMS\n";
    }
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const LevelRecord& level = levels[static_cast<std::size_t>(i)];
        check_level(level, check);
        if (args.json) {
            out += "  ";
            append_json_level(out, i + 1, level, check);
            // The closing brace left out by append_json_level comes here. The last object gets no
            // comma, because JSON allows none before the closing bracket.
            out += i + 1 < LEVEL_COUNT ? "},\n" : "}\n";
            continue;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%5d  ", i + 1);
        out += number;
        out += name_glyphs(level);
        // The padding is counted from the name's length in the record and not from the text in
        // `out`, since a glyph can take several bytes in UTF-8. A printf field width would count
        // those bytes and shift the columns.
        out.append(static_cast<std::size_t>(LEVEL_NAME_LENGTH - level_name_length(level)), ' ');
        char rest[64];
        std::snprintf(rest, sizeof rest, "  %-7s  %6d  %6d  %8d\n", level.gravity != 0 ? "on" : "off",
                      level.infotrons_needed, check.infotrons_on_map, check.total);
        out += rest;
    }
    if (args.json) {
        out += "]\n";
    }
    return write_output(out) ? 0 : 2;
}

int run_check(const Arguments& args) {
    if (args.positional.empty() || args.has_output || args.has_scale) {
        return fail("--check takes a FILE, level numbers and --json (see krontvix --help)");
    }
    std::vector<int> chosen;
    // The numbers are checked before the file is opened, so a bad one is reported first. They keep
    // their order and are not made unique: a level named twice is checked, listed and counted
    // twice.
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        int n = 0;
        if (!parse_number(args.positional[i], 1, LEVEL_COUNT, n)) {
            return fail("level " + platform::shown_path(args.positional[i]) + ": not a level number (1-111)");
        }
        chosen.push_back(n);
    }
    Levels levels;
    if (!read_levels(args.positional[0], levels)) {
        return 2;
    }
    // With no level named, all are checked, in file order.
    if (chosen.empty()) {
        for (int n = 1; n <= LEVEL_COUNT; ++n) {
            chosen.push_back(n);
        }
    }
    std::string out = args.json ? "[\n" : "";
    LevelCheck check;
    int problems = 0;
    int levels_with_problems = 0;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const int number = chosen[k];
        const LevelRecord& level = levels[static_cast<std::size_t>(number - 1)];
        check_level(level, check);
        problems += check.total;
        levels_with_problems += check.total > 0 ? 1 : 0;
        if (args.json) {
            out += "  ";
            append_json_level(out, number, level, check);
            append_json_problems(out, check);
            out += k + 1 < chosen.size() ? "},\n" : "}\n";
            continue;
        }
        for (int i = 0; i < check.problem_count; ++i) {
            const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
            out += problem_place(number, p) + problem_text(p) + "\n";
        }
    }
    const int checked = static_cast<int>(chosen.size());
    if (args.json) {
        out += "]\n";
    } else if (problems == 0) {
        out += "no problems in " + plural(checked, "level", "levels") + " checked\n";
    } else {
        out += plural(problems, "problem", "problems") + " in " +
               plural(levels_with_problems, "level", "levels") + " of " + std::to_string(checked) +
               " checked\n";
    }
    if (!write_output(out)) {
        return 2;
    }
    // 1 tells a script that problems were found, apart from the 2 of a run that could not be
    // completed.
    return problems == 0 ? 0 : 1;
}

// The looks the editor would start with here: the built-in table, with
// codes 0-35 from KRONTVIX.ATR when the current directory has a valid one.
void load_looks() {
    // Starting from the built-in table gives the codes from 36 up their looks, since the file
    // covers only 0 to 35. Unlike load_tile_looks, this creates no file when there is none to
    // open.
    tile_looks = builtin_tile_looks;
    const std::int16_t handle = platform::file_open(attribute_file_name, platform::OPEN_READ);
    if (handle < 0) {
        return;
    }
    const std::int32_t size = platform::file_seek(handle, 0, platform::SEEK_FROM_END);
    // The file is read into this buffer first, so a short read leaves the built-in table whole and
    // not half replaced.
    std::uint8_t bytes[ATTRIBUTE_FILE_SIZE];
    if (size != ATTRIBUTE_FILE_SIZE || platform::file_seek(handle, 0, platform::SEEK_FROM_START) != 0 ||
        platform::file_read(handle, bytes, sizeof bytes) != ATTRIBUTE_FILE_SIZE) {
        std::fprintf(stderr, "krontvix: %s: not an attribute file (%d bytes, one has %d); using the built-in looks\n",
                     attribute_file_name, size, ATTRIBUTE_FILE_SIZE);
    } else {
        for (std::size_t i = 0; i < ATTRIBUTE_FILE_SIZE / 2; ++i) {
            // Each look is two neighbouring bytes; code 35 takes bytes 70 and 71.
            tile_looks[i] = TileLook{bytes[i * 2], bytes[i * 2 + 1]};
        }
    }
    platform::file_close(handle);
}

// The tile font, looked up as the editor does (current directory, then the
// program's data directory); the standard font when there is none.
void load_tile_font(std::uint8_t* glyphs) {
    const std::int16_t handle = platform::file_open(font_file_names[0], platform::OPEN_READ);
    if (handle < 0) {
        std::fprintf(stderr, "krontvix: %s not found; drawing with the standard font\n", font_file_names[0]);
        std::memcpy(glyphs, platform::render::STANDARD_FONT, platform::FONT_BYTES);
        return;
    }
    // Glyphs a short file does not supply stay blank, as in the editor.
    std::memset(glyphs, 0, platform::FONT_BYTES);
    platform::file_read(handle, glyphs, platform::FONT_BYTES);
    platform::file_close(handle);
}

// A finished picture. The sizes are those after scaling, and the pixels lie row by row without
// gaps, width * height of them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The whole level, border included, as the window draws these cells, each
// pixel scale x scale.
void draw_level(const LevelRecord& level, const std::uint8_t* font, int scale, Picture& picture) {
    namespace w = platform::render;
    // Two bytes a cell, character then attribute, as the renderer expects its screen: 60 * 24 * 2
    // = 2880 bytes.
    std::uint8_t cells[LEVEL_WIDTH * LEVEL_HEIGHT * 2];
    for (int i = 0; i < LEVEL_WIDTH * LEVEL_HEIGHT; ++i) {
        const TileLook& look = tile_look(level.tiles[i]);
        cells[i * 2] = look.ch;
        cells[i * 2 + 1] = look.attr;
    }
    w::FrameInput frame;
    frame.screen = cells;
    frame.font = font;
    frame.cols = LEVEL_WIDTH;
    frame.rows = LEVEL_HEIGHT;
    const int width = LEVEL_WIDTH * w::CELL_WIDTH;
    const int height = LEVEL_HEIGHT * w::CELL_HEIGHT;
    std::vector<std::uint32_t> unscaled(static_cast<std::size_t>(width * height));
    w::render_frame(frame, unscaled.data());

    picture.width = width * scale;
    picture.height = height * scale;
    // At scale 1 the rendered pixels are the picture already, so the buffer is handed over without
    // a copy.
    if (scale == 1) {
        picture.pixels = std::move(unscaled);
        return;
    }
    // A worker passes the same Picture for level after level. What an earlier level left in the
    // buffer does no harm, as the loops below set each pixel again.
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        // Integer division repeats each source pixel: at scale 3 the columns 0 to 2 read pixel 0
        // and 3 to 5 read pixel 1. The rows repeat in the same way through y / scale.
        const std::uint32_t* from = unscaled.data() + static_cast<std::size_t>((y / scale) * width);
        std::uint32_t* to = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        for (int x = 0; x < picture.width; ++x) {
            to[x] = from[x / scale];
        }
    }
}

// Writes the picture as a PNG file; false with the reason in error.
bool write_picture(const std::string& path, const Picture& picture, std::string& error) {
#ifdef KRONTVIX_HAVE_PNG
    if (!platform::render::write_png_file(path, picture.width, picture.height, picture.pixels.data(), error)) {
        error = "cannot write: " + error;
        return false;
    }
    return true;
#else
    (void)path;
    (void)picture;
    error = "this build cannot write PNG files (libpng was missing)";
    return false;
#endif
}

// The directory for --render all: made when it is not there.
bool prepare_directory(const std::string& dir) {
    // stat follows links, so a link to a directory is accepted as one.
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            fail_file(dir, "not a directory");
            return false;
        }
        return true;
    }
    // Only the last part of the path is made; a missing parent directory is an error.
    if (mkdir(dir.c_str(), 0777) != 0) {
        fail_file(dir, std::string("cannot make the directory: ") + std::strerror(errno));
        return false;
    }
    return true;
}

int run_render(const Arguments& args) {
    // All arguments are checked before a file is read or a directory made, so bad usage leaves
    // nothing behind.
    if (args.positional.size() != 2 || args.json) {
        return fail("--render takes a LEVEL or all, a FILE, --output and --scale (see krontvix --help)");
    }
    if (!args.has_output || args.output.empty()) {
        return fail("--render needs --output OUT (see krontvix --help)");
    }
    int scale = 1;
    if (args.has_scale && !parse_number(args.scale, 1, MAX_SCALE, scale)) {
        return fail("--scale " + platform::shown_path(args.scale) + ": not a scale (1-" + std::to_string(MAX_SCALE) + ")");
    }
    const bool all = args.positional[0] == "all";
    int number = 0;
    if (!all && !parse_number(args.positional[0], 1, LEVEL_COUNT, number)) {
        return fail("level " + platform::shown_path(args.positional[0]) + ": not a level number (1-111) or all");
    }
    Levels levels;
    if (!read_levels(args.positional[1], levels)) {
        return 2;
    }
    // Filled before any worker starts and only read from then on, so the workers share it without
    // a lock.
    static std::uint8_t font[platform::FONT_BYTES];
    load_looks();
    load_tile_font(font);
    if (!all) {
        Picture picture;
        std::string error;
        draw_level(levels[static_cast<std::size_t>(number - 1)], font, scale, picture);
        return write_picture(args.output, picture, error) ? 0 : fail_file(args.output, error);
    }
    if (!prepare_directory(args.output)) {
        return 2;
    }
    // The pictures are drawn and written by a few workers at once, since
    // each file waits for the disk; the first failure, in level order, is
    // the one reported, and no worker starts a level after a failure.
    const std::string dir = args.output.ends_with('/') ? args.output : args.output + "/";
    // One slot for each level, so two workers do not write to the same string. An empty slot means
    // that no failure was recorded for that level.
    std::vector<std::string> errors(LEVEL_COUNT);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    // What each worker runs: it takes the next undrawn level until none is left or a failure is
    // seen. A worker busy at that moment still finishes its picture and may record a failure of
    // its own, so more than one slot can be filled.
    const auto work = [&] {
        Picture picture;
        // The atomic increment hands each index to one worker only. The counter may run past
        // LEVEL_COUNT, which simply ends the loops.
        for (int i = next++; i < LEVEL_COUNT && !failed; i = next++) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d.png", i + 1);
            draw_level(levels[static_cast<std::size_t>(i)], font, scale, picture);
            if (!write_picture(dir + name, picture, errors[static_cast<std::size_t>(i)])) {
                errors[static_cast<std::size_t>(i)] = platform::shown_path(dir + name) + ": " + errors[static_cast<std::size_t>(i)];
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is not known, which counts as one core
    // here. The loop starts at 1 because this thread works too: 4 cores start 3 threads, 16 cores
    // start 7.
    const unsigned cores = std::thread::hardware_concurrency();
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < std::min(cores == 0 ? 1u : cores, RENDER_WORKERS); ++k) {
        workers.emplace_back(work);
    }
    work();
    // The threads use `work` and the locals it captures by reference, so they must have ended
    // before `errors` is read or the function returns.
    for (std::thread& t : workers) {
        t.join();
    }
    for (const std::string& e : errors) {
        if (!e.empty()) {
            return fail(e);
        }
    }
    return 0;
}

std::string quoted_name(const LevelRecord& level) { return "\"" + name_glyphs(level) + "\""; }

const char* on_off(std::uint8_t gravity) { return gravity != 0 ? "on" : "off"; }

// The differences of one level, one a line; empty when the levels are equal.
std::string level_differences(int number, const LevelRecord& a, const LevelRecord& b) {
    const std::string at = "level " + std::to_string(number);
    std::string out;
    // The whole name field is compared, while name_glyphs shows only the first level_name_length
    // bytes. Names that look the same can therefore still differ, and the first branch says so
    // instead of printing the same name twice.
    if (std::memcmp(a.name, b.name, LEVEL_NAME_LENGTH) != 0) {
        if (name_glyphs(a) == name_glyphs(b)) {
            out += at + ": name " + quoted_name(a) + ", bytes after its end differ\n";
        } else {
            out += at + ": name " + quoted_name(a) + " -> " + quoted_name(b) + "\n";
        }
    }
    if (a.gravity != b.gravity) {
        out += at + ": gravity " + on_off(a.gravity) + " -> " + on_off(b.gravity);
        // Two different bytes that are both non-zero would read "on -> on", so the values are
        // added: 1 and 2 give "on -> on (byte 1 -> 2)".
        if ((a.gravity != 0) == (b.gravity != 0)) {
            out += " (byte " + std::to_string(a.gravity) + " -> " + std::to_string(b.gravity) + ")";
        }
        out += "\n";
    }
    if (a.infotrons_needed != b.infotrons_needed) {
        out += at + ": infotrons needed " + std::to_string(a.infotrons_needed) + " -> " +
               std::to_string(b.infotrons_needed) + "\n";
    }
    // The cell lines are gathered apart from `out`, because the line with their total has to come
    // first and the total is known only after the loop.
    int changed = 0;
    std::string cells;
    for (int i = 0; i < LEVEL_WIDTH * LEVEL_HEIGHT; ++i) {
        // The counter is raised for each differing cell, even beyond the limit, so that the total
        // is right: with 8 changes 5 are listed and 8 reported. Cells run row by row, so index 130
        // is x 10, y 2.
        if (a.tiles[i] != b.tiles[i] && ++changed <= CELLS_LISTED) {
            cells += at + ", x " + std::to_string(i % LEVEL_WIDTH) + ", y " + std::to_string(i / LEVEL_WIDTH) +
                     ": tile " + std::to_string(a.tiles[i]) + " -> " + std::to_string(b.tiles[i]) + "\n";
        }
    }
    if (changed > 0) {
        out += at + ": " + plural(changed, "cell changed", "cells changed") +
               (changed > CELLS_LISTED ? ", the first " + std::to_string(CELLS_LISTED) + ":\n" : ":\n") + cells;
    }
    // The bytes the editor carries unchanged.
    const auto* ra = reinterpret_cast<const std::uint8_t*>(&a);
    const auto* rb = reinterpret_cast<const std::uint8_t*>(&b);
    int other = 0;
    for (std::size_t i = 0; i < LEVEL_RECORD_SIZE; ++i) {
        // Bytes covered by the messages above are left out, so that a difference is not reported
        // twice. The first test relies on the tiles standing at the start of the record.
        const bool known = i < sizeof a.tiles || i == offsetof(LevelRecord, gravity) ||
                           i == offsetof(LevelRecord, infotrons_needed) ||
                           (i >= offsetof(LevelRecord, name) && i < offsetof(LevelRecord, name) + LEVEL_NAME_LENGTH);
        other += !known && ra[i] != rb[i] ? 1 : 0;
    }
    if (other > 0) {
        out += at + ": " + plural(other, "other byte", "other bytes") + " of level data differ" +
               (other == 1 ? "s" : "") + "\n";
    }
    return out;
}

int run_diff(const Arguments& args) {
    if (args.positional.size() != 2 || args.json || args.has_output || args.has_scale) {
        return fail("--diff takes two FILEs (see krontvix --help)");
    }
    Levels first;
    Levels second;
    // The second file is not read when the first fails, so one message appears for one cause.
    if (!read_levels(args.positional[0], first) || !read_levels(args.positional[1], second)) {
        return 2;
    }
    std::string out;
    int differing = 0;
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const std::string d = level_differences(i + 1, first[static_cast<std::size_t>(i)], second[static_cast<std::size_t>(i)]);
        out += d;
        // An empty text means an equal level, so level_differences has to put out a line for
        // whatever it finds, or the summary and the exit status would call the files the same.
        differing += d.empty() ? 0 : 1;
    }
    out += differing == 0 ? std::string("the files hold the same levels\n")
                          : plural(differing, "level differs", "levels differ") + "\n";
    if (!write_output(out)) {
        return 2;
    }
    return differing == 0 ? 0 : 1;
}

}  // namespace

// Tells by spelling alone whether an option belongs to the level tools. A value that follows a
// separate "--output" or "--scale" is not recognised, so the caller has to allow for it.
bool is_level_tool_option(const char* arg) {
    const std::string_view a = arg;
    return tool_of(a) != Tool::NONE || a == "--json" || a == "--output" || a == "--scale" ||
           a.starts_with("--output=") || a.starts_with("--scale=");
}

// Decides from the raw arguments, before any are parsed, whether run_level_tool should have the
// command line. Options such as --json alone do not name a tool and give false.
bool wants_level_tool(int argc, char** argv) {
    bool tool = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") {
            // As in parse_arguments, what follows "--" is a file name, so "-- --list" asks for no
            // tool.
            break;
        }
        // Help and the version win over any tool, as they do over the editor.
        if (a == "--help" || a == "-h" || a == "--version" || a == "-V" || a == "--recover") {
            return false;
        }
        tool = tool || tool_of(a) != Tool::NONE;
    }
    return tool;
}

// Parses the arguments and hands them to one tool, whose result is the exit status.
// parse_arguments has already shown its message when it fails, so only the status is left to
// return.
int run_level_tool(int argc, char** argv) {
    Arguments args;
    if (!parse_arguments(argc, argv, args)) {
        return 2;
    }
    switch (args.tool) {
    case Tool::LIST: return run_list(args);
    case Tool::CHECK: return run_check(args);
    case Tool::RENDER: return run_render(args);
    case Tool::DIFF: return run_diff(args);
    case Tool::NONE: break;
    }
    // Reached when the arguments parse but name no tool, as with "--json" alone; wants_level_tool
    // gives false for such a command line.
    return fail("no tool named");
}

}  // namespace launcher

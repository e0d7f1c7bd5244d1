// The level tools run as a user runs them: a process in a directory, its
// standard input and output, standard error, exit code and the files it
// leaves.

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/level_store.h"
#include "model/map_view.h"
#include "platform/cp437.h"
#include "platform/render/render.h"
#include "platform/render/standard_font.h"
#include "support/scratch_dir.h"
#include "model/model_state.h"

namespace {

namespace fs = std::filesystem;
namespace w = platform::render;

using Levels = std::vector<LevelRecord>;

// The code is -1 for a program ended by a signal, which no exit code (0-255) can be mistaken for.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so an output that was not written shows
// up as a failed comparison in the caller.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The map is stored row by row: x 12, y 5 is tiles[5 * 60 + 12], which is tiles[312]. The position
// is not checked, so x must be 0-59 and y 0-23.
void put(LevelRecord& level, int x, int y, std::uint8_t code) { level.tiles[y * LEVEL_WIDTH + x] = code; }

// A playable level: hardware wall around, a player, an exit, two infotrons.
LevelRecord good_level(const char* name) {
    LevelRecord level{};
    for (int y = 0; y < LEVEL_HEIGHT; ++y) {
        for (int x = 0; x < LEVEL_WIDTH; ++x) {
            put(level, x, y, is_border_cell(x, y) ? BORDER_TILE : 2);
        }
    }
    put(level, 1, 1, TILE_PLAYER);
    put(level, 58, 22, TILE_EXIT);
    put(level, 10, 5, TILE_INFOTRON);
    put(level, 11, 5, TILE_INFOTRON);
    // --check reports code 45 as unknown, so a level made here has this one problem until a test
    // overwrites the cell, as SetUp does for level 1.
    put(level, 12, 5, 45);
    level.infotrons_needed = 2;
    // The copy stops at the field's size and adds no terminating zero. The record starts zeroed,
    // so a shorter name is followed by zero bytes.
    std::memcpy(level.name, name, std::min(std::strlen(name), sizeof level.name));
    return level;
}

// A name of control bytes, bytes above 127 and JSON's special characters.
const char HOSTILE_NAME[] = "\x1B[2J\x07\x0A\x0D\x08\x7F\x80\xFF\"\\\x01\x1F";

// Each test gets a scratch directory of its own with a LEVELS.DAT in it, and run() starts the real
// program there as a child process. levels_ is the copy in memory from which the tests work out
// what to expect; a test that changes it must call write_levels() before the program can see the
// change.
class LevelTools : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir_);
        // Level 1 ends up with no problems and level 2 with three: no exit, tile code 45 and the
        // bytes of its name. The other 109 records stay zero, which the tools report as levels
        // without problems.
        levels_.assign(LEVEL_COUNT, LevelRecord{});
        levels_[0] = good_level("GOOD ONE");
        put(levels_[0], 12, 5, 2);  // no unknown code: no problems
        levels_[1] = good_level(HOSTILE_NAME);
        put(levels_[1], 58, 22, 2);  // no exit
        levels_[1].gravity = 1;
        write_levels("LEVELS.DAT", levels_);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The records go out as they lie in memory, which is the file's format: 111 records of 1536
    // bytes make the 170496 bytes that the error messages name.
    void write_levels(const std::string& name, const Levels& levels) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(levels.data()),
                  static_cast<std::streamsize>(levels.size() * sizeof(LevelRecord)));
    }

    // The defaults describe a run of the built program in the work directory, with no input and
    // its output caught through a pipe. full_output is looked at before terminal, so it wins when
    // both are set.
    struct Run {
        std::string input;          // standard input, through a pipe
        bool full_output = false;   // standard output is /dev/full
        bool terminal = false;      // standard output is a terminal
        std::vector<std::string> env;  // NAME=VALUE set for the run
        std::string cwd;            // below the work directory
        std::string program = KRONTVIX_PROGRAM;
    };

    // Runs krontvix with the arguments in the work directory; standard
    // input and output are pipes unless asked otherwise.
    Result run(const std::vector<std::string>& args, const Run& how) const {
        // The file lies beside the work directory, not in it, so that entries() shows just what
        // the program left there. Each run truncates it.
        const std::string err_file = root_ + "/stderr";
        int in[2];
        int out[2];
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function that returns a Result.
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        int pty_master = -1;
        int pty_slave = -1;
        if (how.terminal) {
            EXPECT_EQ(openpty(&pty_master, &pty_slave, nullptr, nullptr, nullptr), 0);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string cwd = how.cwd.empty() ? dir_ : dir_ + "/" + how.cwd;
            // _exit ends the child at once, without the test process's exit handlers and without
            // writing its copied stream buffers a second time. 127 is also what a shell gives for
            // a command it cannot run.
            if (chdir(cwd.c_str()) != 0) _exit(127);
            const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in[0], 0);
            dup2(how.full_output ? open("/dev/full", O_WRONLY) : how.terminal ? pty_slave : out[1], 1);
            dup2(err, 2);
            // The child must drop its copy of the write end of its own input pipe; while it held
            // one, it could not see the end of standard input.
            close(in[1]);
            close(out[0]);
            // putenv keeps the pointer and does not copy the text. The strings of how.env last
            // until execv replaces the process, and execv hands on the changed environment.
            for (const std::string& setting : how.env) putenv(const_cast<char*>(setting.c_str()));
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(how.program.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // execv does not search PATH, and the child has already changed directory, so a
            // relative program name would be looked up from the run's directory.
            execv(how.program.c_str(), argv.data());
            _exit(127);
        }
        // The parent gives up the child's ends. If it kept out[1], the read below would not report
        // the end of the output even after the program had ended.
        close(in[0]);
        close(out[1]);
        if (pty_slave >= 0) close(pty_slave);
        // Feeds the input and takes the output at once, as a pipeline does.
        Result r;
        std::size_t fed = 0;
        // With nothing to feed, the program gets the end of its input at once.
        if (how.input.empty()) close(in[1]);
        for (bool open_out = true; open_out;) {
            // poll skips an entry with a negative descriptor and leaves its revents at 0, so once
            // the input is used up the loop waits for output alone.
            pollfd fds[2] = {{out[0], POLLIN, 0}, {fed < how.input.size() ? in[1] : -1, POLLOUT, 0}};
            poll(fds, 2, 10000);
            if (fds[1].revents != 0) {
                const ssize_t n = write(in[1], how.input.data() + fed, std::min<std::size_t>(65536, how.input.size() - fed));
                fed = n > 0 ? fed + static_cast<std::size_t>(n) : how.input.size();
                if (fed >= how.input.size()) close(in[1]);
            }
            // A hang-up without data sets revents too; read then returns 0 and the loop ends. The
            // child's own copy of out[1] stays open across execv, so this end comes when the
            // program is gone even if its standard output is a terminal or /dev/full.
            if (fds[0].revents != 0) {
                char buffer[65536];
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n <= 0) open_out = false;
                else r.out.append(buffer, static_cast<std::size_t>(n));
            }
        }
        // The write end is closed exactly once: before the loop when there is no input, inside it
        // when the input is used up, or here when the output ended first.
        if (fed < how.input.size()) close(in[1]);
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // The master end must stay open while the program runs, or its terminal would hang up.
        // Nothing reads from it, so what goes to the terminal does not appear in r.out.
        if (pty_master >= 0) close(pty_master);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read after waitpid, when the program can write no more to the file.
        r.err = slurp(err_file);
        return r;
    }
    Result run(const std::vector<std::string>& args) const { return run(args, Run{}); }

    // Names in the work directory, sorted.
    std::vector<std::string> entries(const std::string& sub = "") const {
        return scratch_.entries(sub.empty() ? "work" : "work/" + sub);
    }

    // The program runs in work; its output and the scripts go beside it.
    test::ScratchDir scratch_{test::ScratchDir::STAY, "", "o"};
    // Members are initialised in the order of their declaration: root_ needs scratch_, and dir_
    // needs root_.
    const std::string root_ = scratch_.path();
    const std::string dir_ = root_ + "/work";
    Levels levels_;
};

// getline drops the newline, and one at the very end starts no further line: "a\nb\n" gives two
// lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Converts one byte at a time up to the first zero. The cast keeps bytes above 127 from turning
// negative where char is signed.
std::string glyphs(const char* bytes) {
    std::string out;
    for (const char* p = bytes; *p != 0; ++p) platform::append_glyph(out, static_cast<std::uint8_t>(*p));
    return out;
}

// A quote or backslash after a backslash, as a quoted name shows them.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Nothing else is escaped, so control bytes must have been through glyphs() before. A
        // quote followed by a backslash comes out as four characters.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The newline passes because it ends the tools' own lines, while a tab or a carriage return counts
// as a control byte. Bytes from 0x80 up pass as well.
bool has_control_bytes(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n') || b == 0x7F) return true;
    }
    return false;
}

// ------------------------------------------------------------ listing ---

TEST_F(LevelTools, ListShowsEveryLevelAndNamesAsGlyphs) {
    const Result r = run({"--list", "LEVELS.DAT"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(has_control_bytes(r.out)) << "no name byte reaches the terminal as a control byte";
    const auto lines = lines_of(r.out);
    // One heading and then one line a level, so lines[n] is level n. The assertion also guards the
    // indexing below.
    ASSERT_EQ(lines.size(), 1u + LEVEL_COUNT);
    EXPECT_EQ(lines[0], "LEVEL  NAME                     GRAVITY  NEEDED  ON MAP  PROBLEMS");
    EXPECT_EQ(lines[1], "    1  GOOD ONE                 off           2       2         0");
    // The column is padded by characters shown, not by bytes printed: the 15 glyphs of this name
    // and 10 spaces fill the same width as GOOD ONE with 17.
    EXPECT_EQ(lines[2], "    2  " + glyphs(HOSTILE_NAME) + "          on            2       2         3");
    EXPECT_EQ(lines[111], "  111                           off           0       0         0");
}

// ------------------------------------------------------------- checks ---

TEST_F(LevelTools, CheckReportsProblemsAndExitsOneWithAny) {
    // The array counts from 0 and the tools from 1, so this is level 41. It gets an empty cell in
    // its left border and asks for more infotrons than the two on its map, besides the code 45
    // from good_level.
    levels_[40] = good_level("THREE");
    put(levels_[40], 0, 7, 0);
    levels_[40].infotrons_needed = 9;
    write_levels("LEVELS.DAT", levels_);

    Result r = run({"--check", "LEVELS.DAT"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    // Three problems each in levels 2 and 41 make the 6. Ten of the 15 bytes in the hostile name
    // lie outside 32-126: the first one, 27, is named and the others are the "9 more".
    EXPECT_EQ(r.out,
              "level 2: no exit\n"
              "level 2, x 12, y 5: unknown tile code 45\n"
              "level 2: name character 1 is byte 27, outside 32-126, and 9 more\n"
              "level 41: 9 infotrons needed, the map holds 2\n"
              "level 41, x 12, y 5: unknown tile code 45\n"
              "level 41, x 0, y 7: border cell not hardware wall, a save sets it\n"
              "6 problems in 2 levels of 111 checked\n");

    // Naming levels limits the check to them, so the code is 0 although levels 2 and 41 of the
    // same file still have problems.
    r = run({"--check", "LEVELS.DAT", "1", "111"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "no problems in 2 levels checked\n");
    // "01" is read as the number 1, so the four arguments name one level.
    r = run({"--check", "LEVELS.DAT", "1", "1", "01", "1"});
    EXPECT_EQ(r.out, "no problems in 1 level checked\n") << "a level named again is checked once";
}

// ----------------------------------------------------------- pictures ---

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
    // Pixels lie row after row: in a picture 480 wide, (3, 2) is pixel 2 * 480 + 3 = 963. The
    // position is not checked against the size.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Uses libpng's simplified interface, where the order counts: the version is set first, the begin
// call fills in the size, the format is chosen next, and the finish call then converts into a
// buffer that must already be large enough. The stride of 0 stands for rows with no gap between
// them.
bool decode_png(const std::string& bytes, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) return false;
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

bool read_png(const std::string& file, Image& image) { return decode_png(slurp(file), image); }

// The renderer's picture of a grid of cells in a font.
Image rendered(const std::vector<std::uint8_t>& cells, int cols, int rows, const std::uint8_t* font) {
    // cells holds two bytes a cell, character and attribute, so it needs cols * rows * 2 of them.
    // The frame keeps bare pointers, so cells and font must last until render_frame returns.
    w::FrameInput frame;
    frame.screen = cells.data();
    frame.font = font;
    frame.cols = cols;
    frame.rows = rows;
    Image image;
    image.width = cols * w::CELL_WIDTH;
    image.height = rows * w::CELL_HEIGHT;
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    w::render_frame(frame, image.pixels.data());
    return image;
}

// The renderer's picture of the level's 60 x 24 cells in the given looks.
Image reference(const LevelRecord& level, const TileLookTable& looks) {
    const std::string font = slurp(KRONTVIX_TILE_FONT);
    // slurp gives an empty string for a font it cannot open; this check names that cause before
    // the pictures are compared.
    EXPECT_EQ(font.size(), static_cast<std::size_t>(platform::FONT_BYTES));
    std::vector<std::uint8_t> cells;
    for (const std::uint8_t code : level.tiles) {
        // A code beyond the table takes the unknown look, so the table is not indexed past its
        // end.
        const TileLook look = code < TILE_LOOK_COUNT ? looks[code] : UNKNOWN_TILE_LOOK;
        cells.push_back(look.ch);
        cells.push_back(look.attr);
    }
    return rendered(cells, LEVEL_WIDTH, LEVEL_HEIGHT, reinterpret_cast<const std::uint8_t*>(font.data()));
}

// A title band: one row of `cols` cells, bright white on blue, in the
// standard font, holding " NUMBER  NAME".
Image band(int number, const LevelRecord& level, int cols) {
    std::string text = " " + std::to_string(number) + "  " + std::string(level.name, static_cast<std::size_t>(level_name_length(level)));
    // resize pads a short text with spaces and cuts a long one, so the band comes out exactly cols
    // cells wide. The name's bytes go into the cells unchanged, since in a cell even a control
    // byte just selects a glyph.
    text.resize(static_cast<std::size_t>(cols), ' ');
    std::vector<std::uint8_t> cells;
    for (const char c : text) {
        cells.push_back(static_cast<std::uint8_t>(c));
        cells.push_back(0x1F);
    }
    return rendered(cells, cols, 1, w::STANDARD_FONT);
}

// The level as a picture: the band above (if any), then the map with each
// pixel `widen` times as wide, all `scale` times over.
Image compose(const Image* title, const Image& map, int widen, int scale) {
    Image image;
    const int band_height = title != nullptr ? title->height : 0;
    image.width = map.width * widen * scale;
    image.height = (band_height + map.height) * scale;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int uy = y / scale;
            const int ux = x / scale;
            // Works back from the target pixel: scale is undone first, for both parts, and widen
            // after that for the map alone. With widen 2 and scale 2, x 7 becomes ux 3, which is
            // column 3 of the band but column 1 of the map. The title must therefore already be
            // map.width * widen pixels wide.
            image.pixels.push_back(uy < band_height ? title->at(ux, uy) : map.at(ux / widen, uy - band_height));
        }
    }
    return image;
}

// Pixels of the picture at (left, top) that differ from the part.
int differing_pixels(const Image& picture, const Image& part, int left, int top) {
    // The part must lie wholly inside the picture, as at() does not check. Each differing pixel
    // adds 1, so 0 means that the part is there exactly.
    int wrong = 0;
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            wrong += picture.at(left + x, top + y) != part.at(x, y);
        }
    }
    return wrong;
}

TEST_F(LevelTools, RenderDrawsWhatTheRendererDraws) {
    // An assertion rather than an expectation, as the rest of the test reads the file this run
    // writes.
    ASSERT_EQ(run({"--render", "2", "LEVELS.DAT", "--output", "two.png"}).code, 0);
    Image picture;
    ASSERT_TRUE(read_png(path("two.png"), picture));
    const Image expected = reference(levels_[1], builtin_tile_looks);
    // 60 cells of 8 pixels give the 480, and 24 cells of 16 give the 384.
    EXPECT_EQ(picture.width, 480);
    EXPECT_EQ(picture.height, 384);
    EXPECT_TRUE(picture.pixels == expected.pixels) << "pixel for pixel the renderer's image";
    // This relies on a umask that leaves others the right to read, such as 022.
    EXPECT_EQ(fs::status(path("two.png")).permissions() & fs::perms::others_read, fs::perms::others_read)
        << "a picture is readable as any new file is";

    // The option is written with an equals sign here and as two arguments above, so both forms are
    // tried.
    ASSERT_EQ(run({"--render", "2", "LEVELS.DAT", "--output=three.png", "--scale", "3"}).code, 0);
    ASSERT_TRUE(read_png(path("three.png"), picture));
    EXPECT_TRUE(picture.pixels == compose(nullptr, expected, 1, 3).pixels) << "each pixel three by three";
}

TEST_F(LevelTools, SquareCellsAndTheTitleBand) {
    const Image map = reference(levels_[1], builtin_tile_looks);
    const struct {
        std::vector<std::string> options;
        int widen, scale;
        bool title;
    } cases[] = {
        {{"--cell", "16x16"}, 2, 1, false},
        {{"--cell=16x16", "--title", "--scale", "2"}, 2, 2, true},
        {{"--cell", "8x16", "--title"}, 1, 1, true},
    };
    // The cases also mix the two ways of writing an option, --cell 16x16 and --cell=16x16.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--render", "2", "LEVELS.DAT", "--output", "p.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(run(args).code, 0) << c.options[0];
        Image picture;
        ASSERT_TRUE(read_png(path("p.png"), picture));
        // The band is not stretched like the map. For square cells it is drawn with 120 cells
        // instead of 60, so its letters keep their 8 x 16 shape across the doubled width.
        const Image title = band(2, levels_[1], LEVEL_WIDTH * c.widen);
        const Image expected = compose(c.title ? &title : nullptr, map, c.widen, c.scale);
        EXPECT_EQ(picture.width, 480 * c.widen * c.scale);
        // The title adds one row of 16 pixels before scaling. The second case is 480 * 2 * 2 =
        // 1920 wide and (384 + 16) * 2 = 800 high.
        EXPECT_EQ(picture.height, (384 + (c.title ? 16 : 0)) * c.scale);
        EXPECT_TRUE(picture.pixels == expected.pixels) << "pixel for pixel: " << c.options[0] << " " << c.options.size();
    }
}

TEST_F(LevelTools, SheetHoldsEveryLevelWithItsBand) {
    // This puts a drawn level with a name into the last place, so that the final row of the sheet
    // holds something to compare.
    levels_[110] = good_level("LAST ONE");
    write_levels("LEVELS.DAT", levels_);
    const Result r = run({"--render", "all", "LEVELS.DAT", "--sheet", "-", "--cell", "16x16"});
    ASSERT_EQ(r.code, 0) << r.err;
    Image sheet;
    ASSERT_TRUE(decode_png(r.out, sheet)) << "the sheet on standard output";
    // Ten levels a row, 8 pixels apart: each 960 x 400 with its band.
    EXPECT_EQ(sheet.width, 10 * 968 - 8);
    // 111 levels at ten a row need 12 rows, and no gap follows the last: 12 * 408 - 8 = 4888
    // pixels.
    EXPECT_EQ(sheet.height, 12 * 408 - 8);
    // These take in the first place, its neighbour, a place inside the second row and the lone
    // level of the last row. Level 13 sits at column 12 % 10 = 2 and row 12 / 10 = 1, so at x 1936
    // and y 408.
    for (const int n : {1, 2, 13, 111}) {
        const LevelRecord& level = levels_[static_cast<std::size_t>(n - 1)];
        const Image title = band(n, level, 120);
        const Image expected = compose(&title, reference(level, builtin_tile_looks), 2, 1);
        EXPECT_EQ(differing_pixels(sheet, expected, ((n - 1) % 10) * 968, ((n - 1) / 10) * 408), 0) << "level " << n;
    }
    // The first level covers x 0-959 and the second starts at 968, so 963 lies in the gap. The
    // bottom right corner belongs to a 120th place, for which there is no level.
    EXPECT_EQ(sheet.at(963, 10), 0xFF000000u) << "black between the levels";
    EXPECT_EQ(sheet.at(sheet.width - 1, sheet.height - 1), 0xFF000000u) << "black where no level is";
}

// The attribute file's bytes for the looks of codes 0-35.
std::string attribute_file(const TileLookTable& looks) {
    // 36 looks of two bytes, character then attribute, make the 72 bytes that the program expects
    // of an attribute file.
    std::string atr;
    for (int i = 0; i < 36; ++i) {
        atr += static_cast<char>(looks[static_cast<std::size_t>(i)].ch);
        atr += static_cast<char>(looks[static_cast<std::size_t>(i)].attr);
    }
    return atr;
}

TEST_F(LevelTools, LooksComeFromTheLevelsFilesDirectoryOrAreChosen) {
    // The two tables differ from the built-in looks and from each other, so each source of looks
    // gives a picture of its own and a mix-up shows. Tile 2 fills the inside of the level, so its
    // look covers most of the picture.
    TileLookTable beside = builtin_tile_looks;
    beside[BORDER_TILE] = {0x41, 0x1E};
    beside[2] = {0x42, 0x4F};
    TileLookTable chosen = builtin_tile_looks;
    chosen[2] = {0x43, 0x2A};
    fs::create_directory(path("set"));
    write_levels("set/LEVELS.DAT", levels_);
    std::ofstream(path("set/krontvix.atr"), std::ios::binary) << attribute_file(beside);  // any case, as the editor
    std::ofstream(path("chosen.atr"), std::ios::binary) << attribute_file(chosen);
    std::ofstream(path("KRONTVIX.ATR"), std::ios::binary) << "not the one";  // the current directory's is not read

    Image picture;
    Result r = run({"--render", "1", "set/LEVELS.DAT", "--output", "one.png"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The unusable file in the current directory would cause a message if it were read, so the
    // empty error output shows that it was passed by.
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(read_png(path("one.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], beside).pixels) << "the looks beside the levels file";

    // set/krontvix.atr is still there, so this run shows that the option goes before the file
    // beside the levels.
    ASSERT_EQ(run({"--render", "1", "set/LEVELS.DAT", "--output", "one.png", "--looks", "chosen.atr"}).code, 0);
    ASSERT_TRUE(read_png(path("one.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], chosen).pixels) << "--looks chooses";

    // The levels file now lies in the current directory, so the 11-byte file is the one beside it.
    // Found this way, it brings a message and the built-in looks with code 0; named by --looks in
    // the last run, the same file brings code 2.
    r = run({"--render", "1", "LEVELS.DAT", "--output", "one.png"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "krontvix: ./KRONTVIX.ATR: not an attribute file: 11 bytes, one has 72; using the built-in looks\n");
    ASSERT_TRUE(read_png(path("one.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], builtin_tile_looks).pixels) << "the built-in looks";

    r = run({"--render", "1", "LEVELS.DAT", "--output", "one.png", "--looks", "KRONTVIX.ATR"});
    EXPECT_EQ(r.code, 2) << "a chosen file that is no attribute file is an error";
    EXPECT_EQ(r.err, "krontvix: KRONTVIX.ATR: not an attribute file: 11 bytes, one has 72\n");
}

TEST_F(LevelTools, RenderAllWritesOneFileALevel) {
    // No directory named pictures exists before this run, so the program has to make it.
    ASSERT_EQ(run({"--render", "all", "LEVELS.DAT", "--output", "pictures"}).code, 0);
    const auto names = entries("pictures");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(LEVEL_COUNT));
    // The numbers are padded to three digits, so sorting by name is sorting by level, and the
    // first and last names are those of levels 1 and 111.
    EXPECT_EQ(*names.begin(), "001.png");
    EXPECT_EQ(*names.rbegin(), "111.png");
    Image picture;
    ASSERT_TRUE(read_png(path("pictures/002.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[1], builtin_tile_looks).pixels);
}

TEST_F(LevelTools, APictureReplacingAFileKeepsItsModeAndLinks) {
    // One file gets two hard names and a symbolic link, and the picture is written through the
    // link. Renaming a new file over either kind of name would break something checked below: the
    // mode, the link count or the symbolic link.
    std::ofstream(path("old.png")) << "old";
    ASSERT_EQ(chmod(path("old.png").c_str(), 0640), 0);
    ASSERT_EQ(link(path("old.png").c_str(), path("other-name.png").c_str()), 0);
    ASSERT_EQ(symlink("old.png", path("via-link.png").c_str()), 0);
    // Root can give the file to another owner, which it must keep.
    const bool root = getuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path("old.png").c_str(), 4321, 4321), 0);
    }
    ASSERT_EQ(run({"--render", "1", "LEVELS.DAT", "--output", "via-link.png"}).code, 0);
    struct stat st {};
    // lstat looks at old.png itself, the file behind the link that the program was given.
    ASSERT_EQ(lstat(path("old.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
    }
    EXPECT_EQ(st.st_nlink, 2u) << "the other name still names the file";
    EXPECT_TRUE(fs::is_symlink(path("via-link.png"))) << "the link still a link";
    Image picture;
    // Reading through the other hard name shows that the new bytes went into the same file, not
    // into a new one under the old name.
    ASSERT_TRUE(read_png(path("other-name.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], builtin_tile_looks).pixels);
}

// ------------------------------------------------------------ streams ---

TEST_F(LevelTools, StandardInputAndOutputArePipes) {
    Run piped;
    piped.input = slurp(path("LEVELS.DAT"));
    const Result file = run({"--list", "LEVELS.DAT"});
    // The dash is the tools' own word for standard input, while /dev/stdin is a path that the
    // system leads to the same pipe. Both must list what the plain file does.
    for (const char* name : {"-", "/dev/stdin"}) {
        const Result r = run({"--list", name}, piped);
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_EQ(r.out, file.out) << name;
    }
    Result r = run({"--diff", "-", "LEVELS.DAT"}, piped);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "the files hold the same levels\n");

    Run longer;
    // One byte too many. The message says "more than" and gives no exact size, unlike the one for
    // the short input, whose 5 bytes are counted.
    longer.input = piped.input + "x";
    r = run({"--check", "-"}, longer);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "krontvix: standard input: not a levels file: more than 170496 bytes, a levels file has 170496\n");
    Run shorter;
    shorter.input = "short";
    r = run({"--check", "-"}, shorter);
    EXPECT_EQ(r.err, "krontvix: standard input: not a levels file: 5 bytes, a levels file has 170496\n");

    ASSERT_EQ(run({"--render", "2", "LEVELS.DAT", "--output", "two.png", "--title"}).code, 0);
    // The level comes in through one pipe and the picture leaves through the other. Comparing with
    // the file written just before shows that the way out does not change the bytes.
    r = run({"--render", "2", "-", "--output", "-", "--title"}, piped);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out == slurp(path("two.png"))) << "the same PNG on standard output";
    EXPECT_EQ(entries(), (std::vector<std::string>{"LEVELS.DAT", "two.png"})) << "no file named -";

    Run terminal;
    // The program's standard output is now the slave end of a pseudo-terminal. The refusal is
    // still caught, because standard error goes to its file in each kind of run.
    terminal.terminal = true;
    r = run({"--render", "2", "LEVELS.DAT", "--output", "-"}, terminal);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "krontvix: standard output: a terminal; a picture goes to a file or a pipe\n");
}

TEST_F(LevelTools, OutputsThatAreNoFilesAreLeftAsTheyWere) {
    ASSERT_EQ(mkfifo(path("fifo.png").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("sock.png").c_str());
    // bind makes the socket's node in the file system, which is what the program will find under
    // this name.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(path("folder"));
    std::ofstream(path("folder/inside")) << "x";
    ASSERT_EQ(symlink("nowhere.png", path("dangling.png").c_str()), 0);
    // A link that names itself cannot be resolved; the system's text for that error is the message
    // expected below.
    ASSERT_EQ(symlink("loop.png", path("loop.png").c_str()), 0);
    const struct {
        std::string output;
        std::string message;
    } cases[] = {
        {"fifo.png", "krontvix: fifo.png: not a regular file: a FIFO, left as it is\n"},
        {"sock.png", "krontvix: sock.png: not a regular file: a socket, left as it is\n"},
        {"folder", "krontvix: folder: not a regular file: a directory, left as it is\n"},
        {"folder/", "krontvix: folder/: names a directory, not a file\n"},
        {"dangling.png", "krontvix: dangling.png: a symbolic link to nothing, left as it is\n"},
        {"loop.png", "krontvix: loop.png: Too many levels of symbolic links\n"},
        {"none/a.png", "krontvix: none/a.png: No such file or directory\n"},
    };
    // Taken once the nodes are in place, so a picture or a temporary file left by any of the runs
    // shows as an extra name.
    const auto before = entries();
    for (const auto& c : cases) {
        const Result r = run({"--render", "1", "LEVELS.DAT", "--output", c.output});
        EXPECT_EQ(r.code, 2) << c.output;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(entries(), before) << c.output;
    }
    // entries() compares names alone, and a FIFO replaced by a picture would keep its name, so the
    // types are asked for here.
    struct stat st {};
    EXPECT_TRUE(stat(path("fifo.png").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(lstat(path("sock.png").c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
    EXPECT_EQ(entries("folder"), std::vector<std::string>{"inside"});
    close(sock);

    // A device: a node of its own in the scratch directory (the null
    // device's numbers), where the test may make one.
    if (mknod(path("device.png").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        // Making a device node takes a privilege the test may not have. The other kinds have been
        // checked by now, so the skip leaves out the device alone.
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    const Result r = run({"--render", "1", "LEVELS.DAT", "--output", "device.png"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "krontvix: device.png: not a regular file: a character device, left as it is\n");
    EXPECT_TRUE(lstat(path("device.png").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
}

// -------------------------------------------------------- comparisons ---

TEST_F(LevelTools, DiffNamesEveryDifference) {
    Levels other = levels_;
    // The new name is shorter, so the last two letters of GOOD ONE stay behind its terminating
    // zero. The output expected below ends the name at that zero.
    std::strcpy(other[0].name, "A\"B\\C");
    // Level 1 had gravity 0, and the value 2 is expected to show as on: any byte but 0 counts, not
    // just 1.
    other[0].gravity = 2;
    other[1].gravity = 255;  // on either way: the bytes show
    other[1].infotrons_needed = 7;
    // Seven cells of row 3 change. The two lines after the loop overwrite its first and last, so
    // one cell becomes 11, five become 0 and one becomes 45.
    for (int x = 1; x <= 7; ++x) put(other[1], x, 3, 0);
    put(other[1], 1, 3, 11);  // the cells by their tiles' names, an unknown code said so
    put(other[1], 7, 3, 45);
    // sizeof counts the terminating zero, so 16 bytes are copied: the 15 of the name and the zero
    // that ends it.
    std::memcpy(other[2].name, HOSTILE_NAME, sizeof HOSTILE_NAME);
    // The map fills bytes 0-1439 (60 * 24), so byte 1440 is the first behind it, and index 5 of
    // the second field is byte 1471 + 5 = 1476. They are set in falling order here, but the report
    // lists them in rising order.
    other[110].reserved_1471[5] = 1;
    other[110].reserved_1440[0] = 9;
    write_levels("OTHER.DAT", other);

    Result r = run({"--diff", "LEVELS.DAT", "OTHER.DAT"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    std::string cells = "level 2, x 1, y 3: tile 2 base -> 11 port left\n";
    for (int x = 2; x <= 6; ++x) cells += "level 2, x " + std::to_string(x) + ", y 3: tile 2 base -> 0 empty\n";
    cells += "level 2, x 7, y 3: tile 2 base -> 45 (unknown)\n";
    // Levels 1, 2, 3 and 111 make the four. Within a level the name comes first, then gravity,
    // infotrons, cells and the remaining bytes.
    EXPECT_EQ(r.out,
              "level 1: name \"GOOD ONE\" -> \"A\\\"B\\\\C\"\n"
              "level 1: gravity off -> on\n"
              "level 2: gravity on -> on (byte 1 -> 255)\n"
              "level 2: infotrons needed 2 -> 7\n"
              "level 2: 7 cells changed:\n" + cells +
              "level 3: name \"\" -> \"" + escaped(glyphs(HOSTILE_NAME)) + "\"\n"
              "level 111, byte 1440: 0 -> 9\n"
              "level 111, byte 1476: 0 -> 1\n"
              "4 levels differ\n");
    EXPECT_FALSE(has_control_bytes(r.out));

    // --max shortens the list of cells but not their count, which still says 7. The search text
    // runs on into level 3 to show that no third cell is printed.
    r = run({"--diff", "LEVELS.DAT", "OTHER.DAT", "--max", "2"});
    EXPECT_NE(r.out.find("level 2: 7 cells changed, the first 2:\n"
                         "level 2, x 1, y 3: tile 2 base -> 11 port left\n"
                         "level 2, x 2, y 3: tile 2 base -> 0 empty\n"
                         "level 3: name"),
              std::string::npos)
        << r.out;

    r = run({"--diff", "LEVELS.DAT", "LEVELS.DAT"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "the files hold the same levels\n");
}

// -------------------------------------------------------------- slots ---

// The levels of a file in the work directory.
Levels read_levels_at(const std::string& file) {
    // The division drops a part record at the end, and a file that cannot be read gives no levels,
    // so a caller must check the size before it indexes.
    const std::string bytes = slurp(file);
    Levels levels(bytes.size() / sizeof(LevelRecord));
    std::memcpy(levels.data(), bytes.data(), levels.size() * sizeof(LevelRecord));
    return levels;
}

TEST_F(LevelTools, SlotToolsCopyMoveAndSwapLevels) {
    // Level i named "L i", so that the order shows in the names.
    Levels named(LEVEL_COUNT, LevelRecord{});
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        // The names count from 1, as the tools' arguments do: named[0] is L1.
        named[static_cast<std::size_t>(i)] = good_level(("L" + std::to_string(i + 1)).c_str());
    }
    const auto names_of = [](const Levels& levels, std::vector<int> numbers) {
        std::string out;
        // The string stops at the first zero byte, which is there because these names are shorter
        // than the field.
        for (const int n : numbers) out += std::string(levels[static_cast<std::size_t>(n - 1)].name) + " ";
        return out;
    };
    // A move takes the level out and closes the gap. From 2 to 5, L3, L4 and L5 each go to the
    // next lower number, which the tool calls up, and L2 lands on 5. From 111 to 1, the other 110
    // go to the next higher number, called down.
    const struct {
        std::vector<std::string> args;
        std::string said;
        std::vector<int> looked_at;
        std::string names;
    } cases[] = {
        {{"--move-level", "SET.DAT", "2", "5"}, "level 2 moved to 5 in SET.DAT; levels 3-5 moved up by one\n",
         {1, 2, 3, 4, 5, 6}, "L1 L3 L4 L5 L2 L6 "},
        {{"--move-level", "SET.DAT", "111", "1"}, "level 111 moved to 1 in SET.DAT; levels 1-110 moved down by one\n",
         {1, 2, 110, 111}, "L111 L1 L109 L110 "},
        {{"--move-level", "SET.DAT", "3", "4"}, "level 3 moved to 4 in SET.DAT; level 4 moved up by one\n",
         {3, 4, 5}, "L4 L3 L5 "},
        {{"--swap-levels", "SET.DAT", "1", "111"}, "levels 1 and 111 swapped in SET.DAT\n", {1, 2, 111}, "L111 L2 L1 "},
        {{"--copy-level", "SET.DAT", "7", "SET.DAT", "9"}, "level 7 of SET.DAT copied to level 9 of SET.DAT\n",
         {7, 8, 9}, "L7 L8 L7 "},
        {{"--swap-levels", "SET.DAT", "4", "4"}, "level 4 stays where it is in SET.DAT; nothing written\n", {4}, "L4 "},
    };
    for (const auto& c : cases) {
        // The file is written anew for each case, so the moves do not add up.
        write_levels("SET.DAT", named);
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 0) << c.said << r.err;
        EXPECT_EQ(r.out, c.said);
        EXPECT_EQ(r.err, "");
        const Levels after = read_levels_at(path("SET.DAT"));
        ASSERT_EQ(after.size(), static_cast<std::size_t>(LEVEL_COUNT));
        EXPECT_EQ(names_of(after, c.looked_at), c.names) << c.said;
    }

    // Into another file, through a link, keeping the file's mode and names.
    write_levels("SET.DAT", named);
    write_levels("INTO.DAT", levels_);
    ASSERT_EQ(chmod(path("INTO.DAT").c_str(), 0604), 0);
    ASSERT_EQ(link(path("INTO.DAT").c_str(), path("HARD.DAT").c_str()), 0);
    ASSERT_EQ(symlink("INTO.DAT", path("soft.dat").c_str()), 0);
    Run piped;
    piped.input = slurp(path("SET.DAT"));
    const Result r = run({"--copy-level", "-", "5", "soft.dat", "110"}, piped);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "level 5 of standard input copied to level 110 of soft.dat\n");
    // Read through the other hard name, which shows the change only if the tool wrote into the
    // existing file. Level 1 is looked at too, as it must stay as it was.
    const Levels into = read_levels_at(path("HARD.DAT"));
    EXPECT_EQ(names_of(into, {1, 110}), "GOOD ONE L5 ");
    struct stat st {};
    ASSERT_EQ(stat(path("INTO.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_TRUE(fs::is_symlink(path("soft.dat")));
    EXPECT_EQ(entries(), (std::vector<std::string>{"HARD.DAT", "INTO.DAT", "LEVELS.DAT", "SET.DAT", "soft.dat"}))
        << "no temporary left";
}

TEST_F(LevelTools, SlotToolsRefuseHostileNumbersAndFiles) {
    std::ofstream(path("short.dat"), std::ios::binary) << std::string(1000, '\0');
    ASSERT_EQ(mkfifo(path("fifo.dat").c_str(), 0600), 0);
    write_levels("ro.dat", levels_);
    ASSERT_EQ(chmod(path("ro.dat").c_str(), 0444), 0);
    fs::create_directory(path("folder"));
    // The numbers try the edges of 1-111 and other ways to write one: -1 is taken for an option, a
    // plus sign is refused, and 99999999999 does not fit in 32 bits. The escape byte must come
    // back as the visible text \x1b. /dev/zero has no end, so it has to be refused for its kind
    // and not for its length.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--move-level", "LEVELS.DAT", "0", "5"}, "krontvix: level 0: not a level number (1-111)\n"},
        {{"--move-level", "LEVELS.DAT", "1", "112"}, "krontvix: level 112: not a level number (1-111)\n"},
        {{"--swap-levels", "LEVELS.DAT", "-1", "5"}, "krontvix: unknown option -1 (see krontvix --help)\n"},
        {{"--swap-levels", "LEVELS.DAT", "+1", "5"}, "krontvix: level +1: not a level number (1-111)\n"},
        {{"--swap-levels", "LEVELS.DAT", "99999999999", "5"},
         "krontvix: level 99999999999: not a level number (1-111)\n"},
        {{"--swap-levels", "LEVELS.DAT", "1\x1b[2J", "5"}, "krontvix: level 1\\x1b[2J: not a level number (1-111)\n"},
        {{"--swap-levels", "LEVELS.DAT", "1"}, "krontvix: --swap-levels takes FILE N M (see krontvix --help)\n"},
        {{"--copy-level", "LEVELS.DAT", "1", "2"}, "krontvix: --copy-level takes FROM N INTO M (see krontvix --help)\n"},
        {{"--copy-level", "LEVELS.DAT", "1", "-", "2"}, "krontvix: standard input: a levels file to write must be a file\n"},
        {{"--move-level", "LEVELS.DAT", "1", "2", "--json"}, "krontvix: --move-level does not take --json (see krontvix --help)\n"},
        {{"--move-level", "short.dat", "1", "2"},
         "krontvix: short.dat: not a levels file: 1000 bytes, a levels file has 170496\n"},
        {{"--move-level", "missing.dat", "1", "2"}, "krontvix: missing.dat: No such file or directory\n"},
        {{"--move-level", "folder", "1", "2"}, "krontvix: folder: not a levels file: a directory\n"},
        {{"--move-level", "/dev/zero", "1", "2"}, "krontvix: /dev/zero: not a regular file: a character device, left as it is\n"},
        {{"--copy-level", "/dev/zero", "1", "LEVELS.DAT", "2"}, "krontvix: /dev/zero: not a levels file: a character device\n"},
        {{"--copy-level", "LEVELS.DAT", "1", "short.dat", "2"},
         "krontvix: short.dat: not a levels file: 1000 bytes, a levels file has 170496\n"},
        {{"--swap-levels", "ro.dat", "1", "2"}, "krontvix: ro.dat: cannot write: read-only, left as it is\n"},
        {{"--swap-levels", "fifo.dat", "1", "2"}, "krontvix: fifo.dat: not a regular file: a FIFO, left as it is\n"},
        {{"--copy-level", "LEVELS.DAT", "1", "/dev/null", "2"},
         "krontvix: /dev/null: not a regular file: a character device, left as it is\n"},
    };
    const auto before = entries();
    const std::string levels_before = slurp(path("LEVELS.DAT"));
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(entries(), before) << c.message;
    }
    // ro.dat was written from the same levels_, so one copy of the bytes serves to check both
    // files.
    EXPECT_TRUE(slurp(path("LEVELS.DAT")) == levels_before);
    EXPECT_TRUE(slurp(path("ro.dat")) == levels_before);
}

// ------------------------------------------------------------- errors ---

TEST_F(LevelTools, ErrorsAreOneLineAndExitTwo) {
    std::ofstream(path("short.dat"), std::ios::binary) << std::string(1000, '\0');
    std::ofstream(path("file.txt")) << "x";
    fs::create_directory(path("folder"));
    ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
    // Opening a FIFO to read normally waits for a writer, and there is none here, so a tool that
    // simply opened this one would hang.
    ASSERT_EQ(mkfifo(path("fifo.dat").c_str(), 0600), 0);
    std::ofstream(path("big.atr"));
    // 5 << 30 is 5368709120, more than 32 bits can hold, hence the ULL. The message must give this
    // size in full.
    fs::resize_file(path("big.atr"), 5ULL << 30);  // sparse: takes no room
    const std::string hostile_name = "no\x1B]0;x\x07.dat";
    // Several values lie just outside what is allowed: level 112, scale 0, and 1441 cells where a
    // map has 60 * 24 = 1440. Others join options that exclude each other, or that belong to
    // another tool.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--list", "short.dat"}, "krontvix: short.dat: not a levels file: 1000 bytes, a levels file has 170496\n"},
        {{"--check", "missing.dat"}, "krontvix: missing.dat: No such file or directory\n"},
        {{"--check", hostile_name}, "krontvix: no\\x1b]0;x\\x07.dat: No such file or directory\n"},
        {{"--list", "folder"}, "krontvix: folder: not a levels file: a directory\n"},
        {{"--check", "LEVELS.DAT", "112"}, "krontvix: level 112: not a level number (1-111)\n"},
        {{"--check", "LEVELS.DAT", "0"}, "krontvix: level 0: not a level number (1-111)\n"},
        {{"--render", "x", "LEVELS.DAT", "--output", "a.png"},
         "krontvix: level x: not a level number (1-111) or all\n"},
        {{"--render", "1", "LEVELS.DAT"}, "krontvix: --render needs --output OUT or --sheet OUT (see krontvix --help)\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "a.png", "--scale", "0"}, "krontvix: --scale 0: not a scale (1-8)\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "a.png", "--cell", "16x8"},
         "krontvix: --cell 16x8: not a cell size (8x16 or 16x16)\n"},
        {{"--render", "1", "LEVELS.DAT", "--sheet", "a.png"}, "krontvix: --sheet draws all levels: give all as the level\n"},
        {{"--render", "all", "LEVELS.DAT", "--output", "-"},
         "krontvix: --render all writes a directory: standard output takes one picture (--sheet -)\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "a.png", "--looks", "big.atr"},
         "krontvix: big.atr: not an attribute file: 5368709120 bytes, one has 72\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "a.png", "--looks", "fifo.dat"},
         "krontvix: fifo.dat: not a regular file: a FIFO\n"},
        {{"--render", "all", "LEVELS.DAT", "--output", "file.txt"}, "krontvix: file.txt: not a directory\n"},
        {{"--render", "all", "LEVELS.DAT", "--output", "loop"}, "krontvix: loop: Too many levels of symbolic links\n"},
        {{"--diff", "LEVELS.DAT"}, "krontvix: --diff takes two FILEs, --max N and --json (see krontvix --help)\n"},
        {{"--diff", "LEVELS.DAT", "short.dat"},
         "krontvix: short.dat: not a levels file: 1000 bytes, a levels file has 170496\n"},
        {{"--diff", "-", "/dev/stdin"}, "krontvix: standard input named twice\n"},
        {{"--diff", "LEVELS.DAT", "LEVELS.DAT", "--max", "1441"}, "krontvix: --max 1441: not a count of cells (0-1440)\n"},
        {{"--list", "LEVELS.DAT", "--bogus\x1b[2J"}, "krontvix: unknown option --bogus\\x1b[2J (see krontvix --help)\n"},
        {{"--list", "--diff", "LEVELS.DAT"}, "krontvix: --list and --diff cannot be used together\n"},
        {{"--list", "LEVELS.DAT", "--scale", "2"}, "krontvix: --list does not take --scale (see krontvix --help)\n"},
    };
    const auto before = entries();
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        // Standard output must stay empty, so each of these errors has to be found before the
        // first line of a result is printed.
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(entries(), before) << "nothing left behind: " << c.message;
    }
    Run full;
    full.full_output = true;
    // Each write to /dev/full fails for want of space, so the listing itself is right and just its
    // delivery goes wrong.
    EXPECT_EQ(run({"--list", "LEVELS.DAT"}, full).code, 2) << "a full disk on standard output fails";

    // No tool is named here, so the editor's own option reader answers, with a second line that
    // points to --help.
    const Result editor = run({"--\x1b[2J"});
    EXPECT_EQ(editor.code, 2);
    EXPECT_EQ(editor.err, "krontvix: unknown option --\\x1b[2J\nTry 'krontvix --help'.\n") << "the editor's options too";
}

TEST_F(LevelTools, AFontHereThatIsNoFileIsPassedOver) {
    // The program looks for a font under this name in the current directory, and a FIFO there has
    // no bytes to offer.
    ASSERT_EQ(mkfifo(path("KRONTVIX.FNT").c_str(), 0600), 0);
    const Result r = run({"--render", "1", "LEVELS.DAT", "--output", "one.png"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "") << "the data directory's font, without waiting on the FIFO";
    Image picture;
    ASSERT_TRUE(read_png(path("one.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], builtin_tile_looks).pixels);
}

TEST_F(LevelTools, ThePngLibraryIsLoadedOnlyForAPicture) {
    Run traced;
    // With this setting the dynamic loader of glibc writes the libraries it looks for to standard
    // error, so r.err holds its trace and cannot be compared as a whole.
    traced.env = {"LD_DEBUG=libs"};
    const struct {
        std::vector<std::string> args;
        bool loads;
    } cases[] = {
        {{"--version"}, false},
        {{"--list", "LEVELS.DAT"}, false},
        {{"--render", "1", "LEVELS.DAT", "--output", "one.png"}, true},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args, traced);
        // The find is compared with loads, so the test fails both when a picture loads no library
        // and when another command loads one.
        EXPECT_EQ(r.err.find("libpng") != std::string::npos, c.loads) << c.args[0];
        EXPECT_EQ(r.err.find("libz.so") != std::string::npos, c.loads) << c.args[0];
    }
}

// The program users start may be linked without the host's shared
// libraries (the pictures above need them too): the user database and the
// window are reached all the same.
TEST_F(LevelTools, TheUserDatabaseAndTheWindowAreReachedFromTheProgram) {
    // Without a home directory in the environment the recovery copies are
    // looked for in the one of the user database: by a process that has
    // the C library's shared part, the dynamic loader says.
    Run homeless;
    homeless.env = {"HOME=not/absolute", "XDG_STATE_HOME=", "LD_DEBUG=libs"};
    const Result listed = run({"--recover", "--list"}, homeless);
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.err.find("libc.so.6"), std::string::npos) << listed.err;
    Run no_display;
    // Neither display exists, and the driver is fixed to x11, so opening a window fails even on a
    // machine with a desktop.
    no_display.env = {"DISPLAY=:9999", "WAYLAND_DISPLAY=/nonexistent-krontvix-display", "SDL_VIDEODRIVER=x11"};
    const Result window = run({"--window"}, no_display);
    EXPECT_EQ(window.code, 1);
    // rfind with position 0 asks whether the text starts this way. The reason after the colon
    // depends on the host and is left open.
    EXPECT_EQ(window.err.rfind("krontvix: cannot open a window: ", 0), 0u) << window.err;
}

TEST_F(LevelTools, WithoutThePngModuleAPictureFailsAndNothingIsWritten) {
    Run alone;
    // The copy stands alone in a directory of its own, away from what was built beside the
    // program. That directory is next to work, not in it, so entries() below still expects
    // LEVELS.DAT alone.
    alone.program = root_ + "/bin/krontvix";
    fs::create_directory(root_ + "/bin");
    // copy_file takes over the permissions as well, so the copy can be executed.
    fs::copy_file(KRONTVIX_PROGRAM, alone.program);
    const Result r = run({"--render", "1", "LEVELS.DAT", "--output", "one.png"}, alone);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("krontvix: cannot write PNG pictures: the PNG module ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("krontvix-png.so is not installed"), std::string::npos) << r.err;
    EXPECT_EQ(entries(), std::vector<std::string>{"LEVELS.DAT"});
    // Code 1 is the tool's normal answer for level 2's problems, so the check ran; a failure would
    // give 2.
    EXPECT_EQ(run({"--check", "LEVELS.DAT"}, alone).code, 1) << "the other tools need no module";
}

TEST_F(LevelTools, HelpWinsOverATool) {
    // --output belongs to --render, not to --check, yet code 0 is expected: --help has to be seen
    // before the options are judged.
    const Result r = run({"--check", "LEVELS.DAT", "--output", "x", "--help"});
    EXPECT_EQ(r.code, 0);
    // Each usage line is looked for as a part of the text, so lines may be added or moved, but the
    // wording and spacing inside one must stay.
    for (const char* usage : {"krontvix --list FILE [--json]", "krontvix --check FILE [LEVEL...] [--json]",
                              "krontvix --render LEVEL|all FILE --output OUT [--cell 8x16|16x16] [--title]",
                              "krontvix --render all FILE --sheet OUT", "krontvix --diff FILE1 FILE2 [--max N] [--json]",
                              "krontvix --copy-level FROM N INTO M", "krontvix --move-level FILE N M",
                              "krontvix --swap-levels FILE N M"}) {
        EXPECT_NE(r.out.find(usage), std::string::npos) << usage;
    }
}

}  // namespace

// krontvix --list, --check, --render and --diff run as a user runs them:
// a process in a directory, its standard output, standard error, exit code
// and the files it leaves.

#include <fcntl.h>
#include <png.h>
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
#include "support/scratch_dir.h"
#include "model/model_state.h"

namespace {

namespace fs = std::filesystem;
namespace w = platform::render;

using Levels = std::vector<LevelRecord>;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
    put(level, 12, 5, 45);
    level.infotrons_needed = 2;
    std::memcpy(level.name, name, std::min(std::strlen(name), sizeof level.name));
    return level;
}

// A name of control bytes, bytes above 127 and JSON's special characters.
const char HOSTILE_NAME[] = "\x1B[2J\x07\x0A\x0D\x08\x7F\x80\xFF\"\\\x01\x1F";

class LevelTools : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir_);
        levels_.assign(LEVEL_COUNT, LevelRecord{});
        levels_[0] = good_level("GOOD ONE");
        put(levels_[0], 12, 5, 2);  // no unknown code: no problems
        levels_[1] = good_level(HOSTILE_NAME);
        put(levels_[1], 58, 22, 2);  // no exit
        levels_[1].gravity = 1;
        write_levels("LEVELS.DAT", levels_);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write_levels(const std::string& name, const Levels& levels) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(levels.data()),
                  static_cast<std::streamsize>(levels.size() * sizeof(LevelRecord)));
    }

    // Runs krontvix with the arguments in the work directory; standard
    // output goes to /dev/full when asked.
    Result run(const std::vector<std::string>& args, bool full_output = false) const {
        const std::string out_file = root_ + "/stdout";
        const std::string err_file = root_ + "/stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            const int out = open(full_output ? "/dev/full" : out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(KRONTVIX_PROGRAM));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KRONTVIX_PROGRAM, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = full_output ? "" : slurp(out_file);
        r.err = slurp(err_file);
        return r;
    }

    // Names in the work directory, sorted.
    std::vector<std::string> entries(const std::string& sub = "") const {
        return scratch_.entries(sub.empty() ? "work" : "work/" + sub);
    }

    // Runs a script of Python 3 on a file; its standard output.
    std::string python(const std::string& script, const std::string& file) const {
        const std::string script_file = root_ + "/script.py";
        std::ofstream(script_file) << script;
        const std::string out_file = root_ + "/python.out";
        const std::string command = "python3 " + script_file + " " + file + " > " + out_file + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << slurp(out_file);
        return slurp(out_file);
    }

    // The program runs in work; its output and the scripts go beside it.
    test::ScratchDir scratch_{test::ScratchDir::STAY, "", "o"};
    const std::string root_ = scratch_.path();
    const std::string dir_ = root_ + "/work";
    Levels levels_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string glyphs(const char* bytes) {
    std::string out;
    for (const char* p = bytes; *p != 0; ++p) platform::append_glyph(out, static_cast<std::uint8_t>(*p));
    return out;
}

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
    ASSERT_EQ(lines.size(), 1u + LEVEL_COUNT);
    EXPECT_EQ(lines[0], "LEVEL  NAME                     GRAVITY  NEEDED  ON MAP  PROBLEMS");
    EXPECT_EQ(lines[1], "    1  GOOD ONE                 off           2       2         0");
    EXPECT_EQ(lines[2], "    2  " + glyphs(HOSTILE_NAME) + "          on            2       2         3");
    EXPECT_EQ(lines[111], "  111                           off           0       0         0");
}

TEST_F(LevelTools, JsonIsValidAndHoldsTheSame) {
    const Result list = run({"--list", "--json", "LEVELS.DAT"});
    EXPECT_EQ(list.code, 0);
    std::ofstream(root_ + "/list.json") << list.out;
    EXPECT_EQ(python("import json, sys\n"
                     "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                     "print(len(d), d[0]['name'], d[1]['gravity'], d[1]['infotrons_on_map'], d[1]['problem_count'],"
                     " d[110]['empty'])\n"
                     "sys.stdout.flush()\n"
                     "sys.stdout.buffer.write(d[1]['name'].encode('utf-8'))\n",
                     root_ + "/list.json"),
              "111 GOOD ONE True 2 3 True\n" + glyphs(HOSTILE_NAME));

    const Result check = run({"--check", "LEVELS.DAT", "2", "1", "--json"});
    EXPECT_EQ(check.code, 1);
    std::ofstream(root_ + "/check.json") << check.out;
    EXPECT_EQ(python("import json, sys\n"
                     "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                     "print([o['level'] for o in d], [p['kind'] for p in d[0]['problems']], d[1]['problems'])\n"
                     "print(d[0]['problems'][1])\n",
                     root_ + "/check.json"),
              "[2, 1] ['no-exit', 'unknown-tile', 'name'] []\n"
              "{'kind': 'unknown-tile', 'x': 12, 'y': 5, 'tile': 45, 'message': 'unknown tile code 45'}\n");
}

// ------------------------------------------------------------- checks ---

TEST_F(LevelTools, CheckReportsProblemsAndExitsOneWithAny) {
    levels_[40] = good_level("THREE");
    put(levels_[40], 0, 7, 0);
    levels_[40].infotrons_needed = 9;
    write_levels("LEVELS.DAT", levels_);

    Result r = run({"--check", "LEVELS.DAT"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "level 2: no exit\n"
              "level 2, x 12, y 5: unknown tile code 45\n"
              "level 2: name character 1 is byte 27, outside 32-126, and 9 more\n"
              "level 41: 9 infotrons needed, the map holds 2\n"
              "level 41, x 12, y 5: unknown tile code 45\n"
              "level 41, x 0, y 7: border cell not hardware wall, a save sets it\n"
              "6 problems in 2 levels of 111 checked\n");

    r = run({"--check", "LEVELS.DAT", "1", "111"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "no problems in 2 levels checked\n");
}

// ----------------------------------------------------------- pictures ---

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

bool read_png(const std::string& file, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, file.c_str()) == 0) return false;
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

// The renderer's picture of the level's 60 x 24 cells in the given looks.
Image reference(const LevelRecord& level, const TileLookTable& looks) {
    const std::string font = slurp(KRONTVIX_TILE_FONT);
    EXPECT_EQ(font.size(), static_cast<std::size_t>(platform::FONT_BYTES));
    std::vector<std::uint8_t> cells;
    for (const std::uint8_t code : level.tiles) {
        const TileLook look = code < TILE_LOOK_COUNT ? looks[code] : UNKNOWN_TILE_LOOK;
        cells.push_back(look.ch);
        cells.push_back(look.attr);
    }
    w::FrameInput frame;
    frame.screen = cells.data();
    frame.font = reinterpret_cast<const std::uint8_t*>(font.data());
    frame.cols = LEVEL_WIDTH;
    frame.rows = LEVEL_HEIGHT;
    Image image;
    image.width = LEVEL_WIDTH * w::CELL_WIDTH;
    image.height = LEVEL_HEIGHT * w::CELL_HEIGHT;
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    w::render_frame(frame, image.pixels.data());
    return image;
}

TEST_F(LevelTools, RenderDrawsWhatTheRendererDraws) {
    ASSERT_EQ(run({"--render", "2", "LEVELS.DAT", "--output", "two.png"}).code, 0);
    Image picture;
    ASSERT_TRUE(read_png(path("two.png"), picture));
    const Image expected = reference(levels_[1], builtin_tile_looks);
    EXPECT_EQ(picture.width, 480);
    EXPECT_EQ(picture.height, 384);
    EXPECT_TRUE(picture.pixels == expected.pixels) << "pixel for pixel the renderer's image";
    EXPECT_EQ(fs::status(path("two.png")).permissions() & fs::perms::others_read, fs::perms::others_read)
        << "a picture is readable as any new file is";

    ASSERT_EQ(run({"--render", "2", "LEVELS.DAT", "--output=three.png", "--scale", "3"}).code, 0);
    ASSERT_TRUE(read_png(path("three.png"), picture));
    ASSERT_EQ(picture.width, 1440);
    ASSERT_EQ(picture.height, 1152);
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            wrong += picture.pixels[static_cast<std::size_t>(y * 1440 + x)] !=
                     expected.pixels[static_cast<std::size_t>((y / 3) * 480 + x / 3)];
        }
    }
    EXPECT_EQ(wrong, 0) << "each pixel three by three";
}

TEST_F(LevelTools, RenderTakesTheLooksOfTheAttributeFileHere) {
    TileLookTable looks = builtin_tile_looks;
    looks[BORDER_TILE] = {0x41, 0x1E};
    looks[2] = {0x42, 0x4F};
    std::string atr;
    for (int i = 0; i < 36; ++i) {
        atr += static_cast<char>(looks[static_cast<std::size_t>(i)].ch);
        atr += static_cast<char>(looks[static_cast<std::size_t>(i)].attr);
    }
    std::ofstream(path("krontvix.atr"), std::ios::binary) << atr;  // found in any case, as the editor does
    ASSERT_EQ(run({"--render", "1", "LEVELS.DAT", "--output", "one.png"}).code, 0);
    Image picture;
    ASSERT_TRUE(read_png(path("one.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], looks).pixels);

    std::ofstream(path("krontvix.atr"), std::ios::binary) << "short";
    const Result r = run({"--render", "1", "LEVELS.DAT", "--output", "one.png"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("KRONTVIX.ATR: not an attribute file"), std::string::npos) << r.err;
    ASSERT_TRUE(read_png(path("one.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[0], builtin_tile_looks).pixels) << "the built-in looks";
}

TEST_F(LevelTools, RenderAllWritesOneFileALevel) {
    ASSERT_EQ(run({"--render", "all", "LEVELS.DAT", "--output", "pictures"}).code, 0);
    const auto names = entries("pictures");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(LEVEL_COUNT));
    EXPECT_EQ(*names.begin(), "001.png");
    EXPECT_EQ(*names.rbegin(), "111.png");
    Image picture;
    ASSERT_TRUE(read_png(path("pictures/002.png"), picture));
    EXPECT_TRUE(picture.pixels == reference(levels_[1], builtin_tile_looks).pixels);
}

// -------------------------------------------------------- comparisons ---

TEST_F(LevelTools, DiffNamesWhatDiffers) {
    Levels other = levels_;
    std::strcpy(other[0].name, "GOOD TWO");
    other[0].gravity = 2;
    other[1].gravity = 255;  // on either way: the bytes show
    other[1].infotrons_needed = 7;
    for (int x = 1; x <= 7; ++x) put(other[1], x, 3, 0);
    std::memcpy(other[2].name, HOSTILE_NAME, sizeof HOSTILE_NAME);
    other[110].reserved_1471[5] = 1;
    write_levels("OTHER.DAT", other);

    Result r = run({"--diff", "LEVELS.DAT", "OTHER.DAT"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "level 1: name \"GOOD ONE\" -> \"GOOD TWO\"\n"
              "level 1: gravity off -> on\n"
              "level 2: gravity on -> on (byte 1 -> 255)\n"
              "level 2: infotrons needed 2 -> 7\n"
              "level 2: 7 cells changed, the first 5:\n"
              "level 2, x 1, y 3: tile 2 -> 0\n"
              "level 2, x 2, y 3: tile 2 -> 0\n"
              "level 2, x 3, y 3: tile 2 -> 0\n"
              "level 2, x 4, y 3: tile 2 -> 0\n"
              "level 2, x 5, y 3: tile 2 -> 0\n"
              "level 3: name \"\" -> \"" + glyphs(HOSTILE_NAME) + "\"\n"
              "level 111: 1 other byte of level data differs\n"
              "4 levels differ\n");
    EXPECT_FALSE(has_control_bytes(r.out));

    r = run({"--diff", "LEVELS.DAT", "LEVELS.DAT"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "the files hold the same levels\n");
}

// ------------------------------------------------------------- errors ---

TEST_F(LevelTools, ErrorsAreOneLineAndExitTwo) {
    std::ofstream(path("short.dat"), std::ios::binary) << std::string(1000, '\0');
    std::ofstream(path("file.txt")) << "x";
    fs::create_directory(path("folder"));
    const std::string hostile_name = "no\x1B]0;x\x07.dat";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--list", "short.dat"}, "krontvix: short.dat: not a levels file: 1000 bytes, a levels file has 170496\n"},
        {{"--check", "missing.dat"}, "krontvix: missing.dat: No such file or directory\n"},
        {{"--check", hostile_name}, "krontvix: no\\x1b]0;x\\x07.dat: No such file or directory\n"},
        {{"--list", "folder"}, "krontvix: folder: is a directory, not a levels file\n"},
        {{"--check", "LEVELS.DAT", "112"}, "krontvix: level 112: not a level number (1-111)\n"},
        {{"--check", "LEVELS.DAT", "0"}, "krontvix: level 0: not a level number (1-111)\n"},
        {{"--render", "x", "LEVELS.DAT", "--output", "a.png"},
         "krontvix: level x: not a level number (1-111) or all\n"},
        {{"--render", "1", "LEVELS.DAT"}, "krontvix: --render needs --output OUT (see krontvix --help)\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "a.png", "--scale", "0"}, "krontvix: --scale 0: not a scale (1-8)\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "none/a.png"},
         "krontvix: none/a.png: cannot write: No such file or directory\n"},
        {{"--render", "1", "LEVELS.DAT", "--output", "folder"}, "krontvix: folder: cannot write: Is a directory\n"},
        {{"--render", "all", "LEVELS.DAT", "--output", "file.txt"}, "krontvix: file.txt: not a directory\n"},
        {{"--diff", "LEVELS.DAT"}, "krontvix: --diff takes two FILEs (see krontvix --help)\n"},
        {{"--diff", "LEVELS.DAT", "short.dat"},
         "krontvix: short.dat: not a levels file: 1000 bytes, a levels file has 170496\n"},
        {{"--list", "LEVELS.DAT", "--bogus"}, "krontvix: unknown option --bogus (see krontvix --help)\n"},
        {{"--list", "--diff", "LEVELS.DAT"}, "krontvix: --list and --diff cannot be used together\n"},
    };
    const auto before = entries();
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(entries(), before) << "nothing left behind: " << c.message;
    }
    EXPECT_EQ(run({"--list", "LEVELS.DAT"}, true).code, 2) << "a full disk on standard output fails";
}

TEST_F(LevelTools, HelpWinsOverATool) {
    const Result r = run({"--check", "LEVELS.DAT", "--output", "x", "--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* usage : {"krontvix --list FILE [--json]", "krontvix --check FILE [LEVEL...] [--json]",
                              "krontvix --render LEVEL|all FILE --output OUT [--scale N]",
                              "krontvix --diff FILE1 FILE2"}) {
        EXPECT_NE(r.out.find(usage), std::string::npos) << usage;
    }
}

}  // namespace

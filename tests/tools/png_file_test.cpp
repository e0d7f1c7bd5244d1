// PNG files of pictures: read back as written, in both encodings, and
// nothing left behind when the file cannot be written.

#include "platform/render/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the PNG writer against libpng's own reader, so writer and reader share no code of ours.
// Each test writes into the fixture's scratch folder; one compares the decoded size and pixels
// with what was written, the other lists the folder after failed writes. Setting the format
// between the two libpng calls makes palette and RGB files alike decode to one 32-bit word a
// pixel.
std::vector<std::uint32_t> read_back(const std::string& file, int& width, int& height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_file(&png, file.c_str()), 0) << file;
    png.format = PNG_FORMAT_BGRA;
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    EXPECT_NE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr), 0);
    return pixels;
}

class PngFile : public ::testing::Test {
protected:
    test::ScratchDir scratch_{test::ScratchDir::STAY, "", "p"};
    // Initialised from scratch_, so it must stay declared after it.
    const std::string dir_ = scratch_.path();
};

TEST_F(PngFile, ReadsBackAsWritten) {
    // Few colours go into a palette of 4 bits a pixel (an odd width tests
    // the last half byte); more than 16 into RGB.
    const struct {
        int width, height, colours;
    } cases[] = {{7, 3, 2}, {5, 4, 16}, {9, 2, 17}, {1, 1, 1}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < c.width * c.height; ++i) {
            // 7 shares no factor with any of the colour counts and each picture has at least that
            // many pixels, so every k from 0 to colours - 1 occurs: 9 x 2 gives 18 pixels for 17
            // colours.
            const auto k = static_cast<std::uint32_t>((i * 7) % c.colours);
            // The blue byte 255 - k keeps the colours distinct. The largest k, 16, gives red 0xF0,
            // which does not spill into alpha.
            pixels.push_back(0xFF000000u | (k * 0x0F0000u) | ((k * 37u) & 0xFFu) << 8 | (255u - k));
        }
        const std::string file = dir_ + "/picture.png";
        std::string error;
        ASSERT_TRUE(platform::render::write_png_file(file, c.width, c.height, pixels.data(), error)) << error;
        int width = 0;
        int height = 0;
        EXPECT_EQ(read_back(file, width, height), pixels) << c.colours << " colours";
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(PngFile, AFailureLeavesNothing) {
    const std::uint32_t pixel = 0xFF112233;
    std::string error;
    // A directory already holding the target name makes that write fail.
    fs::create_directory(dir_ + "/taken.png");
    EXPECT_FALSE(platform::render::write_png_file(dir_ + "/taken.png", 1, 1, &pixel, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::render::write_png_file(dir_ + "/none/x.png", 1, 1, &pixel, error));
    EXPECT_FALSE(platform::render::write_png_file(dir_ + "/empty.png", 0, 1, &pixel, error));
    EXPECT_EQ(scratch_.entries(), std::vector<std::string>{"taken.png"}) << "no temporary and no partial picture";
}

}  // namespace

#include "platform/render/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::render {
namespace {

struct PngFailure {
    std::string message;
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->message = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The image as PNG rows: palette indices, 4 bits a pixel, when it has at
// most 16 colours (every rendered text screen has), RGB otherwise.  A
// palette image is a sixth of the data to compress.
struct PngImage {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<png_color> palette;
    std::size_t row_bytes = 0;
    std::vector<std::uint8_t> rows;
};

void convert(int width, int height, const std::uint32_t* pixels, PngImage& image) {
    image.width = width;
    image.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < count && colours.size() <= 16; ++i) {
        const std::uint32_t c = pixels[i] & 0xFFFFFFu;
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) {
            colours.push_back(c);
        }
    }
    image.indexed = colours.size() <= 16;
    if (!image.indexed) {
        image.row_bytes = static_cast<std::size_t>(width) * 3;
        image.rows.resize(image.row_bytes * static_cast<std::size_t>(height));
        for (std::size_t i = 0; i < count; ++i) {
            image.rows[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
            image.rows[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
            image.rows[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
        }
        return;
    }
    for (const std::uint32_t c : colours) {
        image.palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                          static_cast<png_byte>(c)});
    }
    image.row_bytes = (static_cast<std::size_t>(width) + 1) / 2;
    image.rows.assign(image.row_bytes * static_cast<std::size_t>(height), 0);
    // The last colour looked up, since neighbouring pixels mostly share it.
    std::uint32_t last = colours[0];
    std::uint8_t last_index = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t* out = image.rows.data() + static_cast<std::size_t>(y) * image.row_bytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = in[x] & 0xFFFFFFu;
            if (c != last) {
                last = c;
                last_index = static_cast<std::uint8_t>(std::find(colours.begin(), colours.end(), c) - colours.begin());
            }
            out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | (x % 2 == 0 ? last_index << 4 : last_index));
        }
    }
}

// Encodes into an open stream; false with a reason on failure.  Kept apart
// from the file handling so that nothing with a destructor lives across the
// library's longjmp.
void write_to_string(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// Encodes into an open stream, or into a string when out is null.
bool encode(std::FILE* out, std::string* bytes, const PngImage& image, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (png == nullptr) {
        failure.message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (out != nullptr) {
        png_init_io(png, out);
    } else {
        png_set_write_fn(png, bytes, write_to_string, flush_nothing);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.indexed ? 4 : 8, image.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.indexed) {
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
        // Rows of a few colours in long runs: filters gain nothing.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.rows.data() + static_cast<std::size_t>(y) * image.row_bytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Permission bits for a new file, as open(2) would give it.  The mask is
// read once: reading it sets it, which pictures written by several threads
// at once must not race on.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

bool encode_png(int width, int height, const std::uint32_t* pixels, std::string& bytes, std::string& error) {
    bytes.clear();
    if (width <= 0 || height <= 0) {
        error = "empty picture";
        return false;
    }
    PngImage image;
    convert(width, height, pixels, image);
    PngFailure failure;
    if (!encode(nullptr, &bytes, image, failure)) {
        error = failure.message;
        bytes.clear();
        return false;
    }
    return true;
}

bool write_png_file(const std::string& path, int width, int height, const std::uint32_t* pixels,
                    std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "empty picture";
        return false;
    }
    PngImage image;
    convert(width, height, pixels, image);
    const std::size_t slash = path.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                            ".krontvix-png-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    PngFailure failure;
    bool ok = encode(out, nullptr, image, failure);
    if (!ok) {
        error = failure.message;
    }
    // A picture is an ordinary file: the mode a new file gets, not mkstemp's 0600.
    if (ok && fchmod(fd, new_file_mode()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && (std::fflush(out) != 0 || fsync(fileno(out)) != 0)) {
        error = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The new name on the disk too, so that a crash keeps the old picture
    // or the new one.
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

}  // namespace platform::render

// The PNG encoder as a module of its own, loaded only when a picture is
// written, so that no other start of the program maps libpng and zlib.
// Pixels in, the file's bytes out: the caller writes them where it will.
#pragma once

#include <cstdint>
#include <string>

namespace platform::render {

// Changes whenever the table changes, so that a module of another build is
// refused instead of called.
constexpr int PNG_MODULE_INTERFACE = 1;

constexpr const char* PNG_MODULE_FILE = "krontvix-png.so";
constexpr const char* PNG_MODULE_ENTRY = "krontvix_png_module";

struct PngModule {
    int interface;
    // As encode_png in png_file.h.
    bool (*encode)(int width, int height, const std::uint32_t* pixels, std::string& bytes, std::string& error);
};

}  // namespace platform::render

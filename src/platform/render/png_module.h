// The PNG encoder as a module of its own, loaded only when a picture is
// written, so that no other start of the program maps libpng and zlib.
// Pixels in, the file's bytes out: the caller writes them where it will.
#pragma once

#include <cstdint>
#include <string>

#include "platform/module.h"

namespace platform::render {

constexpr ModuleName PNG_MODULE{"PNG module", "krontvix-png.so", "krontvix_png_module", 1};

struct PngModule {
    int interface;
    // As encode_png in png_file.h.
    bool (*encode)(int width, int height, const std::uint32_t* pixels, std::string& bytes, std::string& error);
};

}  // namespace platform::render

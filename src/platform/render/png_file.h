// Writes an image of 0xFFRRGGBB pixels as a PNG file, all or nothing: the
// picture goes to a temporary file beside the target, which is renamed over
// it only when every byte is on disk.  A failure leaves no file behind.
#pragma once

#include <cstdint>
#include <string>

namespace platform::render {

// The PNG file's bytes in `bytes`; false with a one-line reason in error.
bool encode_png(int width, int height, const std::uint32_t* pixels, std::string& bytes, std::string& error);

// False on failure, with a one-line reason in error.
bool write_png_file(const std::string& path, int width, int height, const std::uint32_t* pixels,
                    std::string& error);

}  // namespace platform::render

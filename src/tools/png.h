// Pictures as PNG bytes, through the PNG module (loaded on first use).
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// False with the reason when the module cannot be loaded; call before
// encoding from several threads.
bool load_png_encoder(std::string& error);

// The PNG file of the picture; false with the reason.
bool encode_png(int width, int height, const std::uint32_t* pixels, std::string& bytes, std::string& error);

}  // namespace tools

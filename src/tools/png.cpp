/*
 * Loads the PNG module on first need and hands pictures to its encoder. The result of that single
 * attempt is kept, so after a failure later calls report the same reason without trying again.
 */
#include "tools/png.h"

#include "platform/host/host.h"
#include "platform/render/png_module.h"

namespace tools {
namespace {

using platform::render::PngModule;

const PngModule* module = nullptr;
std::string module_error;

}  // namespace

bool load_png_encoder(std::string& error) {
    // The language runs this initialiser once, even with several threads arriving together.
    static const bool loaded = [] {
        const PngModule* m = platform::load_module_table<PngModule>(platform::render::PNG_MODULE, module_error);
        module = m;
        return m != nullptr;
    }();
    if (!loaded) {
        error = "cannot write PNG pictures: " + module_error;
    }
    return loaded;
}

bool encode_png(int width, int height, const std::uint32_t* pixels, std::string& bytes, std::string& error) {
    if (!load_png_encoder(error)) {
        return false;
    }
    return module->encode(width, height, pixels, bytes, error);
}

}  // namespace tools

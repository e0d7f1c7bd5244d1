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
    static const bool loaded = [] {
        using Entry = const PngModule* (*)();
        void* address = platform::load_program_module("PNG module", platform::render::PNG_MODULE_FILE,
                                                      platform::render::PNG_MODULE_ENTRY, module_error);
        const PngModule* m = address != nullptr ? reinterpret_cast<Entry>(address)() : nullptr;
        if (address != nullptr && (m == nullptr || m->interface != platform::render::PNG_MODULE_INTERFACE)) {
            module_error = std::string(platform::render::PNG_MODULE_FILE) + " is a PNG module of another build";
            m = nullptr;
        }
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

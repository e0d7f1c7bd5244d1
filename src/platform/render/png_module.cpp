// The PNG module's one entry point.

#include "platform/render/png_file.h"
#include "platform/render/png_module.h"

namespace {

constexpr platform::render::PngModule png_module{platform::render::PNG_MODULE.interface,
                                                 platform::render::encode_png};

}  // namespace

// C linkage keeps the symbol unmangled, as PNG_MODULE names it; default visibility exports it. The
// returned table is static, so callers don't free it.
extern "C" __attribute__((visibility("default"))) const platform::render::PngModule* krontvix_png_module() {
    return &png_module;
}

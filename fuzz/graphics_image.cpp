// Feeds arbitrary bytes to image decoding (PNG, APNG, JPEG, GIF) and touches
// what comes out; memory stays within the decoders' caps.
#include "app/core/logger.h"
#include "graphics/textures/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;

    const ImagePtr image = Image::loadFromMemory(data, size);
    if (!image)
        return 0;
    const size_t expected = static_cast<size_t>(image->getWidth()) * image->getHeight() * image->getBpp();
    if (image->getPixels().size() != expected)
        __builtin_trap();
    for (const auto& frame : image->getFrames()) {
        if (!frame.image || frame.image->getSize() != image->getSize() || frame.delay < 0 || frame.delay > 65535)
            __builtin_trap();
    }
    image->nextMipmap();
    return 0;
}

// Outside bytes as a cursor picture, made into what the display takes
// without a display. The first byte picks the form: even, the rest is a
// cursor file (PNG); odd, the rest is an already decoded picture (width,
// height, channels, frame count, a signed hot spot, then each frame's delay
// and pixels, as short as the input leaves them). A cursor that comes out
// must have whole frames, a hot spot inside it and premultiplied colours.
#include "app/platform/cursorimage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

void check(const std::optional<CursorImage>& cursor)
{
    if (!cursor)
        return;
    const int width = cursor->size.width;
    const int height = cursor->size.height;
    if (width <= 0 || height <= 0 || cursor->frames.empty())
        __builtin_trap();
    if (cursor->hotSpot.x < 0 || cursor->hotSpot.x >= width || cursor->hotSpot.y < 0 || cursor->hotSpot.y >= height)
        __builtin_trap();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (const CursorImage::Frame& frame : cursor->frames) {
        if (frame.argb.size() != count || frame.delay < 0)
            __builtin_trap();
        for (const uint32_t pixel : frame.argb) {
            const uint32_t alpha = pixel >> 24;
            if (((pixel >> 16) & 0xff) > alpha || ((pixel >> 8) & 0xff) > alpha || (pixel & 0xff) > alpha)
                __builtin_trap();
        }
    }
}

PixelImage rawPicture(const uint8_t* data, size_t size, Point& hotSpot)
{
    PixelImage image;
    if (size < 6)
        return image;
    image.size = Size(data[0] % 17, data[1] % 17);
    image.channels = data[2] % 6;
    const int frames = data[3] % 5;
    hotSpot = Point(static_cast<int8_t>(data[4]), static_cast<int8_t>(data[5]));
    data += 6;
    size -= 6;
    const auto take = [&](std::vector<uint8_t>& pixels) {
        // The pixel count is taken from the input, so a frame may be short.
        const size_t wanted = size ? data[0] * size_t{ 8 } : 0;
        const size_t bytes = size ? std::min(wanted, size - 1) : 0;
        pixels.assign(data + (size ? 1 : 0), data + (size ? 1 : 0) + bytes);
        data += size ? bytes + 1 : 0;
        size -= size ? bytes + 1 : 0;
    };
    take(image.pixels);
    for (int i = 0; i < frames; ++i) {
        PixelImage::Frame frame;
        frame.delay = size ? static_cast<int8_t>(data[0]) * 10 : 0;
        if (size) {
            ++data;
            --size;
        }
        take(frame.pixels);
        image.frames.push_back(std::move(frame));
    }
    return image;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0) {
        const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
        check(CursorImage::decode(bytes, Point(3, 3)));
        check(CursorImage::decode(bytes, Point(-1, 100000)));
        return 0;
    }
    Point hotSpot;
    const PixelImage image = rawPicture(data + 1, size - 1, hotSpot);
    check(CursorImage::fromPixels(image, hotSpot));
    return 0;
}

#include "graphics/textures/imagelimits.h"

#include <atomic>

namespace {

std::atomic<int> g_maxSide{ ImageLimits::DefaultMaxSide };

}

int ImageLimits::maxSide()
{
    return g_maxSide.load(std::memory_order_relaxed);
}

void ImageLimits::setMaxSide(int side)
{
    g_maxSide.store(side > 0 ? side : DefaultMaxSide, std::memory_order_relaxed);
}

bool ImageLimits::fits(uint64_t width, uint64_t height, uint64_t frames)
{
    const auto side = static_cast<uint64_t>(maxSide());
    if (width == 0 || height == 0 || frames == 0 || width > side || height > side)
        return false;
    // Sides are at most 2^31 here, so the first product cannot overflow.
    const uint64_t pixels = width * height;
    return pixels <= MaxPixels && frames <= MaxPixels / pixels;
}

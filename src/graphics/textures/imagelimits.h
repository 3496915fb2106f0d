#pragma once

#include <cstdint>

// Bounds every decoder of outside bytes checks before it allocates: the
// largest texture side (the driver's, once graphics has started) and the
// pixels of one image with all its frames.
class ImageLimits
{
public:
    static constexpr int DefaultMaxSide = 16384;
    static constexpr uint64_t MaxPixels = 16777216;

    static int maxSide();
    static void setMaxSide(int side);

    // Width and height within the side limit and width × height × frames
    // within the pixel cap; overflow-safe for any 32-bit inputs.
    static bool fits(uint64_t width, uint64_t height, uint64_t frames = 1);
};

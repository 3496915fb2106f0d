#pragma once

#include "app/util/size.h"

#include <cstdint>
#include <memory>
#include <vector>

// A decoded picture as the window needs it for icons and cursors: rows of
// pixels top to bottom, `channels` bytes each (4 = RGBA). An animated
// picture also lists its frames, each of the picture's size.
struct PixelImage
{
    struct Frame
    {
        std::vector<uint8_t> pixels;
        int delay{ 0 };
    };

    Size size{ 0, 0 };
    int channels{ 0 };
    std::vector<uint8_t> pixels;
    std::vector<Frame> frames;
};

using PixelImagePtr = std::shared_ptr<PixelImage>;

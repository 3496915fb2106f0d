#pragma once

#include "app/platform/pixelimage.h"
#include "app/util/point.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A cursor as the display takes it: every frame of the picture's size in
// premultiplied ARGB, one value a pixel, rows top to bottom, and a hot spot
// inside the picture. Made without a display, so any file can be checked.
struct CursorImage
{
    struct Frame
    {
        std::vector<uint32_t> argb;
        int delay{ 0 };
    };

    Size size{ 0, 0 };
    Point hotSpot;
    std::vector<Frame> frames;

    // nullopt unless the picture is RGBA with pixels, and every frame holds
    // a whole picture. An unanimated picture gives one frame.
    static std::optional<CursorImage> fromPixels(const PixelImage& image, const Point& hotSpot);
    // A cursor file's bytes (PNG) as a cursor; nullopt on bad data.
    static std::optional<CursorImage> decode(const std::string& bytes, const Point& hotSpot);
};

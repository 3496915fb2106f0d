#pragma once

#include <cstdint>
#include <vector>

namespace qen::updater {

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

constexpr Rgb rgbHex(uint32_t value)
{
    return { static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value) };
}

// Premultiplied RGBA bytes, rows top to bottom.
struct Canvas
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    // Source-over of an opaque colour at the given coverage; pixels outside
    // the canvas and coverages of 0 or less are ignored.
    void blend(int32_t x, int32_t y, Rgb colour, float coverage);
    void blendHighlight(int32_t x, int32_t y, float coverage);

    // Resizes to width × height and makes every pixel transparent.
    void clear(int32_t newWidth, int32_t newHeight);
};

// Premultiplied floats on the 0 to 255 scale, four a pixel.
struct FloatImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> pixels;
};

} // namespace qen::updater

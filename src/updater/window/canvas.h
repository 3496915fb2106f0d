#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

namespace qen::updater {

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// v rounded to the nearest integer, halves away from zero, into 0 to 255.
inline uint8_t nearestByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    // Truncation and the exact fraction it leaves: no library call.
    const int whole = static_cast<int>(v);
    return static_cast<uint8_t>(v - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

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
    // Sets one pixel to the opaque colour; outside the canvas nothing.
    void put(int32_t x, int32_t y, Rgb colour)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        const size_t index = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        if (index + 4 > pixels.size())
            return;
        pixels[index] = colour.r;
        pixels[index + 1] = colour.g;
        pixels[index + 2] = colour.b;
        pixels[index + 3] = 255;
    }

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

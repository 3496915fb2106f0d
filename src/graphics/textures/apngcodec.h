#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

// One PNG or APNG decoded into full-size RGBA images, every animation frame
// already composed. The caller owns the two malloc'ed buffers.
struct DecodedPng
{
    uint8_t* pixels;          // imageCount images of width × height × 4 bytes
    uint32_t width;
    uint32_t height;
    uint32_t firstFrame;      // 1 when the default image is not animated
    uint32_t imageCount;
    uint8_t bytesPerPixel;    // 4
    uint8_t colorType;        // 6, RGBA
    uint32_t animationFrames; // acTL num_frames; 1 for a plain PNG
    uint32_t plays;           // acTL num_plays, 0 = endless
    uint16_t* delays;         // animationFrames delays in ms, or null
};

// 0 on success, -1 on failure with `out` zeroed and, when asked for, what
// failed in `error`; never throws, never logs.
// Sides above ImageLimits::maxSide and images whose frames together exceed
// ImageLimits::MaxPixels are refused before anything is allocated.
int decodePng(std::istream& in, DecodedPng* out);
int decodePngMemory(const uint8_t* data, size_t size, DecodedPng* out, std::string* error = nullptr);
void freeDecodedPng(DecodedPng& png);

// Writes 8-bit pixels, `channels` 1 to 4; throws stdext::exception
// "failed to save PNG: {}".
void encodePng(std::ostream& out, uint32_t width, uint32_t height, int channels, const uint8_t* pixels);

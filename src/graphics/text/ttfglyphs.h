#pragma once

#include <cstdint>
#include <vector>

// One rendered glyph image: FreeType's size and bearings and one coverage
// byte per pixel, rows from the top.
struct GlyphImage
{
    int width{ 0 };
    int height{ 0 };
    int left{ 0 };
    int top{ 0 };
    std::vector<uint8_t> pixels;

    bool isVisible() const { return width > 0 && height > 0; }
};

struct GlyphBitmap
{
    int index{ 0 };
    GlyphImage fill;
    GlyphImage stroke;
    bool hasStroke{ false };
    int advance{ 0 };

    const GlyphImage& image() const { return hasStroke ? stroke : fill; }
};

using GlyphList = std::vector<GlyphBitmap>;

// The glyph codes rendered from a TrueType file, and their characters.
namespace ttfglyphs {

constexpr int First = 32;
constexpr int End = 405;
uint32_t characterOf(int index);

}

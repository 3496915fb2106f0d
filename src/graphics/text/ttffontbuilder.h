#pragma once

#include "graphics/text/bitmapfont.h"
#include "graphics/text/ttfglyphs.h"
#include "graphics/text/ttfoptions.h"

// Turns rendered glyph lists into a bitmap font: the vertical metrics that
// centre the text optically in its glyph box, and one texture with the
// glyphs in a grid of 32 columns.
namespace ttffontbuilder {

struct Metrics
{
    int glyphHeight{ 1 };
    int baselineRow{ 0 };
};

// ascender and height in 26.6 units, from the face at the font's size.
Metrics measure(const GlyphList& glyphs, int ascender, int height);

// The size of the texture that build makes.
Size textureSize(const GlyphList& glyphs, const Metrics& metrics, int factor, const GlyphList* screenGlyphs = nullptr);

// glyphs are rendered at factor times the font's size; the metrics and the
// font's screen sizes are those of factor 1. screenGlyphs, the same glyphs
// rendered at the font's own size, give the advances and left bearings.
void build(BitmapFont& font, const GlyphList& glyphs, const Metrics& metrics, int factor, const TTFOptions& options,
           const GlyphList* screenGlyphs = nullptr);

}

#pragma once

#include "graphics/text/bitmapfont.h"

#include <memory>

// A font with filled tables and no image: glyph widths 6 to 10, spacing (1, 2).
inline BitmapFontPtr benchFont()
{
    auto font = std::make_shared<BitmapFont>("bench");
    font->setGlyphHeight(14);
    font->setGlyphSpacing(Size(1, 2));
    font->setTexture(std::make_shared<Texture>());
    for (int g = 32; g < BitmapFont::GlyphCount; ++g)
        font->setGlyph(g, Rect((g % 16) * 16, (g / 16) * 16, 6 + g % 5, 14), Size(6 + g % 5, 14), Point(0, 0), 6 + g % 5, true);
    return font;
}

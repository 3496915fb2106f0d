#pragma once

#include "graphics/text/bitmapfont.h"

#include <memory>
#include <string>

// A font with its tables filled directly: every glyph from 32 on is present,
// `advance` wide and 10 high, its source rect in a 16-column grid of 16-px cells.
namespace fixtures {

inline BitmapFontPtr syntheticFont(int advance = 5, Size spacing = Size(0, 0), int glyphHeight = 10,
                                   const std::string& name = "synthetic")
{
    auto font = std::make_shared<BitmapFont>(name);
    font->setGlyphHeight(glyphHeight);
    font->setGlyphSpacing(spacing);
    font->setTexture(std::make_shared<Texture>());
    for (int g = 32; g < BitmapFont::GlyphCount; ++g)
        font->setGlyph(g, Rect((g % 16) * 16, (g / 16) * 16, advance, glyphHeight), Size(advance, glyphHeight), Point(0, 0), advance, true);
    return font;
}

}

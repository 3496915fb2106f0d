#pragma once

#include "graphics/text/bitmapfont.h"

#include <string>
#include <string_view>
#include <vector>

// A text drawn many frames in a row: laid out when text, font or alignment
// change, its glyph rects built once per screen rect and atlas region.
class CachedText
{
public:
    // Work done so far, for tests and benchmarks.
    struct Counters
    {
        int layouts{ 0 };
        int rebuilds{ 0 };
    };

    CachedText();

    void setText(std::string_view text);
    void setAlign(Fw::AlignmentFlag align);
    void setFont(const BitmapFontPtr& font);
    void wrapText(int width);
    // Into the calling thread's current draw pool.
    void draw(const Rect& screenCoords, const Color& color);

    const std::string& getText() const { return m_text; }
    const BitmapFontPtr& getFont() const { return m_font; }
    Fw::AlignmentFlag getAlign() const { return m_align; }
    const Size& getTextSize() const { return m_textSize; }
    const Counters& getCounters() const { return m_counters; }

private:
    void update();

    std::vector<Point> m_glyphsPositions;
    std::string m_text;
    std::string m_wrapped;
    Size m_textSize{ -1, -1 };
    Rect m_textScreenCoords;
    BitmapFontPtr m_font;
    Fw::AlignmentFlag m_align{ Fw::AlignCenter };
    AtlasRegion* m_atlasRegion{ nullptr };
    CoordsBufferPtr m_textCoordsBuffer;
    Counters m_counters;
};

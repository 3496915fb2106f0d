#include "graphics/text/ttffontbuilder.h"

#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Columns = 32;

int nearest(double value) { return static_cast<int>(std::lround(value)); }
int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

const GlyphBitmap* findGlyph(const GlyphList& glyphs, int index)
{
    const auto it = std::find_if(glyphs.begin(), glyphs.end(), [&](const GlyphBitmap& glyph) { return glyph.index == index; });
    return it != glyphs.end() ? &*it : nullptr;
}

// Where a glyph's image lands, in screen pixels and inside its cell.
struct Placement
{
    bool placed{ false };
    int x0{ 0 };
    int y0{ 0 };
    int width{ 0 };
    int height{ 0 };
    int subX{ 0 };
    int subY{ 0 };
    int cellX{ 0 };
    int cellY{ 0 };
};

// screen is the glyph rendered at the font's own size when glyph is a
// scaled rendering: its left bearing places the glyph box unless the scaled
// bitmap starts further left.
Placement place(const GlyphBitmap& glyph, const GlyphBitmap* screen, const ttffontbuilder::Metrics& metrics, int factor)
{
    Placement p;
    const GlyphImage& image = glyph.image();
    if (!image.isVisible())
        return p;
    const int x0 = image.left;
    const int y0 = metrics.baselineRow * factor - image.top;
    int left = floorDiv(x0, factor);
    if (screen && screen->image().isVisible())
        left = std::min(left, screen->image().left);
    const int right = ceilDiv(x0 + image.width, factor);
    int top = floorDiv(y0, factor);
    int bottom = ceilDiv(y0 + image.height, factor);
    if (factor != 1) {
        top = std::max(top, 0);
        bottom = std::min(bottom, metrics.glyphHeight);
    }
    if (left >= right || top >= bottom)
        return p;
    p.placed = true;
    p.x0 = left;
    p.y0 = top;
    p.width = right - left;
    p.height = bottom - top;
    p.subX = x0 - left * factor;
    p.subY = y0 - top * factor;
    return p;
}

// Straight alpha, source over.
void blend(uint8_t* pixel, int red, int green, int blue, int alpha)
{
    const double sa = alpha / 255.0;
    const double da = pixel[3] / 255.0;
    const double oa = da * (1.0 - sa) + sa;
    if (oa <= 0.0) {
        std::fill_n(pixel, 4, uint8_t(0));
        return;
    }
    const auto channel = [&](int dst, int src) {
        const double value = (dst / 255.0 * da * (1.0 - sa) + src / 255.0 * sa) / oa * 255.0;
        return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
    };
    pixel[0] = channel(pixel[0], red);
    pixel[1] = channel(pixel[1], green);
    pixel[2] = channel(pixel[2], blue);
    pixel[3] = static_cast<uint8_t>(std::clamp(static_cast<int>(oa * 255.0), 0, 255));
}

// Visits the texture pixels of an image drawn at (dx, dy) inside a glyph's
// cell, clipped to the glyph's scaled size.
template<typename Visit>
void forEachPixel(Image& texture, const Placement& p, int factor, const GlyphImage& image, int dx, int dy, Visit&& visit)
{
    const int clipWidth = p.width * factor;
    const int clipHeight = p.height * factor;
    const int textureWidth = texture.getSize().width;
    uint8_t* data = texture.getPixelData();
    // Only the rows and columns inside the cell: an image may be far larger.
    const int originX = p.subX + dx, originY = p.subY + dy;
    const int firstY = std::max(0, -originY), endY = std::min(image.height, clipHeight - originY);
    const int firstX = std::max(0, -originX), endX = std::min(image.width, clipWidth - originX);
    for (int y = firstY; y < endY; ++y) {
        const int cy = originY + y;
        for (int x = firstX; x < endX; ++x) {
            const int cx = originX + x;
            const uint8_t coverage = image.pixels[static_cast<size_t>(y) * image.width + x];
            uint8_t* pixel = data + (static_cast<size_t>(p.cellY + cy) * textureWidth + (p.cellX + cx)) * 4;
            visit(pixel, coverage);
        }
    }
}

void paintGlyph(Image& texture, const GlyphBitmap& glyph, const Placement& p, int factor, const Color& strokeColor)
{
    if (!glyph.hasStroke) {
        forEachPixel(texture, p, factor, glyph.fill, 0, 0, [](uint8_t* pixel, uint8_t coverage) {
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = coverage;
        });
        return;
    }
    const int strokeAlpha = static_cast<uint8_t>(static_cast<int>(strokeColor.aF() * 255.0f));
    const int red = static_cast<uint8_t>(static_cast<int>(strokeColor.rF() * 255.0f));
    const int green = static_cast<uint8_t>(static_cast<int>(strokeColor.gF() * 255.0f));
    const int blue = static_cast<uint8_t>(static_cast<int>(strokeColor.bF() * 255.0f));
    forEachPixel(texture, p, factor, glyph.stroke, 0, 0, [&](uint8_t* pixel, uint8_t coverage) {
        const int alpha = (coverage * strokeAlpha + 127) / 255;
        if (alpha != 0)
            blend(pixel, red, green, blue, alpha);
    });
    const int dx = glyph.fill.left - glyph.stroke.left;
    const int dy = glyph.stroke.top - glyph.fill.top;
    forEachPixel(texture, p, factor, glyph.fill, dx, dy, [](uint8_t* pixel, uint8_t coverage) {
        if (coverage != 0)
            blend(pixel, 255, 255, 255, coverage);
    });
}

}

ttffontbuilder::Metrics ttffontbuilder::measure(const GlyphList& glyphs, int ascender, int height)
{
    const int asc = ascender >> 6;
    int minTop = 1048576;
    int maxBottom = -1048576;
    for (const GlyphBitmap& glyph : glyphs) {
        const GlyphImage& image = glyph.image();
        if (image.height <= 0)
            continue;
        const int top = asc - image.top;
        minTop = std::min(minTop, top);
        maxBottom = std::max(maxBottom, top + image.height);
    }
    int capTop = 0;
    if (const GlyphBitmap* capital = findGlyph(glyphs, 'H'); capital && capital->fill.height > 0)
        capTop = capital->fill.top;
    int descent = 0;
    if (const GlyphBitmap* descender = findGlyph(glyphs, 'p'); descender && descender->fill.height > 0)
        descent = std::max(0, descender->fill.height - descender->fill.top);
    if (glyphs.empty() || maxBottom < minTop) {
        minTop = 0;
        maxBottom = height >> 6;
    }
    if (capTop <= 0)
        capTop = std::max(1, nearest((maxBottom - minTop) * 0.5));

    const int centre = nearest(asc - (capTop * 0.5 - descent * 0.25));
    const int half = std::max(maxBottom - centre, centre - minTop);
    Metrics metrics;
    metrics.glyphHeight = std::max(1, 2 * (half + 1));
    metrics.baselineRow = asc + half + 1 - centre;
    return metrics;
}

namespace {

struct Layout
{
    std::vector<Placement> placements;
    int cellWidth{ 0 };
    int cellHeight{ 0 };
    Size textureSize;
};

Layout layOut(const GlyphList& glyphs, const GlyphList* screenGlyphs, const ttffontbuilder::Metrics& metrics, int factor)
{
    Layout layout;
    layout.placements.reserve(glyphs.size());
    int placedCount = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphBitmap* screen = screenGlyphs && i < screenGlyphs->size() ? &(*screenGlyphs)[i] : nullptr;
        const Placement& p = layout.placements.emplace_back(place(glyphs[i], screen, metrics, factor));
        if (!p.placed)
            continue;
        ++placedCount;
        maxWidth = std::max(maxWidth, p.width);
        maxHeight = std::max(maxHeight, p.height);
    }
    layout.cellWidth = maxWidth * factor + 2;
    layout.cellHeight = maxHeight * factor + 2;
    const int rows = (placedCount + Columns - 1) / Columns;
    const int height = layout.cellHeight * rows;
    layout.textureSize = Size(std::max(1, layout.cellWidth * std::min(placedCount, Columns)), height < 2 ? 1 : height);
    return layout;
}

}

Size ttffontbuilder::textureSize(const GlyphList& glyphs, const Metrics& metrics, int factor, const GlyphList* screenGlyphs)
{
    return layOut(glyphs, screenGlyphs, metrics, factor).textureSize;
}

void ttffontbuilder::build(BitmapFont& font, const GlyphList& glyphs, const Metrics& metrics, int factor, const TTFOptions& options,
                           const GlyphList* screenGlyphs)
{
    Layout layout = layOut(glyphs, screenGlyphs, metrics, factor);
    const int cellWidth = layout.cellWidth;
    const int cellHeight = layout.cellHeight;
    auto image = std::make_shared<Image>(layout.textureSize, 4);

    font.setGlyphHeight(metrics.glyphHeight);
    font.setFirstGlyph(ttfglyphs::First);
    font.setYOffset(0);
    font.setGlyphSpacing(Size(0, 0));
    font.setTextureScale(factor);
    font.setIntegerScale(!options.antialias);

    int k = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphBitmap& glyph = glyphs[i];
        Placement& p = layout.placements[i];
        // Text measures with the screen-size advances at every scale.
        int advance = screenGlyphs ? (*screenGlyphs)[i].advance : glyph.advance;
        if (p.placed) {
            p.cellX = (k % Columns) * cellWidth;
            p.cellY = (k / Columns) * cellHeight;
            ++k;
            paintGlyph(*image, glyph, p, factor, options.strokeColor);
            if (advance <= 0)
                advance = std::max(0, p.x0) + p.width;
            font.setGlyph(glyph.index, Rect(p.cellX, p.cellY, p.width * factor, p.height * factor), Size(p.width, p.height),
                          Point(p.x0, p.y0), advance, true);
        } else {
            font.setGlyph(glyph.index, font.getGlyphTextureCoords(glyph.index), Size(0, 0), Point(0, 0), std::max(advance, 0), true);
        }
    }

    font.setGlyphPresent(' ', true);
    font.setGlyphSize(' ', Size(0, 0));
    font.setGlyphOffset(' ', Point(0, 0));
    font.setGlyphAdvance(' ', std::max(font.getGlyphAdvance(' '), nearest(options.size * 0.3)));
    font.setGlyphSize('\n', Size(1, metrics.glyphHeight));
    font.setGlyphAdvance('\n', 0);
    font.setGlyphSize(127, Size(1, font.getGlyphSize(127).height));
    font.setGlyphAdvance(127, 1);

    auto texture = std::make_shared<Texture>(image);
    texture->setSmooth(options.antialias);
    font.setTexture(texture);
    font.resolveGlyphFallbacks();
}

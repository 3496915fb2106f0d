#include "updater/window/text.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qen::updater {

namespace {

constexpr uint32_t Space = 0x20;
constexpr uint32_t Ellipsis = 0x2026;

uint16_t readU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool hasInkAboveBaseline(const stbtt_fontinfo& info, int codePoint)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int glyph = stbtt_FindGlyphIndex(&info, codePoint);
    // Font units grow upwards: the box's top is y1.
    return stbtt_GetGlyphBox(&info, glyph, &x0, &y0, &x1, &y1) != 0 && y1 > 0;
}

float advanceOf(const FontFace& face, uint32_t codePoint, float unitScale)
{
    int advance = 0;
    int bearing = 0;
    const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(codePoint));
    stbtt_GetGlyphHMetrics(&face.info, glyph, &advance, &bearing);
    return static_cast<float>(advance) * unitScale;
}

} // namespace

bool loadFontFace(const uint8_t* data, size_t size, FontFace& face)
{
    face = FontFace{};
    if (!data || size < 12 || size > static_cast<size_t>(INT_MAX))
        return false;
    // stb_truetype trusts the tables it reads; the embedded fonts are ours.
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || static_cast<size_t>(offset) + 12 > size)
        return false;
    if (!stbtt_InitFont(&face.info, data, offset))
        return false;
    if (face.info.head <= 0 || static_cast<size_t>(face.info.head) + 20 > size)
        return false;
    face.unitsPerEm = readU16(data + face.info.head + 18);
    if (face.unitsPerEm <= 0)
        return false;
    if (!hasInkAboveBaseline(face.info, 'H') || !hasInkAboveBaseline(face.info, 'x'))
        return false;
    face.loaded = true;
    return true;
}

std::vector<uint32_t> decodeUtf8(const std::string& text)
{
    std::vector<uint32_t> codePoints;
    codePoints.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        uint32_t value = 0;
        size_t length = 1;
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            value = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0F;
            length = 3;
        } else {
            value = lead & 0x07;
            length = 4;
        }
        for (size_t k = 1; k < length && i + k < size; ++k)
            value = value << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        codePoints.push_back(value);
        i += length;
    }
    return codePoints;
}

float measureText(const FontFace& face, float pixelSize, const std::vector<uint32_t>& codePoints)
{
    if (!face.loaded)
        return 0.0f;
    const float unitScale = pixelSize / static_cast<float>(face.unitsPerEm);
    float width = 0.0f;
    for (const uint32_t codePoint : codePoints) {
        width += advanceOf(face, codePoint, unitScale);
        if (codePoint == Space)
            width += 0.1f * pixelSize;
    }
    return width;
}

std::vector<uint32_t> fitCodePoints(const FontFace& face, float pixelSize, std::vector<uint32_t> codePoints, float width)
{
    if (!face.loaded || measureText(face, pixelSize, codePoints) <= width)
        return codePoints;
    // Widths of ever longer prefixes, summed in the same order as a measure
    // of the prefix and the ellipsis would.
    const float unitScale = pixelSize / static_cast<float>(face.unitsPerEm);
    const float ellipsis = advanceOf(face, Ellipsis, unitScale);
    std::vector<float> prefix(codePoints.size() + 1, 0.0f);
    for (size_t n = 0; n < codePoints.size(); ++n) {
        float w = prefix[n] + advanceOf(face, codePoints[n], unitScale);
        if (codePoints[n] == Space)
            w += 0.1f * pixelSize;
        prefix[n + 1] = w;
    }
    for (size_t keep = codePoints.size(); keep-- > 0;) {
        if (prefix[keep] + ellipsis <= width) {
            codePoints.resize(keep);
            codePoints.push_back(Ellipsis);
            return codePoints;
        }
    }
    return {};
}

int32_t lineBaseline(const FontFace& face, float pixelSize, const std::vector<uint32_t>& codePoints, int32_t top,
                     int32_t height)
{
    int ascent = 0;
    if (face.loaded) {
        const float e = pixelSize / static_cast<float>(face.unitsPerEm);
        for (const uint32_t codePoint : codePoints) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(codePoint));
            stbtt_GetGlyphBitmapBox(&face.info, glyph, e, e, &x0, &y0, &x1, &y1);
            if (y1 > y0)
                ascent = std::max(ascent, -y0);
        }
    }
    return top + ascent + (height - ascent) / 2;
}

void drawTextLine(Canvas& canvas, const FontFace& face, float size, int32_t scale, const std::string& text,
                  int32_t left, int32_t top, int32_t width, int32_t height, TextAlign align, Rgb colour, bool fit)
{
    if (!face.loaded)
        return;
    const float pixelSize = size * static_cast<float>(scale);
    const float e = pixelSize / static_cast<float>(face.unitsPerEm);
    std::vector<uint32_t> codePoints = decodeUtf8(text);

    const float limit = static_cast<float>(width);
    if (fit)
        codePoints = fitCodePoints(face, pixelSize, std::move(codePoints), limit);
    if (codePoints.empty())
        return;
    const int32_t baseline = lineBaseline(face, pixelSize, codePoints, top, height);

    const float textWidth = measureText(face, pixelSize, codePoints);
    float origin = static_cast<float>(left);
    if (align == TextAlign::Center)
        origin = static_cast<float>(left) + (limit - textWidth) * 0.5f;
    else if (align == TextAlign::Right)
        origin = static_cast<float>(left) + limit - textWidth;
    float pen = std::floor(origin + 0.5f);

    std::vector<unsigned char> bitmap;
    for (size_t n = 0; n < codePoints.size(); ++n) {
        const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(codePoints[n]));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&face.info, glyph, e, e, &x0, &y0, &x1, &y1);
        const int boxWidth = x1 - x0;
        const int boxHeight = y1 - y0;
        const float column = std::floor(pen + 0.5f);
        if (boxWidth > 0 && boxHeight > 0 && column > -1e9f && column < 1e9f) {
            const int32_t x = static_cast<int32_t>(column) + x0;
            const int32_t y = baseline + y0;
            // Glyphs wholly off the canvas are not rasterised.
            const bool visible = x < canvas.width && y < canvas.height && x + boxWidth > 0 && y + boxHeight > 0;
            if (visible) {
                bitmap.assign(static_cast<size_t>(boxWidth) * static_cast<size_t>(boxHeight), 0);
                stbtt_MakeGlyphBitmap(&face.info, bitmap.data(), boxWidth, boxHeight, boxWidth, e, e, glyph);
                for (int row = 0; row < boxHeight; ++row) {
                    for (int col = 0; col < boxWidth; ++col) {
                        const unsigned char k = bitmap[static_cast<size_t>(row) * static_cast<size_t>(boxWidth)
                                                       + static_cast<size_t>(col)];
                        if (k > 0)
                            canvas.blend(x + col, y + row, colour, static_cast<float>(k) / 255.0f);
                    }
                }
            }
        }
        pen += advanceOf(face, codePoints[n], e);
        if (codePoints[n] == Space)
            pen += 0.1f * pixelSize;
    }
}

} // namespace qen::updater

#include "graphics/text/ttfrasterizer.h"

#include "graphics/textures/imagelimits.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr std::array<uint32_t, ttfglyphs::End - 384> ExtraCharacters{
    0x0192, 0x02C6, 0x02DC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
    0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122, 0xFFFD,
};

// Rows are read top first whatever FreeType's row order.
GlyphImage copyBitmap(const FT_Bitmap& bitmap, int left, int top)
{
    GlyphImage image;
    image.left = left;
    image.top = top;
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    if (width <= 0 || height <= 0 || !bitmap.buffer)
        return image;
    const bool known = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ||
                       bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!known)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    const int stride = std::abs(bitmap.pitch);
    for (int y = 0; y < height; ++y) {
        const int row = bitmap.pitch < 0 ? height - 1 - y : y;
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * stride;
        uint8_t* dst = image.pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_GRAY: dst[x] = src[x]; break;
            case FT_PIXEL_MODE_BGRA: dst[x] = src[x * 4 + 3]; break;
            default: dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
            }
        }
    }
    return image;
}

}

uint32_t ttfglyphs::characterOf(int index)
{
    return index < 384 ? static_cast<uint32_t>(index) : ExtraCharacters[static_cast<size_t>(index - 384)];
}

TTFRasterizer::TTFRasterizer(FT_LibraryRec_* library, const TTFOptions& options) : m_library(library)
{
    const bool none = options.hinting == TTFHinting::None;
    if (!options.antialias) {
        m_loadFlags = FT_LOAD_TARGET_MONO | (none ? FT_LOAD_NO_HINTING : 0);
        m_renderMode = FT_RENDER_MODE_MONO;
    } else if (options.hinting == TTFHinting::Light) {
        m_loadFlags = FT_LOAD_TARGET_LIGHT;
        m_renderMode = FT_RENDER_MODE_LIGHT;
    } else {
        m_loadFlags = none ? FT_LOAD_NO_HINTING : FT_LOAD_DEFAULT;
        m_renderMode = FT_RENDER_MODE_NORMAL;
    }
}

TTFRasterizer::~TTFRasterizer()
{
    if (m_stroker)
        FT_Stroker_Done(m_stroker);
    if (m_face)
        FT_Done_Face(m_face);
}

bool TTFRasterizer::openFace(const std::string& bytes)
{
    if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &m_face) != 0) {
        m_face = nullptr;
        return false;
    }
    return true;
}

bool TTFRasterizer::setPixelSize(int size)
{
    if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(size)) != 0)
        return false;
    if (!m_face->charmap)
        FT_Select_Charmap(m_face, FT_ENCODING_UNICODE);
    return true;
}

bool TTFRasterizer::createStroker(int strokeWidth)
{
    if (FT_Stroker_New(m_library, &m_stroker) != 0) {
        m_stroker = nullptr;
        return false;
    }
    setStrokerRadius(strokeWidth);
    return true;
}

void TTFRasterizer::setStrokerRadius(int strokeWidth)
{
    FT_Stroker_Set(m_stroker, static_cast<FT_Fixed>(strokeWidth) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
}

TTFRasterizer::VerticalMetrics TTFRasterizer::verticalMetrics() const
{
    return { static_cast<int>(m_face->size->metrics.ascender), static_cast<int>(m_face->size->metrics.height) };
}

GlyphList TTFRasterizer::render(int pixelSize, int strokeWidth)
{
    GlyphList glyphs;
    m_tooLarge = false;
    glyphs.reserve(ttfglyphs::End);
    if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return glyphs;
    const bool stroked = strokeWidth > 0 && m_stroker;
    if (stroked)
        setStrokerRadius(strokeWidth);

    // Every glyph lands in the one texture: outlines far larger than the
    // size asked for would cost their area in memory and time first.
    const int64_t budget = static_cast<int64_t>(ImageLimits::MaxPixels);
    int64_t used = 0;
    const auto area = [](int64_t width, int64_t height) { return std::max<int64_t>(width, 0) * std::max<int64_t>(height, 0); };
    for (int index = ttfglyphs::First; index < ttfglyphs::End; ++index) {
        const FT_UInt glyphIndex = FT_Get_Char_Index(m_face, ttfglyphs::characterOf(index));
        if (glyphIndex == 0 || FT_Load_Glyph(m_face, glyphIndex, m_loadFlags) != 0)
            continue;
        FT_GlyphSlot slot = m_face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            constexpr int64_t Side = 1 << 20; // pixels; beyond any texture
            const int64_t margin = 2 + 2 * static_cast<int64_t>(std::max(strokeWidth, 0));
            const int64_t width = std::min<int64_t>((static_cast<int64_t>(box.xMax) - box.xMin) / 64, Side) + margin;
            const int64_t height = std::min<int64_t>((static_cast<int64_t>(box.yMax) - box.yMin) / 64, Side) + margin;
            if (used + area(width, height) > budget) {
                m_tooLarge = true;
                return {};
            }
        }
        GlyphBitmap& glyph = glyphs.emplace_back();
        glyph.index = index;
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (stroked && slot->format == FT_GLYPH_FORMAT_OUTLINE && renderStroke(glyph))
            glyph.advance += strokeWidth;
        if (FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(m_renderMode)) == 0)
            glyph.fill = copyBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
        used += area(glyph.fill.width, glyph.fill.height) + area(glyph.stroke.width, glyph.stroke.height);
        if (used > budget) {
            m_tooLarge = true;
            return {};
        }
    }
    return glyphs;
}

bool TTFRasterizer::renderStroke(GlyphBitmap& glyph)
{
    FT_Glyph copy = nullptr;
    if (FT_Get_Glyph(m_face->glyph, &copy) != 0)
        return false;
    // On success each step replaces the glyph and frees the one before.
    bool done = false;
    if (FT_Glyph_StrokeBorder(&copy, m_stroker, 0, 1) == 0 &&
        FT_Glyph_To_Bitmap(&copy, static_cast<FT_Render_Mode>(m_renderMode), nullptr, 1) == 0 && copy->format == FT_GLYPH_FORMAT_BITMAP) {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
        glyph.stroke = copyBitmap(bitmapGlyph->bitmap, bitmapGlyph->left, bitmapGlyph->top);
        glyph.hasStroke = true;
        done = true;
    }
    FT_Done_Glyph(copy);
    return done;
}

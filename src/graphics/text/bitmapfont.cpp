#include "graphics/text/bitmapfont.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "app/stdext/string.h"
#include "graphics/text/codepages.h"
#include "graphics/painter/glthread.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texturemanager.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>

namespace {

using textglyphs::GlyphCount;

constexpr int QuestionMark = '?';

// For glyphs 160..404: the code point of a simpler character standing in.
constexpr char16_t FallbackChars[] =
    u" !cLoY|S\"ca<--r-"
    u"o+23'uP.,1o>///?"
    u"AAAAAAACEEEEIIII"
    u"DNOOOOOxOUUUUYPs"
    u"aaaaaaaceeeeiiii"
    u"dnooooo/ouuuuypy"
    u"AaAaAaCcCcCcCcDd"
    u"DdEeEeEeEeEeGgGg"
    u"GgGgHhHhIiIiIiIi"
    u"IiIiJjKkkLlLlLlL"
    u"lLlNnNnNnnNnOoOo"
    u"OoOoRrRrRrSsSsSs"
    u"SsTtTtTtUuUuUuUu"
    u"UuUuWwYyYZzZzZzs"
    u"f^~-\u2013'',\"\"\"" // 384..394
    u"++\u00B7.%<>ET?";     // 395..404

static_assert(std::size(FallbackChars) == GlyphCount - 160 + 1);

// Larger than any texture a font could use. Cell positions (up to 404 cells
// along) and a line's sums of advances stay well inside an int.
constexpr int MetricLimit = 1 << 14;

int boundedMetric(const KVMLNodePtr& fontNode, const char* key, int value)
{
    if (value < -MetricLimit || value > MetricLimit)
        throw KVMLException(fontNode->at(key), stdext::format("{} {} is out of range", key, value));
    return value;
}

Size boundedMetric(const KVMLNodePtr& fontNode, const char* key, const Size& value)
{
    boundedMetric(fontNode, key, value.width);
    boundedMetric(fontNode, key, value.height);
    return value;
}

uint32_t fallbackOf(int glyph) { return FallbackChars[glyph - 160]; }

codepages::Encoding parseEncoding(const std::string& fontName, const std::string& value)
{
    if (value == "cp1252")
        return codepages::Encoding::Cp1252;
    if (value == "cp1250")
        return codepages::Encoding::Cp1250;
    if (value == "latin1" || value == "iso-8859-1")
        return codepages::Encoding::Latin1;
    g_logger.warning("font '{}': unknown glyph-encoding '{}', using cp1252", fontName, value);
    return codepages::Encoding::Cp1252;
}

bool skippedByMissingQuery(uint32_t codePoint)
{
    return codePoint <= 0x20 || codePoint == 0x7F || codePoint == 0xA0 || codePoint == 0xAD || textglyphs::isZeroWidth(codePoint);
}

}

BitmapFont::ThreadBuffers& BitmapFont::threadBuffers()
{
    thread_local ThreadBuffers buffers;
    return buffers;
}

void BitmapFont::setGlyph(int glyph, const Rect& textureCoords, const Size& size, const Point& offset, int advance, bool present)
{
    m_glyphsTextureCoords[glyph] = textureCoords;
    m_glyphsSize[glyph] = size;
    m_glyphsOffset[glyph] = offset;
    m_glyphsAdvance[glyph] = advance;
    m_glyphsPresent.set(glyph, present);
}

void BitmapFont::load(const KVMLNodePtr& fontNode)
{
    const std::string textureFile = stdext::resolve_path(fontNode->at("texture")->value<std::string>(), fontNode->source());
    const Size cellSize = boundedMetric(fontNode, "glyph-size", fontNode->at("glyph-size")->value<Size>());
    const int spaceWidth = boundedMetric(fontNode, "space-width", fontNode->valueAt<int>("space-width", cellSize.width));
    m_glyphHeight = boundedMetric(fontNode, "height", fontNode->at("height")->value<int>());
    m_yOffset = boundedMetric(fontNode, "y-offset", fontNode->valueAt<int>("y-offset", 0));
    const int firstGlyph = fontNode->valueAt<int>("first-glyph", 32);
    // Cells and glyph indices start at the first glyph: below 0 it would index outside the tables.
    if (firstGlyph < 0)
        throw KVMLException(fontNode->at("first-glyph"), stdext::format("first-glyph {} is below 0", firstGlyph));
    m_firstGlyph = firstGlyph;
    m_glyphSpacing = boundedMetric(fontNode, "spacing", fontNode->valueAt<Size>("spacing", Size(0, 0)));
    m_integerScale = true;
    const codepages::Encoding encoding = parseEncoding(m_name, fontNode->valueAt<std::string>("glyph-encoding", "cp1252"));

    TexturePtr texture = g_textures.getTexture(textureFile, false);
    if (!texture)
        return;
    m_texture = texture;
    // Only the GL thread may create; elsewhere the size is the one the texture was built with.
    if (GlThread::isGlThread())
        texture->create();
    const Size textureSize = texture->getSize();

    const int columns = std::max(1, textureSize.width / std::max(1, cellSize.width));
    const int rows = textureSize.height / std::max(1, cellSize.height);

    Cells cells;
    cells.fill(-1);
    for (int g = m_firstGlyph; g < GlyphCount; ++g) {
        const int code = codepages::characterCode(textglyphs::glyphChar(static_cast<uint16_t>(g)), encoding);
        if (code >= m_firstGlyph && (code - m_firstGlyph) / columns < rows)
            cells[g] = code;
    }

    const int fixedWidth = boundedMetric(fontNode, "fixed-glyph-width", fontNode->valueAt<int>("fixed-glyph-width", 0));
    measureGlyphWidths(Image::load(textureFile), cells, cellSize, fixedWidth);

    m_glyphsSize[127].width = 1;
    m_glyphsPresent.set(32);
    m_glyphsSize[32].width = spaceWidth;
    m_glyphsSize[10] = Size(1, m_glyphHeight);

    for (int g = m_firstGlyph; g < GlyphCount; ++g) {
        if (cells[g] < 0)
            continue;
        const int k = cells[g] - m_firstGlyph;
        const int width = m_glyphsSize[g].width;
        m_glyphsTextureCoords[g] = Rect(cellSize.width * (k % columns), cellSize.height * (k / columns), width, m_glyphHeight);
        m_glyphsOffset[g] = Point(0, 0);
        m_glyphsAdvance[g] = width;
    }

    resolveGlyphFallbacks();
}

void BitmapFont::measureGlyphWidths(const ImagePtr& loaded, const Cells& cells, const Size& cellSize, int fixedWidth)
{
    // Only 4-byte pixels are measured; anything else counts as no image.
    const ImagePtr image = loaded && loaded->getBpp() == 4 ? loaded : nullptr;
    const int imageWidth = image ? image->getWidth() : 0;
    const int imageHeight = image ? image->getHeight() : 0;
    const int columns = std::max(1, imageWidth / std::max(1, cellSize.width));
    const uint8_t* pixels = image ? image->getPixels().data() : nullptr;

    for (int g = m_firstGlyph; g < GlyphCount; ++g) {
        if (cells[g] < 0)
            continue;
        int width = cellSize.width;
        bool present = true;
        if (image) {
            const int k = cells[g] - m_firstGlyph;
            // 64-bit sums: cell sizes and heights come from the description unchecked.
            const int64_t x0 = int64_t{ cellSize.width } * (k % columns);
            const int64_t xEnd = std::min<int64_t>(x0 + cellSize.width, imageWidth);
            const int64_t y0 = int64_t{ cellSize.height } * (k / columns);
            const int64_t yLast = std::min<int64_t>(y0 + m_glyphHeight - 1, imageHeight - 1);
            int64_t rightmost = -1;
            for (int64_t y = std::max<int64_t>(0, y0); y <= yLast; ++y) {
                const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(imageWidth) * 4;
                for (int64_t x = xEnd - 1; x >= std::max<int64_t>(0, x0) && x - x0 > rightmost; --x) {
                    if (row[x * 4 + 3] != 0) {
                        rightmost = x - x0;
                        break;
                    }
                }
            }
            present = rightmost >= 0;
            if (present)
                width = static_cast<int>(rightmost + 1);
        }
        m_glyphsSize[g] = Size(fixedWidth > 0 ? fixedWidth : width, m_glyphHeight);
        m_glyphsPresent.set(g, present);
    }
}

void BitmapFont::copyGlyph(int to, int from)
{
    m_glyphsTextureCoords[to] = m_glyphsTextureCoords[from];
    m_glyphsSize[to] = m_glyphsSize[from];
    m_glyphsOffset[to] = m_glyphsOffset[from];
    m_glyphsAdvance[to] = m_glyphsAdvance[from];
}

void BitmapFont::takeQuestionMark(int glyph)
{
    if (m_glyphsPresent.test(QuestionMark))
        copyGlyph(glyph, QuestionMark);
}

void BitmapFont::resolveGlyphFallbacks()
{
    // Looks are taken only from present glyphs, and a glyph that took one stays
    // absent, so no glyph ever inherits a borrowed look.
    for (int i = 160; i < GlyphCount; ++i) {
        if (m_glyphsPresent.test(i))
            continue;
        int source = i;
        int steps = 4;
        for (;;) {
            const uint32_t t = fallbackOf(source);
            if (t <= 0x7F) {
                if (m_glyphsPresent.test(t))
                    copyGlyph(i, static_cast<int>(t));
                else
                    takeQuestionMark(i);
                break;
            }
            if (t <= 0x17F) {
                if (m_glyphsPresent.test(t)) {
                    copyGlyph(i, static_cast<int>(t));
                    break;
                }
                if (--steps <= 0 || t <= 0x9F) {
                    takeQuestionMark(i);
                    break;
                }
                source = static_cast<int>(t);
                continue;
            }
            if (textglyphs::isZeroWidth(t)) {
                if (m_glyphsPresent.test(0))
                    copyGlyph(i, 0);
                else
                    takeQuestionMark(i);
                break;
            }
            const uint16_t j = textglyphs::glyphIndex(t);
            if (j == textglyphs::ReplacementGlyph && t != textglyphs::ReplacementChar) {
                if (m_glyphsPresent.test(j))
                    copyGlyph(i, j);
                else
                    takeQuestionMark(i);
                break;
            }
            if (m_glyphsPresent.test(j)) {
                copyGlyph(i, j);
                break;
            }
            if (--steps <= 0) {
                takeQuestionMark(i);
                break;
            }
            source = j;
        }
    }
}

std::vector<std::string> BitmapFont::getMissingGlyphs(std::string_view text) const
{
    std::vector<std::string> missing;
    std::bitset<GlyphCount> reported;
    std::string utf8;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int length = 1;
        const uint32_t codePoint = decodeUtf8Char(p, end, length);
        p += length;
        if (skippedByMissingQuery(codePoint))
            continue;
        const uint16_t glyph = textglyphs::glyphIndex(codePoint);
        const bool ownGlyph = glyph != textglyphs::ReplacementGlyph || codePoint == textglyphs::ReplacementChar;
        if (ownGlyph && (m_glyphsPresent.test(glyph) || reported.test(glyph)))
            continue;
        utf8.clear();
        textglyphs::appendUtf8(utf8, codePoint);
        if (ownGlyph)
            reported.set(glyph);
        else if (std::find(missing.begin(), missing.end(), utf8) != missing.end())
            continue;
        missing.push_back(utf8);
    }
    return missing;
}

AtlasRegion* BitmapFont::getAtlasRegion() const
{
    return m_texture ? m_texture->getAtlasRegion() : nullptr;
}

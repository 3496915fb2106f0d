#include "graphics/text/bitmapfont.h"

#include "graphics/drawpool/drawpoolmanager.h"

#include <unordered_map>

namespace {

bool alignsRight(Fw::AlignmentFlag align) { return align & Fw::AlignRight; }
bool alignsHorizontalCenter(Fw::AlignmentFlag align) { return !alignsRight(align) && (align & Fw::AlignHorizontalCenter); }

uint32_t colorKey(const Color& color)
{
    const auto byte = [](float channel) { return static_cast<uint32_t>(static_cast<uint8_t>(channel * 255.0f)); };
    return byte(color.rF()) | byte(color.gF()) << 8 | byte(color.bF()) << 16 | byte(color.aF()) << 24;
}

}

void BitmapFont::calculateGlyphsPositions(std::string_view text, Fw::AlignmentFlag align, std::vector<Point>& glyphsPositions,
                                          Size* textBoxSize) const
{
    const size_t n = text.size();
    if (n == 0) {
        if (textBoxSize)
            *textBoxSize = Size(0, m_glyphHeight + m_yOffset);
        return;
    }
    if (glyphsPositions.size() < n)
        glyphsPositions.resize(n);

    ThreadBuffers& buffers = threadBuffers();
    std::vector<uint16_t>& codes = buffers.glyphCodes;
    decodeTextGlyphs(text, codes);

    const bool right = alignsRight(align);
    const bool center = alignsHorizontalCenter(align);
    std::vector<int>& lineWidths = buffers.lineWidths;
    int widest = 0;
    if (right || center || textBoxSize) {
        lineWidths.clear();
        lineWidths.push_back(0);
        size_t line = 0;
        for (size_t i = 0; i < n; ++i) {
            if (text[i] == '\n') {
                lineWidths.push_back(0);
                ++line;
                continue;
            }
            const uint16_t glyph = codes[i];
            if (glyph < 32)
                continue;
            int& width = lineWidths[line];
            width += m_glyphsAdvance[glyph];
            size_t next = i + 1;
            while (next < n && codes[next] == 0 && static_cast<uint8_t>(text[next]) >= 0x80)
                ++next;
            if (next < n && text[next] != '\n')
                width += m_glyphSpacing.width;
            widest = std::max(widest, width);
        }
    }

    const auto lineStart = [&](size_t line) {
        if (right)
            return widest - lineWidths[line];
        if (center)
            return (widest - lineWidths[line]) / 2;
        return 0;
    };

    size_t line = 0;
    int x = lineStart(0);
    int y = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte == '\n') {
            y += m_glyphHeight + m_glyphSpacing.height;
            x = lineStart(++line);
            continue;
        }
        const uint16_t glyph = codes[i];
        if (glyph > 31) {
            glyphsPositions[i] = Point(x, y);
            x += m_glyphsAdvance[glyph] + m_glyphSpacing.width;
        } else if (glyph == 0 && byte >= 0x80) {
            glyphsPositions[i] = Point(x, y);
        }
    }

    if (textBoxSize)
        *textBoxSize = Size(widest, y + m_glyphHeight + m_yOffset);
}

Size BitmapFont::calculateTextRectSize(std::string_view text) const
{
    Size size(0, m_glyphHeight + m_yOffset);
    if (!text.empty())
        calculateGlyphsPositions(text, Fw::AlignTopLeft, threadBuffers().positions, &size);
    return size;
}

template<typename Emit>
void BitmapFont::forEachGlyphRect(std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align, const Rect& screenCoords,
                                  const std::vector<Point>& glyphsPositions, bool decode, Emit&& emit) const
{
    if (!screenCoords.isValid() || !m_texture)
        return;
    std::vector<uint16_t>& codes = threadBuffers().glyphCodes;
    if (decode)
        decodeTextGlyphs(text, codes);

    const int screenWidth = screenCoords.width();
    const int screenHeight = screenCoords.height();
    int dy = 0;
    if (align & Fw::AlignBottom)
        dy = screenHeight - textBoxSize.height;
    else if (align & Fw::AlignVerticalCenter)
        dy = (screenHeight - textBoxSize.height) / 2;
    int dx = 0;
    if (alignsRight(align))
        dx = screenWidth - textBoxSize.width;
    else if (alignsHorizontalCenter(align))
        dx = (screenWidth - textBoxSize.width) / 2;

    // Positions or codes of another text must not be read past their end.
    const size_t n = std::min({ text.size(), codes.size(), glyphsPositions.size() });
    for (size_t i = 0; i < n; ++i) {
        const uint16_t glyph = codes[i];
        if (glyph < 32)
            continue;
        const Size& size = m_glyphsSize[glyph];
        if (size.width == 0 || size.height == 0)
            continue;
        const Point& position = glyphsPositions[i];
        const Point& offset = m_glyphsOffset[glyph];
        Rect dest(dx + position.x + offset.x, dy + position.y + offset.y, size.width, size.height);
        Rect src = m_glyphsTextureCoords[glyph];
        if (dest.x2 < 0 || dest.y2 < 0)
            continue;
        if (dest.y1 < 0) {
            src.y1 += -dest.y1 * m_textureScale;
            dest.y1 = 0;
        }
        if (dest.x1 < 0) {
            src.x1 += -dest.x1 * m_textureScale;
            dest.x1 = 0;
        }
        dest.translate(screenCoords.topLeft());
        if (dest.x1 > screenCoords.x2 || dest.y1 > screenCoords.y2)
            continue;
        if (dest.y2 > screenCoords.y2) {
            src.y2 -= (dest.y2 - screenCoords.y2) * m_textureScale;
            dest.y2 = screenCoords.y2;
        }
        if (dest.x2 > screenCoords.x2) {
            src.x2 -= (dest.x2 - screenCoords.x2) * m_textureScale;
            dest.x2 = screenCoords.x2;
        }
        emit(i, dest, src);
    }
}

BitmapFont::RectPairs BitmapFont::getDrawTextCoords(std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align,
                                                    const Rect& screenCoords, const std::vector<Point>& glyphsPositions,
                                                    bool codesDecoded) const
{
    RectPairs pairs;
    pairs.reserve(text.size());
    forEachGlyphRect(text, textBoxSize, align, screenCoords, glyphsPositions, !codesDecoded,
                     [&](size_t, const Rect& dest, const Rect& src) { pairs.emplace_back(dest, src); });
    return pairs;
}

void BitmapFont::fillTextCoords(const CoordsBufferPtr& coords, std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align,
                                const Rect& screenCoords, const std::vector<Point>& glyphsPositions) const
{
    coords->clear();
    const AtlasRegion* region = getAtlasRegion();
    const Point atlasOffset = region ? Point(region->x, region->y) : Point(0, 0);
    forEachGlyphRect(text, textBoxSize, align, screenCoords, glyphsPositions, true, [&](size_t, const Rect& dest, Rect src) {
        src.translate(atlasOffset);
        if (src.isValid())
            coords->addRect(dest, src);
    });
}

void BitmapFont::fillTextColorCoords(ColorBuffers& colorCoords, std::string_view text, const ColorRuns& textColors,
                                     const Size& textBoxSize, Fw::AlignmentFlag align, const Rect& screenCoords,
                                     const std::vector<Point>& glyphsPositions) const
{
    colorCoords.clear();
    if (textColors.empty())
        return;
    const AtlasRegion* region = getAtlasRegion();
    const Point atlasOffset = region ? Point(region->x, region->y) : Point(0, 0);

    std::unordered_map<uint32_t, CoordsBufferPtr> buffers;
    size_t run = 0;
    CoordsBuffer* current = nullptr;
    const auto bufferOf = [&](size_t index) {
        CoordsBufferPtr& buffer = buffers[colorKey(textColors[index].second)];
        if (!buffer)
            buffer = std::make_shared<CoordsBuffer>();
        return buffer.get();
    };
    current = bufferOf(0);
    forEachGlyphRect(text, textBoxSize, align, screenCoords, glyphsPositions, true, [&](size_t i, const Rect& dest, Rect src) {
        bool changed = false;
        while (run + 1 < textColors.size() && static_cast<int>(i) >= textColors[run + 1].first) {
            ++run;
            changed = true;
        }
        if (changed)
            current = bufferOf(run);
        src.translate(atlasOffset);
        if (src.isValid())
            current->addRect(dest, src);
    });

    colorCoords.reserve(buffers.size());
    for (auto& [key, buffer] : buffers)
        colorCoords.emplace_back(Color(key), std::move(buffer));
}

void BitmapFont::drawText(std::string_view text, const Rect& screenCoords, const Color& color, Fw::AlignmentFlag align) const
{
    ThreadBuffers& buffers = threadBuffers();
    Size textBoxSize(-1, -1);
    calculateGlyphsPositions(text, align, buffers.positions, &textBoxSize);
    // The pairs of getDrawTextCoords, in its order, straight to the pool: a
    // text drawn every frame builds no vector.
    forEachGlyphRect(text, textBoxSize, align, screenCoords, buffers.positions, false,
                     [&](size_t, const Rect& dest, const Rect& src) { g_drawPool.addTexturedRect(dest, m_texture, src, color); });
}

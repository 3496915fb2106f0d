#include "graphics/text/cachedtext.h"

#include "graphics/drawpool/drawpoolmanager.h"

CachedText::CachedText() = default;

void CachedText::setText(std::string_view text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CachedText::setAlign(Fw::AlignmentFlag align)
{
    if (align == m_align)
        return;
    m_align = align;
    update();
}

void CachedText::setFont(const BitmapFontPtr& font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void CachedText::wrapText(int width)
{
    if (!m_font)
        return;
    const TextWrapOptions options;
    // Wrapped into the spare buffer and swapped: a text rewrapped as it
    // changes keeps both buffers and stops allocating.
    m_font->wrapTextInto(m_text, width, &options, m_wrapped);
    m_text.swap(m_wrapped);
    update();
}

void CachedText::update()
{
    if (m_font) {
        m_font->calculateGlyphsPositions(m_text, m_align, m_glyphsPositions, &m_textSize);
        ++m_counters.layouts;
    }
    m_textScreenCoords = Rect();
}

void CachedText::draw(const Rect& screenCoords, const Color& color)
{
    if (!m_font)
        return;
    // Made on the first draw: many texts (names of creatures off screen,
    // counts never shown) are never drawn at all.
    if (!m_textCoordsBuffer) {
        m_textCoordsBuffer = std::make_shared<CoordsBuffer>();
        m_textScreenCoords = Rect();
    }
    AtlasRegion* region = m_font->getAtlasRegion();
    if (region != m_atlasRegion) {
        m_atlasRegion = region;
        m_textScreenCoords = Rect();
    }
    // An invalid rect is never taken as built: it may equal the stale mark.
    if (!m_textScreenCoords.isValid() || screenCoords != m_textScreenCoords) {
        m_textScreenCoords = screenCoords;
        m_font->fillTextCoords(m_textCoordsBuffer, m_text, m_textSize, m_align, screenCoords, m_glyphsPositions);
        ++m_counters.rebuilds;
    }
    g_drawPool.addTexturedCoordsBuffer(m_font->getTexture(), m_textCoordsBuffer, color);
}

#include "app/stdext/geometryclamp.h"
#include "graphics/text/bitmapfont.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "ui/widget/uiwidget.h"

#include <cmath>

namespace {

// The box that, scaled up by the pool again, lands on the widget rectangle.
Rect unscaledTextRect(const Rect& screenRect, const Point& offset, float scale)
{
    if (scale == 1.0f)
        return screenRect.translated(offset);
    const float k = 1.0f - 1.0f / scale;
    const auto unscale = [k](int c) { return stdext::clampGeometry(static_cast<double>(c - c * k)); };
    return Rect::fromCorners(unscale(screenRect.x1) + unscale(offset.x), unscale(screenRect.y1) + unscale(offset.y),
                             unscale(screenRect.x2) + unscale(offset.x), unscale(screenRect.y2) + unscale(offset.y));
}

}

float UIWidget::getFontDrawScale() const
{
    if (m_font && m_font->isIntegerScale())
        return m_fontScale == 1.0f ? 1.0f : std::max(1.0f, std::round(m_fontScale));
    return m_fontScale;
}

void UIWidget::drawText(const Rect& screenRect)
{
    if (m_layoutText.empty() || m_color.aF() == 0.0f || !m_font)
        return;

    const AtlasRegion* region = m_font->getAtlasRegion();
    const Texture* fontTexture = m_font->getTexture().get();
    if (region != m_textAtlasRegion || fontTexture != m_textFontTexture) {
        m_textAtlasRegion = region;
        m_textFontTexture = fontTexture;
        updateTextLayout();
    }

    const float scale = getFontDrawScale();
    // An invalid rectangle may equal the stale mark, so it never counts as built.
    if (!m_textCachedScreenCoords.isValid() || screenRect != m_textCachedScreenCoords) {
        m_textCachedScreenCoords = screenRect;
        const Rect textRect = unscaledTextRect(screenRect, m_textOffset, scale);
        if (hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER) && m_rect.isValid())
            updateGlyphRects();
        const auto align = static_cast<Fw::AlignmentFlag>(m_textAlign);
        if (m_layoutTextColors.empty()) {
            m_font->fillTextCoords(m_textCoordsBuffer, m_layoutText, m_textSize, align, textRect, m_glyphPositions);
        } else {
            const auto colors = m_layoutTextColors;
            m_font->fillTextColorCoords(m_coloredTextCoordsBuffers, m_layoutText, colors, m_textSize, align, textRect, m_glyphPositions);
        }
    }

    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    // The scale composes with the widget's transform, which the pop restores
    // exactly, so a rotation stays for what is drawn after the text.
    pool->pushTransformMatrix();
    pool->scale(scale);
    pool->setDrawOrder(static_cast<DrawOrder>(m_textDrawOrder));
    if (m_layoutTextColors.empty() || m_coloredTextCoordsBuffers.empty()) {
        g_drawPool.addTexturedCoordsBuffer(m_font->getTexture(), m_textCoordsBuffer, m_color);
    } else {
        for (const auto& [color, buffer] : m_coloredTextCoordsBuffers)
            g_drawPool.addTexturedCoordsBuffer(m_font->getTexture(), buffer, color);
    }
    pool->setDrawOrder(DrawOrderFirst);
    pool->scale(1.0f);
    pool->popTransformMatrix();

    // Underlines keep the widget's scale and order, in the widget colour.
    if (m_textUnderlineCoordsBuffer && m_textUnderlineCoordsBuffer->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_textUnderlineCoordsBuffer, m_color);
}

#include "graphics/textures/animatedtexture.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/texture.h"
#include "ui/base/csstypes.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <cmath>

namespace {

constexpr float MinVisibleOpacity = 0.003f;
constexpr float DegreesToRadians = 0.017453293f;

// Sets the layer's draw order and puts the first one back afterwards.
class LayerOrder
{
public:
    LayerOrder(DrawPool& pool, uint8_t order) : m_pool(pool) { m_pool.setDrawOrder(static_cast<DrawOrder>(order)); }
    ~LayerOrder() { m_pool.setDrawOrder(DrawOrderFirst); }
    LayerOrder(const LayerOrder&) = delete;
    LayerOrder& operator=(const LayerOrder&) = delete;

private:
    DrawPool& m_pool;
};

// The rectangle moved by the offset's top-left corner; a valid offset
// rectangle also gives the size.
Rect placedIn(const Rect& rect, const Rect& offset)
{
    if (offset.isValid())
        return Rect::fromCorners(rect.x1 + offset.x1, rect.y1 + offset.y1, rect.x1 + offset.x2, rect.y1 + offset.y2);
    return rect.translated(offset.topLeft());
}

}

void UIWidget::repaint()
{
    if (DrawPool* pool = g_drawPool.get(DrawPoolForeground))
        pool->repaint();
}

void UIWidget::draw(const Rect& visibleRect, DrawPoolType drawPane)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    const bool clipping = clipsChildren();
    Rect oldClipRect;
    if (clipping) {
        oldClipRect = pool->currentState().clipRect;
        pool->setClipRect(visibleRect);
    }

    // NaN is not 0 either: it rotates (into nothing) rather than being skipped.
    const bool rotated = !(m_rotation == 0.0f);
    if (rotated) {
        pool->pushTransformMatrix();
        const Point center = m_rect.center();
        pool->rotate(static_cast<float>(center.x), static_cast<float>(center.y), m_rotation * DegreesToRadians);
    }

    drawSelf(drawPane);

    if (!m_children.empty()) {
        if (clipping) {
            const Rect padding = paddingRect();
            pool->setClipRect(padding.intersects(visibleRect) ? padding.intersection(visibleRect) : Rect());
        }
        drawChildren(visibleRect, drawPane);
    }

    if (rotated)
        pool->popTransformMatrix();
    if (clipping)
        pool->setClipRect(oldClipRect);
}

void UIWidget::drawChildren(const Rect& visibleRect, DrawPoolType drawPane)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    for (const auto& child : m_children) {
        if (!child->isExplicitlyVisible() || child->m_opacity <= MinVisibleOpacity || child->m_display == DisplayNone)
            continue;
        const Rect& childRect = child->m_rect;
        if (!child->m_htmlNode && !childRect.isValid())
            continue;

        Rect childVisibleRect = childRect.intersection(visibleRect);
        if (!childRect.intersects(visibleRect) || !childVisibleRect.isValid()) {
            if (m_overflow != OverflowVisible)
                continue;
            childVisibleRect = visibleRect;
        }

        // The smallest opacity on the path wins, not the product.
        const float oldOpacity = pool->getOpacity();
        if (oldOpacity > child->m_opacity)
            pool->setOpacity(child->m_opacity);

        child->draw(childVisibleRect, drawPane);

        if (drawPane == DrawPoolForeground && g_ui.isDrawingDebugBoxes()) {
            const Color color = child->hasState(Fw::FocusState) ? Color(0xFF00FFFFu) : Color(0xFF00FF00u);
            g_drawPool.addBoundingRect(childRect, color);
        }

        pool->setOpacity(oldOpacity);
    }
}

void UIWidget::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    const bool shaded = hasShader();
    if (shaded)
        pool->setShaderProgram(m_shader);

    if (m_backgroundColor.aF() > MinVisibleOpacity)
        drawBackground(m_rect);
    drawImage(m_rect);
    drawIcon(m_rect);
    drawText(m_rect);
    drawBorder(m_rect);

    if (shaded)
        pool->setShaderProgram(nullptr);
}

void UIWidget::drawBackground(const Rect& screenCoords)
{
    if (m_backgroundColor.aF() <= 0.0f)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    const LayerOrder order(*pool, m_backgroundDrawOrder);
    g_drawPool.addFilledRect(placedIn(screenCoords, m_backgroundRect), m_backgroundColor);
}

void UIWidget::drawBorder(const Rect& screenCoords)
{
    const Rect& r = screenCoords;
    const EdgeSizes& w = m_borderWidth;
    if (w.top <= 0 && w.right <= 0 && w.bottom <= 0 && w.left <= 0)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    const LayerOrder order(*pool, m_borderDrawOrder);
    if (w.top > 0)
        g_drawPool.addFilledRect(Rect::fromCorners(r.x1, r.y1, r.x2, r.y1 + w.top - 1), m_borderColorTop);
    if (w.right > 0)
        g_drawPool.addFilledRect(Rect::fromCorners(r.x2 - w.right + 1, r.y1, r.x2, r.y2), m_borderColorRight);
    if (w.bottom > 0)
        g_drawPool.addFilledRect(Rect::fromCorners(r.x1, r.y2 - w.bottom + 1, r.x2, r.y2), m_borderColorBottom);
    if (w.left > 0)
        g_drawPool.addFilledRect(Rect::fromCorners(r.x1, r.y1, r.x1 + w.left - 1, r.y2), m_borderColorLeft);
}

void UIWidget::drawIcon(const Rect& screenCoords)
{
    if (!m_iconTexture)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    Rect dest;
    if (m_iconRect.isValid()) {
        dest = m_iconRect.translated(screenCoords.topLeft());
    } else {
        // An alignment the table does not know leaves the icon at the origin.
        dest = Rect(0, 0, m_iconClipRect.width(), m_iconClipRect.height());
        dest.alignIn(screenCoords, static_cast<Fw::AlignmentFlag>(m_iconAlign));
    }
    dest.translate(m_iconOffset);

    const LayerOrder order(*pool, m_iconDrawOrder);
    g_drawPool.addTexturedRect(dest, m_iconTexture, m_iconClipRect, m_iconColor);
}

void UIWidget::drawImage(const Rect& screenCoords)
{
    if (!m_imageTexture || !screenCoords.isValid())
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    const AtlasRegion* region = m_imageTexture->getAtlasRegion();
    if (region != m_lastAtlasRegion) {
        m_lastAtlasRegion = region;
        clearImageCache();
    }
    if (screenCoords != m_imageCachedScreenCoords)
        buildImageCoords(screenCoords, region);

    TexturePtr texture = m_imageTexture;
    if (hasProperty(FlagImageIndividualAnimation) && texture->isAnimatedTexture())
        texture = static_cast<const AnimatedTexture&>(*texture).get(m_imageCurrentFrame, m_imageAnimationTimer);

    const LayerOrder order(*pool, m_imageDrawOrder);
    g_drawPool.addTexturedCoordsBuffer(texture, m_imageCoordsBuffer, m_imageColor);
}

void UIWidget::buildImageCoords(const Rect& screenCoords, const AtlasRegion* region)
{
    ++m_imageBuildCount;
    m_imageCachedScreenCoords = screenCoords;
    if (!m_imageCoordsBuffer)
        m_imageCoordsBuffer = std::make_shared<CoordsBuffer>();
    CoordsBuffer& buffer = *m_imageCoordsBuffer;
    buffer.clear();

    const Rect dest = placedIn(screenCoords, m_imageRect);
    const Size textureSize = m_imageTexture->getSize();
    const Rect source = m_imageClipRect.isValid() ? m_imageClipRect : Rect(0, 0, textureSize.width, textureSize.height);
    const bool repeated = hasProperty(FlagImageRepeated) || hasProperty(FlagImageBordered);
    const Point atlasOffset = region ? Point(region->x, region->y) : Point();

    const auto addSlice = [&](const Rect& sliceDest, const Rect& sliceSource) {
        const Rect src = sliceSource.translated(atlasOffset);
        if (repeated) {
            if (sliceDest.isValid() && src.isValid())
                buffer.addRepeatedRects(sliceDest, src);
            return;
        }
        buffer.vertexArray().addRect(sliceDest);
        if (src.isValid())
            buffer.textureCoordArray().addRect(src);
    };

    if (hasProperty(FlagImageBordered)) {
        const auto [t, r, b, l] = m_imageBorder;
        const Rect& d = dest;
        const Rect& s = source;
        const int cw = d.width() - l - r;
        const int ch = d.height() - t - b;
        const int scw = s.width() - l - r;
        const int sch = s.height() - t - b;
        const auto corners = [](int x1, int y1, int x2, int y2) { return Rect::fromCorners(x1, y1, x2, y2); };
        if (static_cast<int64_t>(cw) * ch > 0)
            addSlice(corners(d.x1 + l, d.y1 + t, d.x1 + l + cw - 1, d.y1 + t + ch - 1),
                     corners(s.x1 + l, s.y1 + t, s.x1 + l + scw - 1, s.y1 + t + sch - 1));
        addSlice(corners(d.x1, d.y1, d.x1 + l - 1, d.y1 + t - 1), corners(s.x1, s.y1, s.x1 + l - 1, s.y1 + t - 1));
        addSlice(corners(d.x1 + l, d.y1, d.x1 + l + cw - 1, d.y1 + t - 1),
                 corners(s.x1 + l, s.y1, s.x1 + l + scw - 1, s.y1 + t - 1));
        addSlice(corners(d.x1 + l + cw, d.y1, d.x1 + l + cw + r - 1, d.y1 + t - 1),
                 corners(s.x2 - r + 1, s.y1, s.x2, s.y1 + t - 1));
        addSlice(corners(d.x1, d.y1 + t, d.x1 + l - 1, d.y1 + t + ch - 1),
                 corners(s.x1, s.y1 + t, s.x1 + l - 1, s.y1 + t + sch - 1));
        addSlice(corners(d.x1 + l + cw, d.y1 + t, d.x1 + l + cw + r - 1, d.y1 + t + ch - 1),
                 corners(s.x2 - r + 1, s.y1 + t, s.x2, s.y1 + t + sch - 1));
        addSlice(corners(d.x1, d.y1 + t + ch, d.x1 + l - 1, d.y1 + t + ch + b - 1),
                 corners(s.x1, s.y2 - b + 1, s.x1 + l - 1, s.y2));
        addSlice(corners(d.x1 + l, d.y1 + t + ch, d.x1 + l + cw - 1, d.y1 + t + ch + b - 1),
                 corners(s.x1 + l, s.y2 - b + 1, s.x1 + l + scw - 1, s.y2));
        addSlice(corners(d.x1 + l + cw, d.y1 + t + ch, d.x1 + l + cw + r - 1, d.y1 + t + ch + b - 1),
                 corners(s.x2 - r + 1, s.y2 - b + 1, s.x2, s.y2));
    } else if (hasProperty(FlagImageFixedRatio)) {
        // Cut the middle of the whole texture to the destination's aspect ratio.
        const int tw = textureSize.width;
        const int th = textureSize.height;
        const int64_t w = dest.width();
        const int64_t h = dest.height();
        Rect cut(0, 0, tw, th);
        if (w != 0 && h != 0) {
            const int c = static_cast<int>(w * th / h);
            if (tw < c) {
                const int cutHeight = static_cast<int>(h * tw / w);
                cut = Rect(0, (th - cutHeight) >> 1, tw, cutHeight);
            } else if (tw > c) {
                cut = Rect((tw - c) / 2, 0, c, th);
            }
        }
        addSlice(dest, cut);
    } else {
        addSlice(dest, source);
    }
}

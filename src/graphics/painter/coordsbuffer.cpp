#include "graphics/painter/coordsbuffer.h"

#include <algorithm>

void CoordsBuffer::add(const DrawMethod& method)
{
    switch (method.type) {
    case DrawMethodType::Rect:
        m_vertexArray.addRect(method.dest);
        if (method.src.isValid())
            m_textureCoordArray.addRect(method.src);
        break;
    case DrawMethodType::Triangle:
        for (const Point& p : { method.a, method.b, method.c })
            m_vertexArray.addVertex(static_cast<float>(p.x), static_cast<float>(p.y));
        break;
    case DrawMethodType::RepeatedRect:
        addRepeatedRects(method.dest, method.src);
        break;
    case DrawMethodType::BoundingRect:
        addBoundingRect(method.dest, method.intValue);
        break;
    case DrawMethodType::UpsideDownRect:
        m_vertexArray.addUpsideDownRect(method.dest);
        m_textureCoordArray.addRect(method.src);
        break;
    }
}

void CoordsBuffer::addBoundingRect(const Rect& rect, uint16_t width)
{
    const int x1 = rect.left();
    const int y1 = rect.top();
    const int x2 = rect.right();
    const int y2 = rect.bottom();
    const int w = width;
    m_vertexArray.addRect(Rect::fromCorners(x1, y1, x2 - w, y1 + w - 1));
    m_vertexArray.addRect(Rect::fromCorners(x2 - w + 1, y1, x2, y2 - w));
    m_vertexArray.addRect(Rect::fromCorners(x1 + w, y2 - w + 1, x2, y2));
    m_vertexArray.addRect(Rect::fromCorners(x1, y1 + w, x1 + w - 1, y2));
}

void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;
    const int width = dest.width();
    const int height = dest.height();
    const int sw = src.width();
    const int sh = src.height();
    for (int v = 0; v < height; v += sh) {
        const bool cutBottom = v + sh - 1 > height - 1;
        for (int u = 0; u < width; u += sw) {
            const bool cutRight = u + sw - 1 > width - 1;
            const auto left = static_cast<float>(dest.left() + u);
            const auto top = static_cast<float>(dest.top() + v);
            const auto right = static_cast<float>(dest.left() + std::min(width - 1, u + sw - 1) + 1);
            const auto bottom = static_cast<float>(dest.top() + std::min(height - 1, v + sh - 1) + 1);
            m_vertexArray.addQuad(left, top, right, bottom);
            const auto texRight = static_cast<float>(cutRight ? src.left() + (width - 1 - u) + 1 : src.right() + 1);
            const auto texBottom = static_cast<float>(cutBottom ? src.top() + (height - 1 - v) + 1 : src.bottom() + 1);
            m_textureCoordArray.addQuad(static_cast<float>(src.left()), static_cast<float>(src.top()), texRight, texBottom);
        }
    }
}

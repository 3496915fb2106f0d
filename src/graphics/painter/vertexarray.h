#pragma once

#include "app/util/rect.h"

#include <vector>

// (x, y) float pairs; clearing keeps the storage so buffers reused from
// frame to frame stop allocating.
class VertexArray
{
public:
    void reserve(size_t floats) { m_buffer.reserve(floats); }
    void clear() { m_buffer.clear(); }

    void addVertex(float x, float y)
    {
        m_buffer.push_back(x);
        m_buffer.push_back(y);
    }

    // Two triangles; the right and bottom edges lie one past the inclusive corners.
    void addRect(const Rect& rect)
    {
        const auto x1 = static_cast<float>(rect.left());
        const auto y1 = static_cast<float>(rect.top());
        const auto x2 = static_cast<float>(rect.right() + 1);
        const auto y2 = static_cast<float>(rect.bottom() + 1);
        addQuad(x1, y1, x2, y2);
    }

    void addQuad(float x1, float y1, float x2, float y2)
    {
        const float v[12] = { x1, y1, x2, y1, x1, y2, x1, y2, x2, y1, x2, y2 };
        m_buffer.insert(m_buffer.end(), v, v + 12);
    }

    void addUpsideDownRect(const Rect& rect)
    {
        const auto x1 = static_cast<float>(rect.left());
        const auto y1 = static_cast<float>(rect.top());
        const auto x2 = static_cast<float>(rect.right() + 1);
        const auto y2 = static_cast<float>(rect.bottom() + 1);
        const float v[12] = { x1, y2, x2, y2, x1, y1, x1, y1, x2, y2, x2, y1 };
        m_buffer.insert(m_buffer.end(), v, v + 12);
    }

    void append(const VertexArray& other) { m_buffer.insert(m_buffer.end(), other.m_buffer.begin(), other.m_buffer.end()); }

    const float* vertices() const { return m_buffer.data(); }
    size_t floatCount() const { return m_buffer.size(); }
    int vertexCount() const { return static_cast<int>(m_buffer.size() / 2); }
    size_t capacity() const { return m_buffer.capacity(); }
    const std::vector<float>& data() const { return m_buffer; }

private:
    std::vector<float> m_buffer;
};

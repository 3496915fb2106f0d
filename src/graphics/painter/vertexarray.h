#pragma once

#include "app/util/rect.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

// (x, y) float pairs; clearing keeps the storage so buffers reused from
// frame to frame stop allocating. A map frame adds thousands of quads: the
// storage is its own so that an add is a capacity check and a copy.
class VertexArray
{
public:
    VertexArray() = default;
    VertexArray(const VertexArray& other) { append(other); }
    VertexArray& operator=(const VertexArray& other)
    {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    // A moved-from array is empty and usable again.
    VertexArray(VertexArray&& other) noexcept
        : m_buffer(std::move(other.m_buffer)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    VertexArray& operator=(VertexArray&& other) noexcept
    {
        if (this != &other) {
            m_buffer = std::move(other.m_buffer);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~VertexArray() = default;

    void reserve(size_t floats)
    {
        if (floats > m_capacity)
            grow(floats);
    }
    void clear() { m_size = 0; }

    void addVertex(float x, float y)
    {
        const float v[2] = { x, y };
        appendFloats(v, 2);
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
        appendFloats(v, 12);
    }

    void addUpsideDownRect(const Rect& rect)
    {
        const auto x1 = static_cast<float>(rect.left());
        const auto y1 = static_cast<float>(rect.top());
        const auto x2 = static_cast<float>(rect.right() + 1);
        const auto y2 = static_cast<float>(rect.bottom() + 1);
        const float v[12] = { x1, y2, x2, y2, x1, y1, x1, y1, x2, y2, x2, y1 };
        appendFloats(v, 12);
    }

    void append(const VertexArray& other)
    {
        // Grown first: other may be this array, whose storage a grow moves.
        if (m_capacity - m_size < other.m_size)
            grow(std::max(m_size + other.m_size, m_capacity * 2));
        appendFloats(other.m_buffer.get(), other.m_size);
    }

    const float* vertices() const { return m_buffer.get(); }
    size_t floatCount() const { return m_size; }
    int vertexCount() const { return static_cast<int>(m_size / 2); }
    size_t capacity() const { return m_capacity; }
    std::span<const float> data() const { return { m_buffer.get(), m_size }; }

private:
    void appendFloats(const float* values, size_t count)
    {
        if (count == 0)
            return;
        if (m_capacity - m_size < count)
            grow(std::max(m_size + count, m_capacity * 2));
        std::memcpy(m_buffer.get() + m_size, values, count * sizeof(float));
        m_size += count;
    }

    void grow(size_t floats)
    {
        auto next = std::make_unique_for_overwrite<float[]>(floats);
        if (m_size != 0)
            std::memcpy(next.get(), m_buffer.get(), m_size * sizeof(float));
        m_buffer = std::move(next);
        m_capacity = floats;
    }

    std::unique_ptr<float[]> m_buffer;
    size_t m_size{ 0 };
    size_t m_capacity{ 0 };
};

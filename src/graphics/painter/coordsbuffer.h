#pragma once

#include "graphics/painter/drawmethod.h"
#include "graphics/painter/vertexarray.h"

#include <memory>

// The vertices of one batch and, when textured, their texture coordinates
// in texels.
class CoordsBuffer
{
public:
    static constexpr size_t ReservedFloats = 64;

    CoordsBuffer()
    {
        m_vertexArray.reserve(ReservedFloats);
        m_textureCoordArray.reserve(ReservedFloats);
    }

    void clear()
    {
        m_vertexArray.clear();
        m_textureCoordArray.clear();
    }

    void add(const DrawMethod& method);
    void addRect(const Rect& dest) { m_vertexArray.addRect(dest); }
    void addRect(const Rect& dest, const Rect& src)
    {
        m_vertexArray.addRect(dest);
        m_textureCoordArray.addRect(src);
    }
    void addBoundingRect(const Rect& rect, uint16_t width);
    void addRepeatedRects(const Rect& dest, const Rect& src);
    void append(const CoordsBuffer& other)
    {
        m_vertexArray.append(other.m_vertexArray);
        m_textureCoordArray.append(other.m_textureCoordArray);
    }

    const VertexArray& getVertexArray() const { return m_vertexArray; }
    const VertexArray& getTextureCoordArray() const { return m_textureCoordArray; }
    VertexArray& vertexArray() { return m_vertexArray; }
    VertexArray& textureCoordArray() { return m_textureCoordArray; }
    int getVertexCount() const { return m_vertexArray.vertexCount(); }
    bool isTextured() const { return m_textureCoordArray.vertexCount() > 0; }

private:
    VertexArray m_vertexArray;
    VertexArray m_textureCoordArray;
};

using CoordsBufferPtr = std::shared_ptr<CoordsBuffer>;

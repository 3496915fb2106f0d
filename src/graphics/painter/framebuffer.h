#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/painter/matrix3.h"
#include "graphics/textures/texture.h"

#include <cstdint>
#include <memory>
#include <string>

// An off-screen render target: one GL frame buffer with an RGBA texture.
// Bound, it owns the painter's viewport and projection; released, it gives
// them back. Before its first resize it has no texture and binds, draws and
// screenshots do nothing. Main thread only, except the destructor.
class FrameBuffer : public std::enable_shared_from_this<FrameBuffer>
{
public:
    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    bool resize(const Size& size);
    void bind();
    void release();
    void internalBind();
    void internalRelease();
    void prepare(const Rect& dest, const Rect& src, const Color& color = Color(0u), uint8_t flip = 0);
    void draw();
    bool canDraw() const { return m_texture && m_drawCoords.getVertexCount() > 0; }
    bool isValid() const { return static_cast<bool>(m_texture); }
    Size getSize() const { return m_texture ? m_texture->getSize() : Size(0, 0); }
    const TexturePtr& getTexture() const { return m_texture; }
    TexturePtr extractTexture();
    // Reads the content back on the main thread and writes a PNG on a worker.
    void doScreenshot(std::string fileName, uint16_t trimWidth, uint16_t trimHeight);

    void setSmooth(bool smooth) { m_smooth = smooth; }
    void setAlphaWriting(bool enabled) { m_alphaWriting = enabled; }
    void setDisableBlend(bool disable) { m_disableBlend = disable; }
    void setResetPainterOnBind(bool reset) { m_resetPainterOnBind = reset; }
    void setClearOnBind(bool clear) { m_clearOnBind = clear; }
    void setCompositionMode(uint8_t mode) { m_compositionMode = mode; }
    const Color& getClearColor() const { return m_clearColor; }
    const CoordsBuffer& getDrawCoords() const { return m_drawCoords; }
    uint32_t getFboId() const { return m_fbo; }
    static uint32_t getBoundFbo();

private:
    Color m_clearColor{ Color(0u) };
    Size m_savedResolution{ -1, -1 };
    Matrix3 m_projection;
    Matrix3 m_savedProjection;
    TexturePtr m_texture;
    uint32_t m_fbo{ 0 };
    uint32_t m_prevBoundFbo{ 0 };
    uint8_t m_compositionMode{ 0 };
    bool m_smooth{ true };
    bool m_alphaWriting{ true };
    bool m_disableBlend{ false };
    bool m_resetPainterOnBind{ false };
    bool m_clearOnBind{ true };
    bool m_bound{ false };
    CoordsBuffer m_drawCoords;
    CoordsBuffer m_clearCoords;
};

using FrameBufferPtr = std::shared_ptr<FrameBuffer>;

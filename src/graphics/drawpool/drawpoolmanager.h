#pragma once

#include "app/core/applicationdrawevents.h"
#include "graphics/drawpool/drawpool.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/textures/textureatlas.h"

#include <array>
#include <functional>
#include <memory>

// Owner of the five draw pools. Every thread draws into the pool it
// selected (a thread-local byte), so the add operations never lock.
class DrawPoolManager
{
public:
    void init(uint16_t spriteSize);
    void terminate();

    DrawPool* get(DrawPoolType type) const { return type < DrawPoolCount ? m_pools[type].get() : nullptr; }
    // Null, with an error line, when the thread has no pool selected.
    DrawPool* getCurrentPool() const;
    DrawPoolType getCurrentType() const;
    void select(DrawPoolType type);
    void resetSelectedPool();
    bool isValid() const { return getCurrentType() < DrawPoolCount; }
    bool isSelected() const { return getCurrentType() != DrawPoolNone; }
    bool shaderNeedFramebuffer() const;
    uint16_t getSpriteSize() const { return m_spriteSize; }

    void addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& coords, const Color& color = Color());
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color());
    // For a texture that outlives the frame's recording (see DrawPool::addBorrowed).
    void addBorrowedTexturedRect(const Rect& dest, Texture& texture, const Rect& src, const Color& color = Color());
    void addUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color());
    void addTexturedRepeatedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color());
    void addFilledRect(const Rect& dest, const Color& color = Color());
    void addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color = Color());
    void addBoundingRect(const Rect& dest, const Color& color = Color(), uint16_t innerLineWidth = 1);

    // Main thread: every pool to the screen, taking the ready frames.
    void draw();
    void drawPool(DrawPool& pool);
    void drawObjects(DrawPool& pool);
    void setScreenShader(const PainterShaderProgramPtr& shader) { m_screenShader = shader; }
    const PainterShaderProgramPtr& getScreenShader() const { return m_screenShader; }
    // Main thread: a texture leaves every pool's atlas (layer 0 nearest, 1 smooth).
    void removeAtlasTexture(uint32_t textureId, bool smooth);
    std::string getStats() const;

    void preDraw(DrawPoolType type, const std::function<void()>& f, const std::function<void()>& beforeRelease = nullptr,
                 const Rect& dest = Rect(), const Rect& src = Rect(), const Color& color = Color(0u));

private:
    void addTextured(DrawMethodType type, const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color);
    // The current pool when both rectangles are valid; otherwise none, its
    // one-draw parameters dropped.
    DrawPool* poolForRects(const Rect& dest, const Rect& src) const;

    std::array<std::unique_ptr<DrawPool>, DrawPoolCount> m_pools;
    Size m_size{ -1, -1 };
    Matrix3 m_projection;
    FrameBufferPtr m_screenFrameBuffer;
    PainterShaderProgramPtr m_screenShader;
    uint16_t m_spriteSize{ 32 };
};

extern DrawPoolManager g_drawPool;

#include "graphics/drawpool/drawpoolmanager.h"

#include "app/core/logger.h"
#include "graphics/textures/animatedtexture.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/painter.h"
#include "resources/config/configmanager.h"

#include <GL/glew.h>

DrawPoolManager g_drawPool;

namespace {

thread_local DrawPoolType t_currentType = DrawPoolNone;

void repaintPool(DrawPoolType type)
{
    if (DrawPool* pool = g_drawPool.get(type))
        pool->repaint();
}

AtlasRegion* currentRegion(const Texture& texture)
{
    const DrawPool* pool = g_drawPool.get(t_currentType);
    const TextureAtlas* atlas = pool ? pool->getAtlas() : nullptr;
    if (!atlas)
        return nullptr;
    AtlasRegion* region = texture.getAtlasRegion(atlas->getType());
    return region && region->ready.load(std::memory_order_acquire) ? region : nullptr;
}

void removeFromAtlases(uint32_t id, int layer)
{
    g_drawPool.removeAtlasTexture(id, layer != 0);
}

}

void DrawPoolManager::init(uint16_t spriteSize)
{
    if (spriteSize != 0)
        m_spriteSize = spriteSize;
    // Atlas sides: the setting, or the largest texture within the cap. The
    // sum is taken in 32 bits so a maximum of 32768 keeps its atlas.
    const PublicConfig& config = g_configs.getPublicConfig();
    const int maxAtlasSize = std::max<int>(config.maxAtlasSize, TextureAtlas::MinMaxAtlasSize);
    const int fallback = std::min(g_graphics.getMaxTextureSize() > 0 ? g_graphics.getMaxTextureSize() : maxAtlasSize, maxAtlasSize);
    const int mapSize = config.mapAtlasSize != 0 ? config.mapAtlasSize : fallback;
    const int foregroundSize = config.foregroundAtlasSize != 0 ? config.foregroundAtlasSize : fallback;
    std::shared_ptr<TextureAtlas> mapAtlas;
    std::shared_ptr<TextureAtlas> foregroundAtlas;
    if (mapSize > 0)
        mapAtlas = std::make_shared<TextureAtlas>(0, mapSize, false, maxAtlasSize);
    if (foregroundSize > 0)
        foregroundAtlas = std::make_shared<TextureAtlas>(1, foregroundSize, true, maxAtlasSize);

    for (uint8_t type = 0; type < DrawPoolCount; ++type) {
        m_pools[type] = DrawPool::create(static_cast<DrawPoolType>(type));
        if (type == DrawPoolMap)
            m_pools[type]->setAtlas(mapAtlas);
        else if (type != DrawPoolLight)
            m_pools[type]->setAtlas(foregroundAtlas);
    }
    AnimatedTexture::setRepaintRequest(repaintPool);
    Texture::setRegionLookup(currentRegion);
    Texture::setAtlasRemoval(removeFromAtlases);
}

void DrawPoolManager::terminate()
{
    AnimatedTexture::setRepaintRequest(nullptr);
    Texture::setRegionLookup(nullptr);
    Texture::setAtlasRemoval(nullptr);
    m_screenShader.reset();
    m_screenFrameBuffer.reset();
    m_size = Size(-1, -1);
    for (auto& pool : m_pools) {
        if (!pool)
            continue;
        pool->setEnabled(false);
        pool.reset();
    }
}

DrawPool* DrawPoolManager::getCurrentPool() const
{
    const DrawPoolType type = t_currentType;
    DrawPool* pool = get(type);
    if (!pool)
        g_logger.traceError("no draw pool selected on this thread");
    return pool;
}

DrawPoolType DrawPoolManager::getCurrentType() const
{
    return t_currentType;
}

void DrawPoolManager::select(DrawPoolType type)
{
    t_currentType = type;
}

void DrawPoolManager::resetSelectedPool()
{
    t_currentType = DrawPoolNone;
}

bool DrawPoolManager::shaderNeedFramebuffer() const
{
    const DrawPool* pool = get(t_currentType);
    return pool && pool->currentState().shaderProgram && pool->currentState().shaderProgram->isUsingFramebuffer();
}

void DrawPoolManager::addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& coords, const Color& color)
{
    if (DrawPool* pool = getCurrentPool())
        pool->add(color, texture, DrawMethod{}, coords);
}

DrawPool* DrawPoolManager::poolForRects(const Rect& dest, const Rect& src) const
{
    DrawPool* pool = getCurrentPool();
    if (pool && (!dest.isValid() || !src.isValid())) {
        pool->resetOnlyOnceParameters();
        return nullptr;
    }
    return pool;
}

void DrawPoolManager::addTextured(DrawMethodType type, const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    DrawPool* pool = poolForRects(dest, src);
    if (!pool)
        return;
    DrawMethod method;
    method.type = type;
    method.dest = dest;
    method.src = src;
    pool->add(color, texture, method);
}

void DrawPoolManager::addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addTextured(DrawMethodType::Rect, dest, texture, src, color);
}

void DrawPoolManager::addBorrowedTexturedRect(const Rect& dest, Texture& texture, const Rect& src, const Color& color)
{
    if (DrawPool* pool = poolForRects(dest, src))
        pool->addBorrowedRect(color, texture, dest, src);
}

void DrawPoolManager::addUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addTextured(DrawMethodType::UpsideDownRect, dest, texture, src, color);
}

void DrawPoolManager::addTexturedRepeatedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addTextured(DrawMethodType::RepeatedRect, dest, texture, src, color);
}

void DrawPoolManager::addFilledRect(const Rect& dest, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    if (!dest.isValid()) {
        pool->resetOnlyOnceParameters();
        return;
    }
    DrawMethod method;
    method.dest = dest;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    if (a == b || a == c || b == c) {
        pool->resetOnlyOnceParameters();
        return;
    }
    DrawMethod method;
    method.type = DrawMethodType::Triangle;
    method.a = a;
    method.b = b;
    method.c = c;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addBoundingRect(const Rect& dest, const Color& color, uint16_t innerLineWidth)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    if (!dest.isValid() || innerLineWidth == 0) {
        pool->resetOnlyOnceParameters();
        return;
    }
    DrawMethod method;
    method.type = DrawMethodType::BoundingRect;
    method.dest = dest;
    method.intValue = innerLineWidth;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::preDraw(DrawPoolType type, const std::function<void()>& f, const std::function<void()>& beforeRelease,
                              const Rect& dest, const Rect& src, const Color& color)
{
    DrawPool* pool = get(type);
    if (!pool)
        return;
    select(type);
    pool->resetState();
    if (f)
        f();
    if (beforeRelease)
        beforeRelease();
    if (pool->hasFrameBuffer())
        pool->addFrameBufferQuad(dest, src, color);
    pool->publishFrame();
    resetSelectedPool();
}

void DrawPoolManager::draw()
{
    Painter& painter = *g_painter;
    const Size viewport = g_graphics.getViewportSize();
    if (viewport != m_size) {
        m_size = viewport;
        m_projection = Painter::computeProjectionMatrix(viewport);
        painter.setResolution(viewport, m_projection);
    }

    // A zero viewport has nothing to post-process: straight to the window.
    const bool throughScreenShader = m_screenShader && m_size.width > 0 && m_size.height > 0;
    if (throughScreenShader) {
        if (!m_screenFrameBuffer) {
            m_screenFrameBuffer = std::make_shared<FrameBuffer>();
            m_screenFrameBuffer->setSmooth(false);
            m_screenFrameBuffer->setClearOnBind(false);
            m_screenFrameBuffer->setDisableBlend(true);
            m_screenFrameBuffer->setResetPainterOnBind(true);
        }
        m_screenFrameBuffer->resize(m_size);
        m_screenFrameBuffer->bind();
    } else {
        painter.resetState();
    }
    // Pools drawn straight to the window leave their transparent areas
    // open: what an earlier frame drew there must not show through.
    painter.clear(Color(0xFF000000u));

    for (auto& pool : m_pools) {
        if (pool)
            drawPool(*pool);
    }

    if (throughScreenShader) {
        m_screenFrameBuffer->release();
        painter.resetState();
        painter.setAlphaWriting(true);
        painter.setShaderProgram(m_screenShader.get());
        m_screenShader->bind();
        glUniform2f(glGetUniformLocation(m_screenShader->getProgramId(), "u_WalkOffset"), 0.0f, 0.0f);
        const Size size = m_screenFrameBuffer->getSize();
        m_screenFrameBuffer->prepare(Rect(0, 0, m_size.width, m_size.height), Rect(0, 0, size.width, size.height), Color(0u));
        m_screenFrameBuffer->draw();
        painter.resetShaderProgram();
    }
}

void DrawPoolManager::drawPool(DrawPool& pool)
{
    if (!pool.isEnabled())
        return;
    drawObjects(pool);
    if (!pool.hasFrameBuffer())
        return;
    g_painter->resetState();
    pool.runBeforeDraw();
    pool.getOwnFrameBuffer()->draw();
    pool.runAfterDraw();
}

void DrawPoolManager::drawObjects(DrawPool& pool)
{
    FrameBuffer* frameBuffer = pool.getOwnFrameBuffer();
    if (frameBuffer) {
        // An unchanged or discarded frame: the frame buffer keeps its image.
        if (!pool.takeFrame())
            return;
        frameBuffer->bind();
    } else {
        pool.takeFrame();
    }
    for (const DrawObject& object : pool.getDrawingObjects())
        pool.replay(object);
    if (frameBuffer)
        frameBuffer->release();
    if (TextureAtlas* atlas = pool.getAtlas())
        atlas->flush();
}

void DrawPoolManager::removeAtlasTexture(uint32_t textureId, bool smooth)
{
    for (const auto& pool : m_pools) {
        if (pool && pool->getAtlas())
            pool->getAtlas()->removeTexture(textureId, smooth);
    }
}

std::string DrawPoolManager::getStats() const
{
    const auto stats = [this](DrawPoolType type) {
        const DrawPool* pool = get(type);
        return pool && pool->getAtlas() ? pool->getAtlas()->getStats() : std::string("disabled");
    };
    return "map=" + stats(DrawPoolMap) + " | fg=" + stats(DrawPoolForeground);
}

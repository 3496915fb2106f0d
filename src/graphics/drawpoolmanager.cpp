#include "graphics/drawpoolmanager.h"

#include "app/core/logger.h"
#include "graphics/animatedtexture.h"
#include "graphics/paintershaderprogram.h"

DrawPoolManager g_drawPool;

namespace {

thread_local DrawPoolType t_currentType = DrawPoolNone;

void repaintPool(DrawPoolType type)
{
    if (DrawPool* pool = g_drawPool.get(type))
        pool->repaint();
}

}

void DrawPoolManager::init(uint16_t spriteSize)
{
    if (spriteSize != 0)
        m_spriteSize = spriteSize;
    for (uint8_t type = 0; type < DrawPoolCount; ++type)
        m_pools[type] = DrawPool::create(static_cast<DrawPoolType>(type));
    AnimatedTexture::setRepaintRequest(repaintPool);
}

void DrawPoolManager::terminate()
{
    AnimatedTexture::setRepaintRequest(nullptr);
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

void DrawPoolManager::addTextured(DrawMethodType type, const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    if (!dest.isValid() || !src.isValid()) {
        pool->resetOnlyOnceParameters();
        return;
    }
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
    // dest, src and color place the pool's frame buffer once replay draws it.
    (void)dest, (void)src, (void)color;
    pool->publishFrame();
    resetSelectedPool();
}

#include "game/kit/recordingmappool.h"

#include "graphics/drawpoolmanager.h"

namespace qentest {

RecordingMapPool::RecordingMapPool(DrawPoolType type)
{
    g_drawPool.init(32);
    g_drawPool.select(type);
    m_pool = g_drawPool.get(type);
    m_pool->resetState();
    ThingDrawTarget::setCurrent(this);
}

RecordingMapPool::~RecordingMapPool()
{
    ThingDrawTarget::setCurrent(nullptr);
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

float RecordingMapPool::scaleFactor() const
{
    return m_pool->getScaleFactor();
}

DrawPoolType RecordingMapPool::currentType() const
{
    return m_pool->getType();
}

void RecordingMapPool::addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color)
{
    const PoolState& state = m_pool->currentState();
    m_adds.push_back({ dest, src, texture, color, m_pool->getDrawOrder(), state.opacity, m_pool->getScaleFactor(),
                       state.compositionMode, state.shaderProgram });
    m_pool->resetOnlyOnceParameters();
}

void RecordingMapPool::resetOnlyOnceParameters()
{
    m_pool->resetOnlyOnceParameters();
}

void RecordingMapPool::setDrawOrder(DrawOrder order)
{
    m_pool->setDrawOrder(order);
}

DrawOrder RecordingMapPool::drawOrder() const
{
    return m_pool->getDrawOrder();
}

void RecordingMapPool::addFilledRect(const Rect& dest, const Color& color)
{
    addTexturedRect(dest, nullptr, Rect(), color);
}

void RecordingMapPool::drawThroughFrameBuffer(const Size& /*size*/, const Rect& /*inner*/, const std::shared_ptr<Texture>& texture,
                                              const Rect& src, const Color& color, const Rect& dest)
{
    addTexturedRect(dest, texture, src, color);
}

}

#include "game/kit/recordingmappool.h"

#include "graphics/text/cachedtext.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <algorithm>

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

DrawPool& RecordingMapPool::selected() const
{
    DrawPool* pool = g_drawPool.get(g_drawPool.getCurrentType());
    return pool ? *pool : *m_pool;
}

PoolAdd& RecordingMapPool::record(PoolAdd::Kind kind, const Rect& dest, const Color& color)
{
    const DrawPool& pool = selected();
    const PoolState& state = pool.currentState();
    PoolAdd& add = m_records.emplace_back();
    add.kind = kind;
    add.dest = dest;
    add.color = color;
    add.drawOrder = pool.getDrawOrder();
    add.opacity = state.opacity;
    add.scale = pool.getScaleFactor();
    add.compositionMode = state.compositionMode;
    add.program = state.shaderProgram;
    add.pool = pool.getType();
    add.flushes = m_flushes;
    return add;
}

float RecordingMapPool::scaleFactor() const
{
    return selected().getScaleFactor();
}

DrawPoolType RecordingMapPool::currentType() const
{
    return selected().getType();
}

void RecordingMapPool::addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color)
{
    PoolAdd& add = record(PoolAdd::Kind::Rect, dest, color);
    add.src = src;
    add.texture = texture;
    m_adds.push_back(add);
    selected().resetOnlyOnceParameters();
}

void RecordingMapPool::resetOnlyOnceParameters()
{
    selected().resetOnlyOnceParameters();
}

void RecordingMapPool::setDrawOrder(DrawOrder order)
{
    selected().setDrawOrder(order);
}

DrawOrder RecordingMapPool::drawOrder() const
{
    return selected().getDrawOrder();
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

void RecordingMapPool::addBoundingRect(const Rect& dest, const Color& color, uint16_t lineWidth)
{
    record(PoolAdd::Kind::BoundingRect, dest, color).lineWidth = lineWidth;
    selected().resetOnlyOnceParameters();
}

void RecordingMapPool::bindFrameBuffer(const Size& size)
{
    record(PoolAdd::Kind::BindFrameBuffer, Rect(), Color::white).bufferSize = size;
    selected().bindFrameBuffer(size, Color::white);
}

void RecordingMapPool::releaseFrameBuffer(const Rect& dest)
{
    // The buffer draws with the state outside it.
    selected().releaseFrameBuffer(dest);
    record(PoolAdd::Kind::ReleaseFrameBuffer, dest, Color::white);
}

void RecordingMapPool::addText(CachedText& text, const Rect& dest, const Color& color)
{
    record(PoolAdd::Kind::Text, dest, color).text = text.getText();
    selected().resetOnlyOnceParameters();
}

void RecordingMapPool::flush()
{
    ++m_flushes;
    selected().flush();
}

std::vector<PoolAdd> RecordingMapPool::drawnOrder() const
{
    std::vector<PoolAdd> drawn = m_adds;
    std::stable_sort(drawn.begin(), drawn.end(), [](const PoolAdd& a, const PoolAdd& b) {
        return a.flushes != b.flushes ? a.flushes < b.flushes : a.drawOrder < b.drawOrder;
    });
    return drawn;
}

}

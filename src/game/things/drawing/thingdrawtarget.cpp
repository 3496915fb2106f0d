#include "game/things/drawing/thingdrawtarget.h"

#include "graphics/text/cachedtext.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/textures/texture.h"

#include <atomic>

namespace {

class PoolDrawTarget final : public ThingDrawTarget
{
public:
    float scaleFactor() const override
    {
        const DrawPool* pool = g_drawPool.get(g_drawPool.getCurrentType());
        return pool ? pool->getScaleFactor() : 1.0f;
    }
    DrawPoolType currentType() const override { return g_drawPool.getCurrentType(); }
    bool isFrameBufferShader() const override { return g_drawPool.shaderNeedFramebuffer(); }
    void addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color) override
    {
        g_drawPool.addTexturedRect(dest, texture, src, color);
    }
    void addBorrowedTexturedRect(const Rect& dest, Texture& texture, const Rect& src, const Color& color) override
    {
        g_drawPool.addBorrowedTexturedRect(dest, texture, src, color);
    }
    void resetOnlyOnceParameters() override
    {
        if (DrawPool* pool = g_drawPool.getCurrentPool())
            pool->resetOnlyOnceParameters();
    }

    void drawThroughFrameBuffer(const Size& size, const Rect& inner, const std::shared_ptr<Texture>& texture, const Rect& src,
                                const Color& color, const Rect& dest) override
    {
        DrawPool* pool = g_drawPool.getCurrentPool();
        if (!pool)
            return;
        // The draw inside the buffer would spend the once-only values on
        // itself: they stay for the buffer's own draw and are then taken
        // back, as one add takes them back.
        const PoolState drawn = pool->currentState();
        pool->resetOnlyOnceParameters();
        const PoolState restored = pool->currentState();
        applyState(*pool, drawn);
        pool->bindFrameBuffer(size, Color::white);
        g_drawPool.addTexturedRect(inner, texture, src, color);
        pool->releaseFrameBuffer(dest);
        applyState(*pool, restored);
    }

    void setDrawOrder(DrawOrder order) override
    {
        if (DrawPool* pool = g_drawPool.getCurrentPool())
            pool->setDrawOrder(order);
    }
    DrawOrder drawOrder() const override
    {
        const DrawPool* pool = g_drawPool.getCurrentPool();
        return pool ? pool->getDrawOrder() : DrawOrderFirst;
    }
    void addFilledRect(const Rect& dest, const Color& color) override { g_drawPool.addFilledRect(dest, color); }
    void addBoundingRect(const Rect& dest, const Color& color, uint16_t lineWidth) override
    {
        g_drawPool.addBoundingRect(dest, color, lineWidth);
    }
    void bindFrameBuffer(const Size& size) override
    {
        if (DrawPool* pool = g_drawPool.getCurrentPool())
            pool->bindFrameBuffer(size, Color::white);
    }
    void releaseFrameBuffer(const Rect& dest) override
    {
        if (DrawPool* pool = g_drawPool.getCurrentPool())
            pool->releaseFrameBuffer(dest);
    }
    void addText(CachedText& text, const Rect& dest, const Color& color) override { text.draw(dest, color); }
    void flush() override
    {
        if (DrawPool* pool = g_drawPool.getCurrentPool())
            pool->flush();
    }

private:
    static void applyState(DrawPool& pool, const PoolState& state)
    {
        pool.setOpacity(state.opacity);
        pool.setBlendEquation(state.blendEquation);
        pool.setClipRect(state.clipRect);
        pool.setCompositionMode(state.compositionMode);
        std::shared_ptr<PainterShaderProgram> program;
        if (state.shaderProgram)
            program = std::static_pointer_cast<PainterShaderProgram>(state.shaderProgram->weak_from_this().lock());
        pool.setShaderProgram(program, false, state.action);
    }
};

PoolDrawTarget g_poolTarget;
std::atomic<ThingDrawTarget*> g_currentTarget{ nullptr };

}

void ThingDrawTarget::addBorrowedTexturedRect(const Rect& dest, Texture& texture, const Rect& src, const Color& color)
{
    addTexturedRect(dest, texture.shared_from_this(), src, color);
}

ThingDrawTarget& ThingDrawTarget::current()
{
    ThingDrawTarget* target = g_currentTarget.load(std::memory_order_acquire);
    return target ? *target : g_poolTarget;
}

void ThingDrawTarget::setCurrent(ThingDrawTarget* target)
{
    g_currentTarget.store(target, std::memory_order_release);
}

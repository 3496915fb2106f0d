#pragma once

#include "game/things/thingdrawtarget.h"

#include <memory>
#include <vector>

class PainterShaderProgram;

namespace qentest {

struct PoolAdd
{
    Rect dest;
    Rect src;
    std::shared_ptr<Texture> texture;
    Color color;
    // The selected pool's state when the add came.
    DrawOrder drawOrder{ DrawOrderFirst };
    float opacity{ 1.0f };
    float scale{ 1.0f };
    uint32_t compositionMode{ 0 };
    PainterShaderProgram* program{ nullptr };
};

// The real draw pools, headless, with one of them selected; every add that
// things make is written down with the pool's state and then spends the
// pool's once-only values as a real add would. The current thing draw
// target while it lives; one thread only.
class RecordingMapPool final : public ThingDrawTarget
{
public:
    explicit RecordingMapPool(DrawPoolType type = DrawPoolMap);
    ~RecordingMapPool() override;
    RecordingMapPool(const RecordingMapPool&) = delete;
    RecordingMapPool& operator=(const RecordingMapPool&) = delete;

    DrawPool& pool() const { return *m_pool; }
    const std::vector<PoolAdd>& adds() const { return m_adds; }
    void clear() { m_adds.clear(); }

    float scaleFactor() const override;
    DrawPoolType currentType() const override;
    bool isFrameBufferShader() const override { return false; }
    void addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color) override;
    void resetOnlyOnceParameters() override;
    void setDrawOrder(DrawOrder order) override;
    DrawOrder drawOrder() const override;
    // Written down like a textured add, without a texture.
    void addFilledRect(const Rect& dest, const Color& color) override;
    void drawThroughFrameBuffer(const Size& size, const Rect& inner, const std::shared_ptr<Texture>& texture, const Rect& src,
                                const Color& color, const Rect& dest) override;

private:
    DrawPool* m_pool{ nullptr };
    std::vector<PoolAdd> m_adds;
};

}

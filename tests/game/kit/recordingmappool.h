#pragma once

#include "game/things/drawing/thingdrawtarget.h"

#include <memory>
#include <string>
#include <vector>

class PainterShaderProgram;

namespace qentest {

struct PoolAdd
{
    enum class Kind
    {
        // Textured and filled rectangles (a filled one has no texture).
        Rect,
        BoundingRect,
        BindFrameBuffer,
        ReleaseFrameBuffer,
        Text
    };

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
    Kind kind{ Kind::Rect };
    DrawPoolType pool{ DrawPoolMap };
    // How many flushes of the pool came before the add.
    uint32_t flushes{ 0 };
    uint16_t lineWidth{ 0 };
    Size bufferSize;
    std::string text;
};

// The real draw pools, headless, with one of them selected; every add that
// things make is written down with the state of the pool the thread has
// selected then and spends that pool's once-only values as a real add
// would. The current thing draw target while it lives; one thread only.
class RecordingMapPool final : public ThingDrawTarget
{
public:
    explicit RecordingMapPool(DrawPoolType type = DrawPoolMap);
    ~RecordingMapPool() override;
    RecordingMapPool(const RecordingMapPool&) = delete;
    RecordingMapPool& operator=(const RecordingMapPool&) = delete;

    // The pool selected at construction.
    DrawPool& pool() const { return *m_pool; }
    // The textured and filled rectangles alone.
    const std::vector<PoolAdd>& adds() const { return m_adds; }
    // Everything, frame buffers, bounding rects and texts included.
    const std::vector<PoolAdd>& records() const { return m_records; }
    // The adds in the order the pool draws them: flush by flush, each
    // flush's orders one after the other.
    std::vector<PoolAdd> drawnOrder() const;
    void clear()
    {
        m_adds.clear();
        m_records.clear();
        m_flushes = 0;
    }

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
    void addBoundingRect(const Rect& dest, const Color& color, uint16_t lineWidth) override;
    void bindFrameBuffer(const Size& size) override;
    void releaseFrameBuffer(const Rect& dest) override;
    void addText(CachedText& text, const Rect& dest, const Color& color) override;
    void flush() override;

private:
    DrawPool& selected() const;
    PoolAdd& record(PoolAdd::Kind kind, const Rect& dest, const Color& color);

    DrawPool* m_pool{ nullptr };
    std::vector<PoolAdd> m_adds;
    std::vector<PoolAdd> m_records;
    uint32_t m_flushes{ 0 };
};

}

#pragma once

#include "game/things/drawing/thingdrawtarget.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qentest {

struct RecordedDraw
{
    enum class Kind
    {
        TexturedRect,
        // A textured rectangle whose destination or source the pool refuses.
        Refused,
        FrameBuffer,
        OnceReset,
        FilledRect,
        BoundingRect,
        BindFrameBuffer,
        ReleaseFrameBuffer,
        Text
    };

    Kind kind{ Kind::TexturedRect };
    size_t order{ 0 };
    // The pool's draw order when the draw came.
    DrawOrder drawOrder{ DrawOrderFirst };
    Rect dest;
    Rect src;
    std::shared_ptr<Texture> texture;
    Color color;
    // Frame buffers: the buffer and where the texture lies inside it.
    Size bufferSize;
    Rect inner;
    uint16_t lineWidth{ 0 };
    std::string text;
    // The target's state when the draw came.
    float opacity{ 1.0f };
    float scale{ 1.0f };
    uint32_t compositionMode{ 0 };
    std::string program;
};

// A draw pool that only writes down what is drawn into it, in order. It
// becomes the current thing draw target while it lives. Safe to draw into
// from several threads.
class RecordingDrawTarget final : public ThingDrawTarget
{
public:
    RecordingDrawTarget();
    ~RecordingDrawTarget() override;
    RecordingDrawTarget(const RecordingDrawTarget&) = delete;
    RecordingDrawTarget& operator=(const RecordingDrawTarget&) = delete;

    void setScale(float scale);
    void setType(DrawPoolType type);
    void setFrameBufferShader(bool frameBuffer);
    void setOpacity(float opacity);
    void setCompositionMode(uint32_t mode);
    void setProgram(const std::string& program);

    std::vector<RecordedDraw> draws() const;
    // The textured rectangles and frame buffers alone.
    std::vector<RecordedDraw> adds() const;
    size_t count(RecordedDraw::Kind kind) const;
    void clear();

    float scaleFactor() const override;
    DrawPoolType currentType() const override;
    bool isFrameBufferShader() const override;
    void addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color) override;
    void resetOnlyOnceParameters() override;
    void drawThroughFrameBuffer(const Size& size, const Rect& inner, const std::shared_ptr<Texture>& texture, const Rect& src,
                                const Color& color, const Rect& dest) override;
    void setDrawOrder(DrawOrder order) override;
    DrawOrder drawOrder() const override;
    void addFilledRect(const Rect& dest, const Color& color) override;
    void addBoundingRect(const Rect& dest, const Color& color, uint16_t lineWidth) override;
    void bindFrameBuffer(const Size& size) override;
    void releaseFrameBuffer(const Rect& dest) override;
    void addText(CachedText& text, const Rect& dest, const Color& color) override;
    void flush() override {}

private:
    void record(RecordedDraw draw);

    mutable std::mutex m_mutex;
    std::vector<RecordedDraw> m_draws;
    float m_scale{ 1.0f };
    DrawPoolType m_type{ DrawPoolMap };
    bool m_frameBufferShader{ false };
    float m_opacity{ 1.0f };
    uint32_t m_compositionMode{ 0 };
    std::string m_program;
    DrawOrder m_drawOrder{ DrawOrderFirst };
};

}

#include "game/kit/recordingdrawtarget.h"

#include "graphics/text/cachedtext.h"

#include <algorithm>

namespace qentest {

RecordingDrawTarget::RecordingDrawTarget()
{
    ThingDrawTarget::setCurrent(this);
}

RecordingDrawTarget::~RecordingDrawTarget()
{
    ThingDrawTarget::setCurrent(nullptr);
}

void RecordingDrawTarget::setScale(float scale)
{
    std::lock_guard lock(m_mutex);
    m_scale = scale;
}

void RecordingDrawTarget::setType(DrawPoolType type)
{
    std::lock_guard lock(m_mutex);
    m_type = type;
}

void RecordingDrawTarget::setFrameBufferShader(bool frameBuffer)
{
    std::lock_guard lock(m_mutex);
    m_frameBufferShader = frameBuffer;
}

void RecordingDrawTarget::setOpacity(float opacity)
{
    std::lock_guard lock(m_mutex);
    m_opacity = opacity;
}

void RecordingDrawTarget::setCompositionMode(uint32_t mode)
{
    std::lock_guard lock(m_mutex);
    m_compositionMode = mode;
}

void RecordingDrawTarget::setProgram(const std::string& program)
{
    std::lock_guard lock(m_mutex);
    m_program = program;
}

std::vector<RecordedDraw> RecordingDrawTarget::draws() const
{
    std::lock_guard lock(m_mutex);
    return m_draws;
}

std::vector<RecordedDraw> RecordingDrawTarget::adds() const
{
    std::vector<RecordedDraw> found = draws();
    std::erase_if(found, [](const RecordedDraw& draw) {
        return draw.kind != RecordedDraw::Kind::TexturedRect && draw.kind != RecordedDraw::Kind::FrameBuffer;
    });
    return found;
}

size_t RecordingDrawTarget::count(RecordedDraw::Kind kind) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_draws.begin(), m_draws.end(), [kind](const RecordedDraw& draw) { return draw.kind == kind; }));
}

void RecordingDrawTarget::clear()
{
    std::lock_guard lock(m_mutex);
    m_draws.clear();
}

float RecordingDrawTarget::scaleFactor() const
{
    std::lock_guard lock(m_mutex);
    return m_scale;
}

DrawPoolType RecordingDrawTarget::currentType() const
{
    std::lock_guard lock(m_mutex);
    return m_type;
}

bool RecordingDrawTarget::isFrameBufferShader() const
{
    std::lock_guard lock(m_mutex);
    return m_frameBufferShader;
}

void RecordingDrawTarget::addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color)
{
    RecordedDraw draw;
    draw.kind = dest.isValid() && src.isValid() ? RecordedDraw::Kind::TexturedRect : RecordedDraw::Kind::Refused;
    draw.dest = dest;
    draw.src = src;
    draw.texture = texture;
    draw.color = color;
    record(std::move(draw));
}

void RecordingDrawTarget::resetOnlyOnceParameters()
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::OnceReset;
    record(std::move(draw));
}

void RecordingDrawTarget::drawThroughFrameBuffer(const Size& size, const Rect& inner, const std::shared_ptr<Texture>& texture,
                                                 const Rect& src, const Color& color, const Rect& dest)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::FrameBuffer;
    draw.bufferSize = size;
    draw.inner = inner;
    draw.texture = texture;
    draw.src = src;
    draw.color = color;
    draw.dest = dest;
    record(std::move(draw));
}

void RecordingDrawTarget::setDrawOrder(DrawOrder order)
{
    std::lock_guard lock(m_mutex);
    m_drawOrder = order;
}

DrawOrder RecordingDrawTarget::drawOrder() const
{
    std::lock_guard lock(m_mutex);
    return m_drawOrder;
}

void RecordingDrawTarget::addFilledRect(const Rect& dest, const Color& color)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::FilledRect;
    draw.dest = dest;
    draw.color = color;
    record(std::move(draw));
}

void RecordingDrawTarget::addBoundingRect(const Rect& dest, const Color& color, uint16_t lineWidth)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::BoundingRect;
    draw.dest = dest;
    draw.color = color;
    draw.lineWidth = lineWidth;
    record(std::move(draw));
}

void RecordingDrawTarget::bindFrameBuffer(const Size& size)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::BindFrameBuffer;
    draw.bufferSize = size;
    record(std::move(draw));
}

void RecordingDrawTarget::releaseFrameBuffer(const Rect& dest)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::ReleaseFrameBuffer;
    draw.dest = dest;
    record(std::move(draw));
}

void RecordingDrawTarget::addText(CachedText& text, const Rect& dest, const Color& color)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Text;
    draw.dest = dest;
    draw.color = color;
    draw.text = text.getText();
    record(std::move(draw));
}

void RecordingDrawTarget::record(RecordedDraw draw)
{
    std::lock_guard lock(m_mutex);
    draw.order = m_draws.size();
    draw.drawOrder = m_drawOrder;
    draw.opacity = m_opacity;
    draw.scale = m_scale;
    draw.compositionMode = m_compositionMode;
    draw.program = m_program;
    m_draws.push_back(std::move(draw));
}

}

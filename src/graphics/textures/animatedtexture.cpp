#include "graphics/textures/animatedtexture.h"

#include "app/core/eventdispatcher.h"

#include <atomic>

namespace {

std::atomic<AnimatedTexture::RepaintRequest> g_repaintRequest{ nullptr };

}

void AnimatedTexture::setRepaintRequest(RepaintRequest request)
{
    g_repaintRequest.store(request, std::memory_order_release);
}

AnimatedTexture::AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frameImages, std::vector<uint16_t> durations,
                                 uint16_t loopCount, bool buildMipmaps, bool compress)
{
    m_mirrorsFrameName = true;
    if (!setupSize(size))
        return;
    m_frames.reserve(frameImages.size());
    for (const auto& image : frameImages)
        m_frames.push_back(std::make_shared<Texture>(image, buildMipmaps, compress));
    setFlag(HasMipmaps, buildMipmaps);
    m_durations = std::move(durations);
    m_durations.resize(m_frames.size(), 0);
    m_loopCount = loopCount;
    m_animTimer.restart();
}

void AnimatedTexture::create()
{
    if (m_frames.empty() || m_frames[m_currentFrame]->getId() != 0)
        return;
    for (const auto& frame : m_frames)
        frame->create();
}

void AnimatedTexture::buildHardwareMipmaps()
{
    if (hasMipmaps())
        return;
    setFlag(HasMipmaps, true);
    auto self = std::static_pointer_cast<AnimatedTexture>(shared_from_this());
    g_mainDispatcher.addEvent([self] {
        for (const auto& frame : self->m_frames)
            frame->buildHardwareMipmaps();
    });
}

void AnimatedTexture::setSmooth(bool smooth)
{
    setFlag(Smooth, smooth);
    auto self = std::static_pointer_cast<AnimatedTexture>(shared_from_this());
    g_mainDispatcher.addEvent([self, smooth] {
        for (const auto& frame : self->m_frames)
            frame->setSmooth(smooth);
    });
}

void AnimatedTexture::setRepeat(bool repeat)
{
    setFlag(Repeat, repeat);
    auto self = std::static_pointer_cast<AnimatedTexture>(shared_from_this());
    g_mainDispatcher.addEvent([self, repeat] {
        for (const auto& frame : self->m_frames)
            frame->setRepeat(repeat);
    });
}

void AnimatedTexture::applyParameters()
{
    for (const auto& frame : m_frames)
        frame->applyParameters();
}

void AnimatedTexture::update()
{
    if (m_animTimer.isStopped() || m_frames.empty())
        return;
    if (getId() != 0) {
        if (m_animTimer.ticksElapsed() < m_durations[m_currentFrame])
            return;
        m_animTimer.restart();
        if (++m_currentFrame >= m_frames.size()) {
            m_currentFrame = 0;
            if (m_loopCount != 0 && ++m_loopsDone == m_loopCount)
                m_animTimer.stop();
        }
    }
    setId(m_frames[m_currentFrame]->getId());
    if (const RepaintRequest request = g_repaintRequest.load(std::memory_order_acquire))
        request(m_onMap ? DrawPoolMap : DrawPoolForeground);
}

TexturePtr AnimatedTexture::get(uint32_t& frameIndex, Timer& timer) const
{
    if (m_frames.empty() || frameIndex >= m_frames.size())
        return nullptr;
    if (m_durations[frameIndex] > timer.ticksElapsed())
        return m_frames[frameIndex];
    timer.restart();
    if (++frameIndex >= m_frames.size())
        frameIndex = 0;
    return m_frames[frameIndex];
}

void AnimatedTexture::restart()
{
    m_animTimer = Timer();
    m_currentFrame = 0;
    m_loopsDone = 0;
}

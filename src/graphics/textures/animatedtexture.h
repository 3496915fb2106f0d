#pragma once

#include "app/core/applicationdrawevents.h"
#include "app/core/timer.h"
#include "graphics/textures/texture.h"

#include <functional>
#include <vector>

// Frames shown in turn. The shared animation advances on the main thread
// and lends the texture its current frame's GL name; get() serves private
// animations with the caller's own index and timer.
class AnimatedTexture : public Texture
{
public:
    // Asks a draw pool to be rebuilt at its next frame.
    using RepaintRequest = void (*)(DrawPoolType pool);
    static void setRepaintRequest(RepaintRequest request);

    AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frameImages, std::vector<uint16_t> durations,
                    uint16_t loopCount, bool buildMipmaps = false, bool compress = false);

    void create() override;
    void buildHardwareMipmaps() override;
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimatedTexture() const override { return true; }
    void applyParameters() override;

    void update();
    TexturePtr get(uint32_t& frameIndex, Timer& timer) const;
    void restart();

    size_t getFrameCount() const { return m_frames.size(); }
    const std::vector<TexturePtr>& getFrames() const { return m_frames; }
    const std::vector<uint16_t>& getDurations() const { return m_durations; }
    uint32_t getCurrentFrame() const { return m_currentFrame; }
    uint32_t getLoopCount() const { return m_loopCount; }
    bool isFinished() const { return m_animTimer.isStopped(); }
    bool isOnMap() const { return m_onMap; }
    void setOnMap(bool onMap) { m_onMap = onMap; }

private:
    std::vector<TexturePtr> m_frames;
    std::vector<uint16_t> m_durations;
    bool m_onMap{ false };
    uint32_t m_currentFrame{ 0 };
    uint32_t m_loopsDone{ 0 };
    uint32_t m_loopCount{ 0 };
    Timer m_animTimer;
};

using AnimatedTexturePtr = std::shared_ptr<AnimatedTexture>;

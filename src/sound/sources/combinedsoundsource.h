#pragma once

#include "sound/sources/soundsource.h"

#include <vector>

// A source without a library source of its own that hands every operation
// on to its members, and plays while any of them does.
class CombinedSoundSource : public SoundSource
{
public:
    CombinedSoundSource();

    // Engine only: no script or engine caller builds combined sources yet.
    void addSource(const SoundSourcePtr& source) { m_sources.push_back(source); }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }

    void play() override;
    void stop() override;
    bool isActive() override;
    bool isPlaying() override;
    void setLooping(bool looping) override;
    void setRelative(bool relative) override;
    void setReferenceDistance(float distance) override;
    void setGain(float gain) override;
    void setPitch(float pitch) override;
    void setPosition(const Point& pos) override;
    void setVelocity(const Point& velocity) override;
    void setRolloff(float rolloff) override;
    void setFading(FadeState state, float fadeTime) override;
    void setEffect(SoundEffectPtr effect) override;
    void removeEffect() override;
    void update() override;

private:
    std::vector<SoundSourcePtr> m_sources;
};

#include "sound/sources/combinedsoundsource.h"

#include <algorithm>

CombinedSoundSource::CombinedSoundSource() : SoundSource(WithoutLibrarySource{}) { m_kind = CombinedKind; }

void CombinedSoundSource::play()
{
    for (const auto& source : m_sources)
        source->play();
}

void CombinedSoundSource::stop()
{
    for (const auto& source : m_sources)
        source->stop();
}

bool CombinedSoundSource::isActive()
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](const SoundSourcePtr& source) { return source->isActive(); });
}

bool CombinedSoundSource::isPlaying()
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](const SoundSourcePtr& source) { return source->isPlaying(); });
}

void CombinedSoundSource::setLooping(bool looping)
{
    m_looping = looping;
    for (const auto& source : m_sources)
        source->setLooping(looping);
}

void CombinedSoundSource::setRelative(bool relative)
{
    m_relative = relative;
    for (const auto& source : m_sources)
        source->setRelative(relative);
}

void CombinedSoundSource::setReferenceDistance(float distance)
{
    for (const auto& source : m_sources)
        source->setReferenceDistance(distance);
}

void CombinedSoundSource::setGain(float gain)
{
    m_gain = gain;
    for (const auto& source : m_sources)
        source->setGain(gain);
}

void CombinedSoundSource::setPitch(float pitch)
{
    m_pitch = pitch;
    for (const auto& source : m_sources)
        source->setPitch(pitch);
}

void CombinedSoundSource::setPosition(const Point& pos)
{
    m_position = pos;
    for (const auto& source : m_sources)
        source->setPosition(pos);
}

void CombinedSoundSource::setVelocity(const Point& velocity)
{
    m_velocity = velocity;
    for (const auto& source : m_sources)
        source->setVelocity(velocity);
}

void CombinedSoundSource::setRolloff(float rolloff)
{
    // Its own source id is 0: the members are the ones that sound.
    for (const auto& source : m_sources)
        source->setRolloff(rolloff);
}

void CombinedSoundSource::setFading(FadeState state, float fadeTime)
{
    for (const auto& source : m_sources)
        source->setFading(state, fadeTime);
}

void CombinedSoundSource::setEffect(SoundEffectPtr effect)
{
    for (const auto& source : m_sources)
        source->setEffect(effect);
}

void CombinedSoundSource::removeEffect()
{
    for (const auto& source : m_sources)
        source->removeEffect();
}

void CombinedSoundSource::update()
{
    for (const auto& source : m_sources)
        source->update();
}

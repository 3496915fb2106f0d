#include "sound/sources/soundsource.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "sound/sources/alerror.h"
#include "sound/sources/soundbuffer.h"
#include "sound/sources/soundeffect.h"
#include "sound/manager/soundmanager.h"

#include <AL/alc.h>
#include <AL/efx.h>

namespace {

float realFadeClock() { return static_cast<float>(stdext::millis()) / 1000.0f; }

SoundSource::FadeClock g_fadeClock = realFadeClock;

}

void SoundSource::setFadeClock(FadeClock clock) { g_fadeClock = clock ? clock : realFadeClock; }

float SoundSource::fadeClock() { return g_fadeClock(); }

SoundSource::SoundSource() : m_context(alcGetCurrentContext()), m_contextGeneration(g_sounds.getContextGeneration())
{
    alGenSources(1, &m_sourceId);
    if (m_sourceId != 0)
        alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, 128.0f);
}

SoundSource::SoundSource(WithoutLibrarySource) :
    m_context(alcGetCurrentContext()), m_contextGeneration(g_sounds.getContextGeneration())
{
}

bool SoundSource::ownsLibraryObjects() const
{
    return alcGetCurrentContext() == m_context && g_sounds.getContextGeneration() == m_contextGeneration;
}

SoundSource::~SoundSource()
{
    if (!ownsLibraryObjects())
        return;
    if (m_effectSlot != 0)
        removeEffect();
    if (m_sourceId != 0) {
        alSourceStop(m_sourceId);
        releaseBuffer();
        alDeleteSources(1, &m_sourceId);
    }
}

void SoundSource::releaseBuffer()
{
    if (!m_buffer)
        return;
    alSourcei(m_sourceId, AL_BUFFER, 0);
    m_buffer.reset();
}

void SoundSource::play() { alSourcePlay(m_sourceId); }

void SoundSource::stop()
{
    alSourceStop(m_sourceId);
    releaseBuffer();
}

bool SoundSource::isActive()
{
    // Without a source, or when the query fails (no context), nothing plays.
    if (m_sourceId == 0)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    return state == AL_INITIAL || state == AL_PLAYING || state == AL_PAUSED;
}

void SoundSource::setLooping(bool looping)
{
    alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    m_looping = looping;
}

void SoundSource::setRelative(bool relative)
{
    alSourcei(m_sourceId, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    m_relative = relative;
}

void SoundSource::setReferenceDistance(float distance) { alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, distance); }

float SoundSource::getReferenceDistance()
{
    float distance = 0;
    alGetSourcef(m_sourceId, AL_REFERENCE_DISTANCE, &distance);
    return distance;
}

void SoundSource::setGain(float gain)
{
    alSourcef(m_sourceId, AL_GAIN, gain);
    m_gain = gain;
}

void SoundSource::setPitch(float pitch)
{
    alSourcef(m_sourceId, AL_PITCH, pitch);
    m_pitch = pitch;
}

void SoundSource::setPosition(const Point& pos)
{
    alSource3f(m_sourceId, AL_POSITION, static_cast<float>(pos.x), static_cast<float>(pos.y), 0);
    m_position = pos;
}

void SoundSource::setVelocity(const Point& velocity)
{
    alSource3f(m_sourceId, AL_VELOCITY, static_cast<float>(velocity.x), static_cast<float>(velocity.y), 0);
    m_velocity = velocity;
}

void SoundSource::setRolloff(float rolloff) { alSourcef(m_sourceId, AL_ROLLOFF_FACTOR, rolloff); }

void SoundSource::setBuffer(const SoundBufferPtr& buffer)
{
    alSourcei(m_sourceId, AL_BUFFER, static_cast<ALint>(buffer->getBufferId()));
    m_buffer = buffer;
}

void SoundSource::setFading(FadeState state, float fadeTime)
{
    const float now = fadeClock();
    float start = now;
    if (m_fadeState != FadeNone) {
        // A fade of no length has run its course: it never divides.
        const float done = m_fadeTime > 0 ? (now - m_fadeStartTime) / m_fadeTime : 1.0f;
        start = m_fadeState == FadeIn ? now - (1.0f - done) * fadeTime : now - done * fadeTime;
    }
    m_fadeState = state;
    m_fadeStartTime = start;
    m_fadeTime = fadeTime;
    m_fadeGain = m_gain;
    if (state == FadeIn)
        setGain(0);
}

void SoundSource::update()
{
    if (m_fadeState == FadeNone)
        return;
    const float elapsed = fadeClock() - m_fadeStartTime;
    const bool finished = m_fadeTime <= 0 || elapsed >= m_fadeTime;
    if (m_fadeState == FadeIn) {
        // The last poll step falls short of the target; the end sets it.
        if (finished) {
            setGain(m_fadeGain);
            m_fadeState = FadeNone;
        } else {
            setGain(elapsed / m_fadeTime * m_fadeGain);
        }
    } else if (finished) {
        setGain(m_fadeGain);
        stop();
        m_fadeState = FadeNone;
    } else {
        setGain((m_fadeTime - elapsed) / m_fadeTime * m_fadeGain);
    }
}

void SoundSource::setEffect(SoundEffectPtr effect)
{
    if (!effect || m_sourceId == 0)
        return;
    m_effectSlot = effect->getSlotId();
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_effectSlot), 0, AL_FILTER_NULL);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Failed to set effect on source: {}", alErrorText(err));
}

void SoundSource::removeEffect()
{
    if (m_effectSlot == 0)
        return;
    m_effectSlot = 0;
    if (m_sourceId == 0)
        return;
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Failed to remove effect on source: {}", alErrorText(err));
}

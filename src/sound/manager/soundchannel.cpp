#include "sound/manager/soundchannel.h"

#include "app/stdext/random.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"

#include <algorithm>

SoundSourcePtr SoundChannel::play(const std::string& filename, float fadeTime, float gain, float pitch)
{
    if (!g_sounds.isAudioEnabled() || !m_enabled)
        return nullptr;
    if (m_currentSource)
        m_currentSource->stop();
    if (gain == 0)
        gain = 1.0f;
    if (pitch == 0)
        pitch = 1.0f;
    // The product is handed on as it is: a channel at gain 0 stays silent.
    m_currentSource = g_sounds.play(filename, fadeTime, gain * m_gain, pitch);
    if (m_currentSource)
        m_currentSource->setChannel(m_id);
    return m_currentSource;
}

void SoundChannel::stop(float fadeTime)
{
    m_queue.clear();
    SoundSourcePtr fading;
    if (m_currentSource) {
        if (fadeTime > 0) {
            m_currentSource->setFading(SoundSource::FadeOut, fadeTime);
            fading = m_currentSource;
        } else {
            m_currentSource->stop();
            m_currentSource.reset();
        }
    }
    g_sounds.stopChannelSources(m_id, fading);
}

void SoundChannel::reset()
{
    m_queue.clear();
    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource.reset();
    }
    g_sounds.stopChannelSources(m_id, nullptr);
}

void SoundChannel::enqueue(const std::string& filename, float fadeTime, float gain, float pitch)
{
    m_queue.push_back({ g_sounds.resolveSoundFile(filename), fadeTime, gain == 0 ? 1.0f : gain, pitch });
    std::shuffle(m_queue.begin(), m_queue.end(), stdext::random_engine());
}

void SoundChannel::setEnabled(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    if (enable) {
        update();
        return;
    }
    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource.reset();
    }
    g_sounds.stopChannelSources(m_id, nullptr);
}

void SoundChannel::setGain(float gain)
{
    if (m_currentSource)
        m_currentSource->setGain(gain);
    m_gain = gain;
}

void SoundChannel::setPitch(float pitch)
{
    if (m_currentSource)
        m_currentSource->setPitch(pitch);
    m_pitch = pitch;
}

void SoundChannel::setPosition(const Point& pos)
{
    if (m_currentSource)
        m_currentSource->setPosition(pos);
    m_position = pos;
}

void SoundChannel::update()
{
    if (m_currentSource && !m_currentSource->isPlaying())
        m_currentSource.reset();
    if (m_currentSource)
        return;
    if (m_queue.empty() || !g_sounds.isAudioEnabled() || !m_enabled)
        return;
    // An endless rotating playlist: the entry goes to the back as it plays.
    const QueueEntry entry = m_queue.front();
    m_queue.pop_front();
    m_queue.push_back(entry);
    play(entry.filename, entry.fadeTime, entry.gain, entry.pitch);
}

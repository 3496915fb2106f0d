#include "game/things/types/animator.h"

#include "app/core/clock.h"
#include "app/core/timer.h"
#include "app/stdext/random.h"
#include "game/things/dat/datbytes.h"
#include "game/things/appearances/appearances.pb.h"
#include "resources/filestream.h"

#include <algorithm>
#include <cmath>
#include <vector>

void Animator::loadFromDat(int phases, FileStream& stream)
{
    readDat(phases, stream);
}

void Animator::loadFromDat(int phases, DatBytes& bytes)
{
    readDat(phases, bytes);
}

template<typename Reader>
void Animator::readDat(int phases, Reader& stream)
{
    m_phaseCount = static_cast<uint16_t>(phases);
    m_async = stream.getU8() == 0;
    m_loop = static_cast<int8_t>(stream.get32());
    m_startPhase = stream.get8();

    m_phaseDurations.clear();
    m_phaseDurations.reserve(m_phaseCount);
    for (int i = 0; i < m_phaseCount; ++i) {
        PhaseDuration duration;
        duration.minimum = static_cast<uint16_t>(stream.getU32());
        duration.maximum = static_cast<uint16_t>(stream.getU32());
        // A zero minimum seen so far gives way to the next phase's.
        if (m_minDuration == 0 || duration.minimum < m_minDuration)
            m_minDuration = duration.minimum;
        m_phaseDurations.push_back(duration);
    }

    pickCurrentPhase();
}

void Animator::loadFromCatalogue(const kvengine::protobuf::appearances::SpriteAnimation& animation)
{
    m_phaseCount = static_cast<uint16_t>(animation.sprite_phase_size());
    m_async = !animation.synchronized();
    m_loop = static_cast<int8_t>(animation.loop_count());
    m_loopType = animation.has_loop_type() ? animation.loop_type() : 0;
    m_startPhase = static_cast<int8_t>(animation.default_start_phase());
    m_minDuration = 0;

    m_phaseDurations.clear();
    m_phaseDurations.reserve(m_phaseCount);
    for (const auto& phase : animation.sprite_phase())
        m_phaseDurations.push_back({ static_cast<uint16_t>(phase.duration_min()), static_cast<uint16_t>(phase.duration_max()) });

    // Phases without a duration take the first one that has one.
    PhaseDuration fallback{ 1, 1 };
    for (const PhaseDuration& duration : m_phaseDurations) {
        if (duration.minimum != 0 || duration.maximum != 0) {
            fallback = duration;
            break;
        }
    }
    for (PhaseDuration& duration : m_phaseDurations) {
        if (duration.minimum == 0 && duration.maximum == 0)
            duration = fallback;
    }
    pickCurrentPhase();
}

void Animator::saveToDat(FileStream& stream) const
{
    stream.addU8(m_async ? 0 : 1);
    stream.add32(m_loop);
    stream.add8(m_startPhase);
    for (const PhaseDuration& duration : m_phaseDurations) {
        stream.addU32(duration.minimum);
        stream.addU32(duration.maximum);
    }
}

void Animator::pickCurrentPhase()
{
    m_currentPhase = static_cast<uint8_t>(pickStartPhase());
    m_currentDuration = pickPhaseDuration(m_currentPhase);
    m_lastPhaseTicks = g_clock.millis();
}

int Animator::pickStartPhase() const
{
    if (m_startPhase < 0)
        return m_phaseCount > 0 ? stdext::random_range(0, m_phaseCount - 1) : 0;
    return m_startPhase;
}

uint16_t Animator::pickPhaseDuration(int phase) const
{
    if (phase < 0 || phase >= static_cast<int>(m_phaseDurations.size()))
        return 0;
    const PhaseDuration& duration = m_phaseDurations[phase];
    if (duration.minimum >= duration.maximum)
        return duration.minimum;
    return static_cast<uint16_t>(stdext::random_range(duration.minimum, duration.maximum));
}

int Animator::nextPingPongPhase()
{
    if (m_phaseCount <= 1)
        return 0;
    const int current = m_currentPhase;
    if (!m_pingPongBackwards) {
        if (current + 1 < m_phaseCount)
            return current + 1;
        m_pingPongBackwards = true;
        return current - 1;
    }
    if (current == 0) {
        m_pingPongBackwards = false;
        return 1;
    }
    if (current - 1 < m_phaseCount)
        return current - 1;
    m_pingPongBackwards = false;
    return current + 1;
}

int Animator::nextLoopPhase(bool& ends)
{
    ends = false;
    if (m_currentPhase + 1 < m_phaseCount)
        return m_currentPhase + 1;
    if (m_loop == 0 || m_currentLoop < m_loop - 1) {
        if (m_loop > 0)
            ++m_currentLoop;
        if (m_currentPhase != 0)
            return 0;
    }
    ends = true;
    return m_currentPhase;
}

int Animator::nextLoopPhase()
{
    bool ends = false;
    return nextLoopPhase(ends);
}

uint8_t Animator::phaseToDraw()
{
    const int64_t now = g_clock.millis();
    if (now == m_lastPhaseTicks || m_complete)
        return m_currentPhase;

    const int64_t elapsed = now - m_lastPhaseTicks;
    if (m_currentDuration > elapsed) {
        m_currentDuration = static_cast<uint16_t>(m_currentDuration - elapsed);
        m_lastPhaseTicks = now;
        return m_currentPhase;
    }

    int next = 0;
    if (m_loop < 0) {
        next = nextPingPongPhase();
    } else {
        bool ends = false;
        next = nextLoopPhase(ends);
        if (ends) {
            m_complete = true;
            m_lastPhaseTicks = now;
            return m_currentPhase;
        }
    }

    // The time overshot in the old phase is taken from the new one.
    const int64_t duration = pickPhaseDuration(next) - (elapsed - m_currentDuration);
    if (duration >= 0) {
        m_currentPhase = static_cast<uint8_t>(next);
        m_currentDuration = static_cast<uint16_t>(duration);
    } else if (m_async) {
        m_currentPhase = static_cast<uint8_t>(next);
        m_currentDuration = 0;
    } else {
        syncToClock();
    }
    m_lastPhaseTicks = now;
    return m_currentPhase;
}

void Animator::syncToClock()
{
    const int64_t now = g_clock.millis();
    m_lastPhaseTicks = now;
    // Each phase's duration is drawn once, so the walk below meets the same
    // boundaries that made the total.
    std::vector<int64_t> durations(m_phaseCount);
    int64_t total = 0;
    for (int phase = 0; phase < m_phaseCount; ++phase) {
        durations[static_cast<size_t>(phase)] = pickPhaseDuration(phase);
        total += durations[static_cast<size_t>(phase)];
    }
    // Phases without any duration have no clock-dictated phase.
    if (total <= 0)
        return;
    const int64_t position = now % total;
    int64_t accumulated = 0;
    for (int phase = 0; phase < m_phaseCount; ++phase) {
        const int64_t duration = durations[static_cast<size_t>(phase)];
        if (position >= accumulated && position < accumulated + duration) {
            m_currentPhase = static_cast<uint8_t>(phase);
            m_currentDuration = static_cast<uint16_t>(accumulated + duration - position);
            return;
        }
        accumulated += duration;
    }
}

int Animator::phaseForTimer(Timer& timer, float factor) const
{
    if (!(factor > 0.0f) || m_phaseCount == 0)
        return 0;
    const int64_t elapsed = timer.ticksElapsed();
    float accumulated = 0;
    for (int phase = 0; phase < m_phaseCount; ++phase) {
        accumulated = std::trunc(m_phaseDurations[phase].maximum / factor + accumulated);
        if (elapsed < accumulated)
            return phase;
    }
    timer.restart();
    return m_phaseCount - 1;
}

void Animator::jumpToPhase(int phase)
{
    if (phase == m_currentPhase)
        return;
    if (!m_async) {
        syncToClock();
        return;
    }
    if (phase == 255)
        phase = 0;
    else if (phase == 254)
        phase = m_phaseCount > 0 ? stdext::random_range(0, m_phaseCount - 1) : 0;
    else if (phase < 0 || phase >= m_phaseCount)
        phase = pickStartPhase();
    m_currentPhase = static_cast<uint8_t>(phase);
    m_complete = false;
    m_lastPhaseTicks = g_clock.millis();
    m_currentDuration = pickPhaseDuration(phase);
    m_currentLoop = 0;
}

void Animator::restart()
{
    m_complete = false;
    m_pingPongBackwards = false;
    m_currentLoop = 0;
    if (!m_async) {
        syncToClock();
        return;
    }
    m_currentPhase = static_cast<uint8_t>(pickStartPhase());
    m_lastPhaseTicks = g_clock.millis();
    m_currentDuration = pickPhaseDuration(m_currentPhase);
}

uint16_t Animator::totalDuration() const
{
    uint64_t total = 0;
    for (const PhaseDuration& duration : m_phaseDurations)
        total += duration.maximum;
    if (m_loop > 0)
        total *= static_cast<uint64_t>(m_loop);
    return static_cast<uint16_t>(std::min<uint64_t>(total, 65535));
}

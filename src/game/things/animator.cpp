#include "game/things/animator.h"

#include "app/stdext/random.h"
#include "game/things/appearances.pb.h"
#include "resources/filestream.h"

#include <algorithm>

void Animator::loadFromDat(int phases, FileStream& stream)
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

void Animator::pickCurrentPhase()
{
    if (m_startPhase < 0 && m_phaseCount > 0)
        m_currentPhase = static_cast<uint8_t>(stdext::random_range(0, m_phaseCount - 1));
    else
        m_currentPhase = static_cast<uint8_t>(std::max<int>(m_startPhase, 0));
}

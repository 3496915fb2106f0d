#include "game/things/animator.h"

#include "app/stdext/random.h"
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

    if (m_startPhase < 0 && m_phaseCount > 0)
        m_currentPhase = static_cast<uint8_t>(stdext::random_range(0, m_phaseCount - 1));
    else
        m_currentPhase = static_cast<uint8_t>(std::max<int>(m_startPhase, 0));
}

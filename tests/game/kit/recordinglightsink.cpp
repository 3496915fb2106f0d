#include "game/kit/recordinglightsink.h"

namespace qentest {

void RecordingLightSink::addLightSource(const Point& center, const Light& light, float brightness)
{
    std::lock_guard lock(m_mutex);
    m_lights.push_back({ center, light, brightness });
}

std::vector<RecordedLight> RecordingLightSink::lights() const
{
    std::lock_guard lock(m_mutex);
    return m_lights;
}

void RecordingLightSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_lights.clear();
}

}

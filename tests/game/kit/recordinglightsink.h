#pragma once

#include "game/things/drawing/lightsink.h"

#include <mutex>
#include <vector>

namespace qentest {

struct RecordedLight
{
    Point center;
    Light light;
    float brightness{ 0.0f };
};

// A light view that only writes down the lights it is given.
class RecordingLightSink final : public LightSink
{
public:
    void addLightSource(const Point& center, const Light& light, float brightness = 1.0f) override;
    std::vector<RecordedLight> lights() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedLight> m_lights;
};

}

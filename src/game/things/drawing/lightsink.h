#pragma once

#include "app/util/light.h"
#include "app/util/point.h"

// Where drawn things leave their light; the map's light view is one.
class LightSink
{
public:
    virtual ~LightSink() = default;
    virtual void addLightSource(const Point& center, const Light& light, float brightness = 1.0f) = 0;
};

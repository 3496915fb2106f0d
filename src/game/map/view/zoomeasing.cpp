#include "game/map/view/zoomeasing.h"

#include <cmath>

namespace qen::mapimg {

float interpolateZoom(float from, float to, float t)
{
    if (!(from > 0.0f && to > 0.0f))
        return t >= 1.0f ? to : from;
    if (t <= 0.0f)
        return from;
    if (t >= 1.0f)
        return to;
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    return from * std::pow(to / from, eased);
}

}

#pragma once

#include <algorithm>
#include <cmath>

// Truncation toward zero that stays defined for any float a particle file
// can produce: NaN gives 0 and the ends saturate at 2^24 pixels, far outside
// any surface, so sums of a few such values stay within int.
inline int truncToInt(float value)
{
    if (std::isnan(value))
        return 0;
    constexpr float Limit = 16777216.0f;
    return static_cast<int>(std::clamp(value, -Limit, Limit));
}

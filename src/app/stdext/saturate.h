#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace stdext {

// Lengths that pages and scripts give (sizes, margins, paddings, insets, gaps,
// font sizes, line heights) stay within this many pixels, so sums of a few of
// them cannot overflow an int; longer running sums add with add_saturated.
inline constexpr int32_t max_length = 1 << 24;

constexpr int32_t clamp_length(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, -max_length, max_length));
}

constexpr int32_t add_saturated(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A float times 100, truncated and kept in a byte (its low 8 bits) as the
// percent setters of effects and paperdolls store it; what has no integer
// value (NaN, infinities) becomes 0.
inline uint8_t percent_byte(float value)
{
    const double percent = static_cast<double>(value) * 100.0;
    if (!std::isfinite(percent))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::clamp(percent, -1e18, 1e18)));
}

}

#pragma once

#include <algorithm>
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

}

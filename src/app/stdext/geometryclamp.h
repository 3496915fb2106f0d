#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Coordinates and lengths that scripts and style files hand to widgets stay
// inside ±GeometryLimit, far enough from the int range that the sums layouts
// build of a few of them (corner plus width, margins, paddings, offsets)
// cannot overflow.
namespace stdext {

inline constexpr int GeometryLimit = 1 << 28;

constexpr int clampGeometry(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -GeometryLimit, GeometryLimit));
}

constexpr int clampGeometry(int value) { return clampGeometry(int64_t{ value }); }

// NaN gives 0, the infinities the nearest limit.
inline int clampGeometry(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp<double>(value, -GeometryLimit, GeometryLimit));
}

constexpr Point clampGeometry(const Point& point) { return { clampGeometry(int64_t(point.x)), clampGeometry(int64_t(point.y)) }; }

constexpr Size clampGeometry(const Size& size)
{
    return { clampGeometry(int64_t(size.width)), clampGeometry(int64_t(size.height)) };
}

constexpr Rect clampGeometry(const Rect& rect)
{
    return Rect::fromCorners(clampGeometry(int64_t(rect.x1)), clampGeometry(int64_t(rect.y1)),
                             clampGeometry(int64_t(rect.x2)), clampGeometry(int64_t(rect.y2)));
}

// A scale factor that arithmetic can use: finite and above 0.
inline bool isUsableScale(double scale) { return std::isfinite(scale) && scale > 0.0; }

}

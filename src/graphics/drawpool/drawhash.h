#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"

#include <cstdint>
#include <functional>

// The 64-bit hashes draw states, draws and frames are compared by.
namespace drawhash {

inline uint64_t combine(uint64_t h, uint64_t v)
{
    return h ^ (v + 0x9E3779B9 + (h << 6) + (h >> 2));
}

inline uint64_t ofFloat(float f)
{
    return f == 0.0f ? 0 : std::hash<float>{}(f);
}

// Every corner takes part, so a moved or resized rectangle hashes apart.
// 32-bit products are sign-extended; the 64-bit ones wrap.
inline uint64_t ofRect(const Rect& r)
{
    const auto mix = [](int32_t v) {
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v) * 76963u)));
    };
    const auto a = static_cast<int32_t>(2000183u ^ static_cast<uint32_t>(mix(r.left())));
    uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(a)) * 54059u ^ mix(r.top());
    h = h * 54059u ^ mix(r.right());
    h = h * 54059u ^ mix(r.bottom());
    return h;
}

inline uint64_t ofPoint(const Point& p)
{
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>((static_cast<uint32_t>(p.x) + 105u) * 15u + static_cast<uint32_t>(p.y))));
}

}

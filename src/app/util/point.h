#pragma once

#include <cstdint>

template<typename T>
class TPoint
{
public:
    constexpr TPoint() = default;
    constexpr TPoint(T x, T y) : x(x), y(y) {}

    constexpr TPoint operator-() const { return { -x, -y }; }
    constexpr TPoint operator+(const TPoint& other) const { return { x + other.x, y + other.y }; }
    constexpr TPoint operator-(const TPoint& other) const { return { x - other.x, y - other.y }; }
    constexpr TPoint operator*(T factor) const { return { x * factor, y * factor }; }

    constexpr TPoint& operator+=(const TPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr TPoint& operator-=(const TPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }

    // Each component goes through float and is truncated toward zero.
    constexpr TPoint operator/(float divisor) const
    {
        return { static_cast<T>(static_cast<float>(x) / divisor), static_cast<T>(static_cast<float>(y) / divisor) };
    }

    constexpr bool isNull() const { return x == 0 && y == 0; }

    constexpr bool operator==(const TPoint& other) const = default;

    T x{};
    T y{};
};

using Point = TPoint<int32_t>;
using PointF = TPoint<float>;

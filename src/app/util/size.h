#pragma once

#include <cstdint>

template<typename T>
class TSize
{
public:
    // (-1, -1) marks a size that was never set.
    constexpr TSize() = default;
    constexpr TSize(T width, T height) : width(width), height(height) {}

    constexpr TSize operator+(const TSize& other) const { return { width + other.width, height + other.height }; }
    constexpr TSize operator-(const TSize& other) const { return { width - other.width, height - other.height }; }
    constexpr TSize operator*(T factor) const { return { width * factor, height * factor }; }

    // Each component goes through float and is truncated toward zero.
    constexpr TSize operator/(float divisor) const
    {
        return { static_cast<T>(static_cast<float>(width) / divisor),
                 static_cast<T>(static_cast<float>(height) / divisor) };
    }

    constexpr bool isValid() const { return width >= 0 && height >= 0; }
    constexpr T area() const { return width * height; }

    constexpr bool operator==(const TSize& other) const = default;

    T width{ -1 };
    T height{ -1 };
};

using Size = TSize<int32_t>;
using SizeF = TSize<float>;

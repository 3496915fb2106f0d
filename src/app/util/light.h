#pragma once

#include <cstdint>

// color is a code of the 216-colour cube (red = code / 36, green =
// code / 6 % 6, blue = code % 6, each level times 51); 215 is white.
struct Light
{
    constexpr Light() = default;
    constexpr Light(uint8_t intensity, uint8_t color) : intensity(intensity), color(color) {}

    constexpr bool operator==(const Light& other) const = default;

    uint8_t intensity{ 0 };
    uint8_t color{ 215 };
};

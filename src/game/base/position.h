#pragma once

#include "app/util/point.h"
#include "game/base/direction.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <fmt/format.h>

// A tile of the game world. x and y are wider than the wire's 16 bits so that
// arithmetic may leave the map and be tested afterwards.
class Position
{
public:
    constexpr Position() = default;
    constexpr Position(int32_t x, int32_t y, uint8_t z) : x(x), y(y), z(z) {}

    // Reads the highest floor from the game configuration at each call.
    bool isValid() const;

    bool up(int8_t floors = 1);
    bool down(int8_t floors = 1);
    bool coveredUp(int8_t floors = 1);
    bool coveredDown(int8_t floors = 1);

    Position translatedToDirection(Kvc::Direction direction) const;

    std::string toString() const;

    constexpr bool operator==(const Position& other) const = default;

    struct Hasher
    {
        size_t operator()(const Position& position) const
        {
            const uint32_t packed = ((static_cast<uint32_t>(position.x) * 8192u) + static_cast<uint32_t>(position.y)) * 16u + position.z;
            return static_cast<size_t>(static_cast<int32_t>(packed));
        }
    };

    int32_t x{ 65535 };
    int32_t y{ 65535 };
    uint8_t z{ 255 };
};

// Angle in radians counter-clockwise from east, in 0..2π; -1 when both share x and y.
double getAngleFromPos(const Position& from, const Position& to);
Kvc::Direction getDirectionFromPos(const Position& from, const Position& to);
// (to − from) × sprite size in pixels, computed wide and held within the
// geometry limit, so that any two positions give a usable offset.
Point pixelDelta(const Position& from, const Position& to, int spriteSize);

template<>
struct fmt::formatter<Position> : fmt::formatter<std::string_view>
{
    template<typename FormatContext>
    auto format(const Position& position, FormatContext& context) const
    {
        return fmt::formatter<std::string_view>::format(position.toString(), context);
    }
};

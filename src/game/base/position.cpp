#include "game/base/position.h"

#include "app/stdext/geometryclamp.h"
#include "game/base/gameconfig.h"

#include <cmath>

namespace {

// Both constants are the single-precision roundings that the angle tables assume.
constexpr double TwoPi = 6.2831854820251465;
constexpr double DegreesPerRadian = 57.2957763671875;

bool floorInRange(int floor)
{
    return floor >= 0 && floor <= g_gameConfig.getMapMaxZ();
}

bool coordinateInRange(int64_t coordinate)
{
    return coordinate >= 0 && coordinate <= 65535;
}

} // namespace

bool Position::isValid() const
{
    return x >= 0 && x <= 65534 && y >= 0 && y <= 65534 && z <= g_gameConfig.getMapMaxZ();
}

bool Position::up(int8_t floors)
{
    const auto floor = static_cast<int8_t>(z - floors);
    if (!floorInRange(floor))
        return false;
    z = static_cast<uint8_t>(floor);
    return true;
}

bool Position::down(int8_t floors)
{
    const auto floor = static_cast<int8_t>(z + floors);
    if (!floorInRange(floor))
        return false;
    z = static_cast<uint8_t>(floor);
    return true;
}

bool Position::coveredUp(int8_t floors)
{
    const int64_t newX = static_cast<int64_t>(x) + floors;
    const int64_t newY = static_cast<int64_t>(y) + floors;
    const auto floor = static_cast<int8_t>(z - floors);
    if (!coordinateInRange(newX) || !coordinateInRange(newY) || !floorInRange(floor))
        return false;
    x = static_cast<int32_t>(newX);
    y = static_cast<int32_t>(newY);
    z = static_cast<uint8_t>(floor);
    return true;
}

bool Position::coveredDown(int8_t floors)
{
    const int64_t newX = static_cast<int64_t>(x) - floors;
    const int64_t newY = static_cast<int64_t>(y) - floors;
    const auto floor = static_cast<int8_t>(z + floors);
    if (!coordinateInRange(newX) || !coordinateInRange(newY) || !floorInRange(floor))
        return false;
    x = static_cast<int32_t>(newX);
    y = static_cast<int32_t>(newY);
    z = static_cast<uint8_t>(floor);
    return true;
}

Position Position::translatedToDirection(Kvc::Direction direction) const
{
    int dx = 0;
    int dy = 0;
    switch (direction) {
        case Kvc::North: dy = -1; break;
        case Kvc::East: dx = 1; break;
        case Kvc::South: dy = 1; break;
        case Kvc::West: dx = -1; break;
        case Kvc::NorthEast: dx = 1; dy = -1; break;
        case Kvc::SouthEast: dx = 1; dy = 1; break;
        case Kvc::SouthWest: dx = -1; dy = 1; break;
        case Kvc::NorthWest: dx = -1; dy = -1; break;
        default: break;
    }
    // Wraps at the ends of int32 instead of overflowing; such a position is far off the map either way.
    Position moved = *this;
    moved.x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(dx));
    moved.y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(dy));
    return moved;
}

std::string Position::toString() const
{
    return fmt::format("{},{},{}", x, y, static_cast<int>(z));
}

namespace {

double angleBetween(const Position& from, const Position& to)
{
    const double angle = std::atan2(static_cast<double>(from.y) - to.y, static_cast<double>(to.x) - from.x);
    return angle < 0 ? angle + TwoPi : angle;
}

} // namespace

double getAngleFromPos(const Position& from, const Position& to)
{
    if (from.x == to.x && from.y == to.y)
        return -1.0;
    return angleBetween(from, to);
}

Kvc::Direction getDirectionFromPos(const Position& from, const Position& to)
{
    if (from.x == to.x && from.y == to.y)
        return Kvc::East;
    // Eight sectors of 45 degrees, counter-clockwise from east, each centred on its direction.
    static constexpr Kvc::Direction BySector[] = { Kvc::East, Kvc::NorthEast, Kvc::North, Kvc::NorthWest,
                                                   Kvc::West, Kvc::SouthWest, Kvc::South, Kvc::SouthEast };
    const double degrees = angleBetween(from, to) * DegreesPerRadian;
    return BySector[static_cast<int>((degrees + 22.5) / 45.0) % 8];
}

Point pixelDelta(const Position& from, const Position& to, int spriteSize)
{
    return { stdext::clampGeometry((int64_t{ to.x } - from.x) * spriteSize), stdext::clampGeometry((int64_t{ to.y } - from.y) * spriteSize) };
}

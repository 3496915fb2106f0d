#include "game/base/gameconfig.h"
#include "game/base/position.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

TEST(Position, Validity)
{
    struct Case
    {
        Position position;
        bool valid;
    };
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    for (const auto& [position, valid] : {
             Case{ Position(), false },
             Case{ { 65534, 65534, 0 }, true },
             Case{ { 65535, 100, 7 }, false }, // an inventory slot or container place
             Case{ { -1, 0, 0 }, false },
             Case{ { 0, -1, 0 }, false },
             Case{ { 0, 0, maxZ }, true },
             Case{ { 0, 0, static_cast<uint8_t>(maxZ + 1) }, false },
         })
        EXPECT_EQ(position.isValid(), valid) << position.toString();
    const Position invalid;
    EXPECT_EQ(invalid, Position(65535, 65535, 255));
}

TEST(Position, FloorMovesChangeAllFieldsOrNone)
{
    using Move = bool (Position::*)(int8_t);
    struct Case
    {
        const char* name;
        Position start;
        Move move;
        int8_t floors;
        bool moved;
        Position end;
    };
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    for (const auto& c : {
             Case{ "up at the top", { 5, 5, 0 }, &Position::up, 1, false, { 5, 5, 0 } },
             Case{ "up", { 5, 5, 7 }, &Position::up, 2, true, { 5, 5, 5 } },
             Case{ "up by a negative count", { 5, 5, 7 }, &Position::up, -1, true, { 5, 5, 8 } },
             Case{ "down at the bottom", { 5, 5, maxZ }, &Position::down, 1, false, { 5, 5, maxZ } },
             Case{ "down", { 5, 5, 7 }, &Position::down, 1, true, { 5, 5, 8 } },
             Case{ "covered up", { 100, 100, 7 }, &Position::coveredUp, 1, true, { 101, 101, 6 } },
             Case{ "covered up past x 65535", { 65535, 10, 7 }, &Position::coveredUp, 1, false, { 65535, 10, 7 } },
             Case{ "covered up past the top", { 10, 10, 0 }, &Position::coveredUp, 1, false, { 10, 10, 0 } },
             Case{ "covered down below y 0", { 10, 0, 7 }, &Position::coveredDown, 1, false, { 10, 0, 7 } },
             Case{ "covered down", { 10, 10, 7 }, &Position::coveredDown, 3, true, { 7, 7, 10 } },
             Case{ "covered down past the bottom", { 10, 10, maxZ }, &Position::coveredDown, 1, false, { 10, 10, maxZ } },
         }) {
        Position position = c.start;
        EXPECT_EQ(std::invoke(c.move, position, c.floors), c.moved) << c.name;
        EXPECT_EQ(position, c.end) << c.name;
    }
}

TEST(Position, StepsByDirection)
{
    const Position start(0, 0, 7);
    struct Case
    {
        int direction;
        Position end;
    };
    for (const auto& [direction, end] : {
             Case{ Kvc::North, { 0, -1, 7 } },
             Case{ Kvc::East, { 1, 0, 7 } },
             Case{ Kvc::South, { 0, 1, 7 } },
             Case{ Kvc::West, { -1, 0, 7 } },
             Case{ Kvc::NorthEast, { 1, -1, 7 } },
             Case{ Kvc::SouthEast, { 1, 1, 7 } },
             Case{ Kvc::SouthWest, { -1, 1, 7 } },
             Case{ Kvc::NorthWest, { -1, -1, 7 } },
             Case{ Kvc::InvalidDirection, start },
             Case{ 200, start },
         })
        EXPECT_EQ(start.translatedToDirection(static_cast<Kvc::Direction>(direction)), end) << direction;
}

TEST(Position, StepsAndPixelDeltasAtTheEndsOfInt32)
{
    constexpr int32_t Min = INT32_MIN;
    constexpr int32_t Max = INT32_MAX;
    // A step past the end wraps rather than overflows; such a position is off the map either way.
    EXPECT_EQ(Position(Max, Min, 7).translatedToDirection(Kvc::NorthEast), Position(Min, Max, 7));
    EXPECT_EQ(Position(Min, Max, 7).translatedToDirection(Kvc::SouthWest), Position(Max, Min, 7));

    struct Case
    {
        Position from;
        Position to;
        Point delta;
    };
    constexpr int Limit = 1 << 28;
    for (const auto& [from, to, delta] : {
             Case{ { 100, 100, 7 }, { 103, 98, 7 }, { 96, -64 } },
             Case{ { 0, 0, 7 }, { 65534, 65534, 7 }, { 65534 * 32, 65534 * 32 } },
             Case{ { Min, Max, 7 }, { Max, Min, 7 }, { Limit, -Limit } },
             Case{ { -1000000000, 0, 7 }, { 1000000000, 0, 7 }, { Limit, 0 } },
         })
        EXPECT_EQ(pixelDelta(from, to, 32), delta) << from.toString() << " to " << to.toString();
}

TEST(Position, HashAndText)
{
    EXPECT_EQ(Position::Hasher()({ 1, 2, 3 }), 131107u);
    // The packed value wraps in 32 bits and widens with its sign.
    EXPECT_EQ(Position::Hasher()({ 16384, 0, 0 }), static_cast<size_t>(int64_t{ INT32_MIN }));
    EXPECT_EQ(Position(100, 200, 7).toString(), "100,200,7");
    EXPECT_EQ(fmt::format("{}", Position(100, 200, 7)), "100,200,7");
    EXPECT_EQ(fmt::format("[{:>12}]", Position(100, 200, 7)), "[   100,200,7]");
    EXPECT_EQ(fmt::format("[{:<11}]", Position(1, 2, 3)), "[1,2,3      ]");
    EXPECT_EQ(fmt::format("[{:^9}]", Position(1, 2, 3)), "[  1,2,3  ]");
}

TEST(Position, AnglesAndDirectionsBetweenPositions)
{
    const Position from(100, 100, 7);
    EXPECT_DOUBLE_EQ(getAngleFromPos(from, { 100, 99, 7 }), std::numbers::pi / 2);
    EXPECT_NEAR(getAngleFromPos(from, { 100, 101, 7 }), 3 * std::numbers::pi / 2, 1e-6);
    EXPECT_EQ(getAngleFromPos(from, { 100, 100, 6 }), -1.0);
    EXPECT_EQ(getAngleFromPos(from, { 101, 100, 7 }), 0.0);

    struct Case
    {
        Position to;
        Kvc::Direction direction;
    };
    for (const auto& [to, direction] : {
             Case{ { 101, 99, 7 }, Kvc::NorthEast },
             Case{ { 99, 100, 7 }, Kvc::West },
             Case{ { 100, 100, 3 }, Kvc::East },
             Case{ { 102, 99, 7 }, Kvc::NorthEast },  // 26.57 degrees
             Case{ { 103, 99, 7 }, Kvc::East },       // 18.43 degrees
             Case{ { 102, 101, 7 }, Kvc::SouthEast }, // 333.43 degrees
             Case{ { 100, 99, 7 }, Kvc::North },
             Case{ { 99, 99, 7 }, Kvc::NorthWest },
             Case{ { 99, 101, 7 }, Kvc::SouthWest },
             Case{ { 100, 101, 7 }, Kvc::South },
         })
        EXPECT_EQ(getDirectionFromPos(from, to), direction) << to.toString();
}

} // namespace

// Positions and ranges from scripts and servers at the ends of int32: the
// answers for map positions stay, nothing overflows for any other.
#include "game/map/maptest.h"

#include "game/map/minimap/satellitemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using namespace maptest;

constexpr int32_t Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Max = std::numeric_limits<int32_t>::max();

class MapEdges : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        m_map->setCentralPosition(Center);
    }
    CreaturePtr stand(uint32_t id, const Position& position)
    {
        const CreaturePtr made = creature(id);
        m_map->storeCreature(made);
        m_map->addThing(made, position, -1);
        return made;
    }
};

TEST_F(MapEdges, SpectatorRangesOfAnySizeScanTheMapInRowOrder)
{
    // Far apart blocks: two in one row of blocks, one far south.
    stand(1, Position(101, 99, 7));
    stand(2, Position(99, 100, 7));
    stand(3, Position(40000, 99, 7));
    stand(4, Position(5, 60000, 7));
    stand(5, Position(65534, 65534, 7));
    const std::vector<uint32_t> everyone{ 1, 3, 2, 4, 5 };

    struct Case
    {
        const char* name;
        Position center;
        int minX, maxX, minY, maxY;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        { "a small range", Center, 2, 2, 1, 1, { 1, 2 } },
        { "the whole map", Center, 65535, 65535, 65535, 65535, everyone },
        { "the largest ranges", Center, Max, Max, Max, Max, everyone },
        { "the largest ranges from the far corner", Position(Max, Max, 7), Max, 0, Max, 0, everyone },
        { "from the near corner", Position(Min, Min, 7), 0, Max, 0, Max, {} },
        { "the smallest ranges", Center, Min, Min, Min, Min, {} },
        { "a range below its centre", Center, Min, Max, 0, 0, {} },
        { "one row far east", Position(40000, 99, 7), 40000, Max, 0, 0, { 1, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(m_map->getSpectatorsInRangeEx(c.center, false, c.minX, c.maxX, c.minY, c.maxY)), c.ids);
    }
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, false, Max, Max)), everyone);
    EXPECT_TRUE(m_map->getSpectatorsByPattern(Position(Max, Min, 7), "111\n111\n111", Kvc::North).empty());
    EXPECT_TRUE(m_map->getSpectatorsByPattern(Position(Min, Max, 7), "111\n111\n111", Kvc::North).empty());
    EXPECT_EQ(idsOf(m_map->getSpectatorsByPattern(Position(65535, 65535, 7), "111\n111\n111", Kvc::North)), (std::vector<uint32_t>{ 5 }));
}

TEST_F(MapEdges, SightAndCentralMovesAcrossTheWholeRange)
{
    place(Wall, Position(30000, 30000, 7));
    struct Case
    {
        Position from;
        Position to;
        bool clear;
    };
    const Case cases[] = {
        { { 0, 0, 7 }, { 65535, 65535, 7 }, false },
        { { 0, 65535, 7 }, { 65535, 0, 7 }, true },
        { { 0, 30000, 7 }, { 65535, 30000, 7 }, false },
        { { 0, 30001, 7 }, { 65535, 30001, 7 }, true },
        // From and to far off the map: the walk over the map's part of the line.
        { { Min, Min, 7 }, { Max, Max, 7 }, false },
        { { 100, 100, 7 }, { -1000000000, 100, 7 }, true },
        { { Max, 100, 7 }, { 100, 100, 8 }, true },
        { { Max, 30000, 7 }, { 100, 30000, 7 }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_map->isSightClear(c.from, c.to), c.clear) << c.from << " -> " << c.to;

    // Each move is a jump or starts off the map: each reevaluates the ambient sounds.
    for (const Position& to : { Position(Min, Min, 7), Position(Max, Max, 7), Position(Max - 1, Max, 7), Center }) {
        m_sounds.takeCalls();
        m_map->setCentralPosition(to);
        EXPECT_EQ(m_map->getCentralPosition(), to);
        EXPECT_FALSE(m_map->isInAwareRange(to.x == Min ? Center : Position(Min, Min, 7))) << to;
        const auto calls = m_sounds.takeCalls();
        EXPECT_GE(std::count(calls.begin(), calls.end(), "requestItemAmbientReevaluation"), 1) << to;
    }
}

TEST_F(MapEdges, EveryPathStopsAtTheEndsOfInt32)
{
    const auto corner = m_map->findEveryPath(Position(Max, Max, 7), 2, { { "allowUnseen", "1" } });
    EXPECT_TRUE(corner.contains(Position(Max, Max, 7).toString()));
    for (const auto& [key, entry] : corner)
        EXPECT_EQ(key.find('-'), std::string::npos) << key << " wrapped past the end";

    const auto origin = m_map->findEveryPath(Position(0, 0, 7), 2, { { "allowUnseen", "1" } });
    for (const auto& [key, entry] : origin)
        EXPECT_EQ(key.find('-'), std::string::npos) << key << " lies west or north of the map";

    // A distance limit measured from the far end of int32 lets no step through.
    for (const char* from : { "-2147483648,-2147483648,7,5", "2147483647,2147483647,7,5" }) {
        const auto limited = m_map->findEveryPath(Center, 3, { { "maxDistanceFrom", from } });
        EXPECT_EQ(limited.size(), 1u) << from;
    }
}

TEST_F(MapEdges, SatelliteFloorsFarOutsideTheRangeHaveNoChunks)
{
    for (int floor : { Min, Min / 100, -1, 16, Max / 100, Max })
        EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(floor)) << floor;
    EXPECT_FALSE(g_satelliteMap.hasMinimapChunksForFloor(Max));
}

TEST_F(MapEdges, CleaningTheMapReleasesACreatureInMidStep)
{
    place(Grass, Position(100, 100, 7));
    place(Grass, Position(101, 100, 7));
    CreaturePtr walker = stand(1, Position(101, 100, 7));
    walker->walk(Position(100, 100, 7), Position(101, 100, 7));
    m_clock.advance(50);
    TilePtr walkingTile = walker->getWalkingTile();
    ASSERT_TRUE(walkingTile);
    ASSERT_FALSE(walkingTile->getWalkingCreatures().empty());
    const std::weak_ptr<Tile> tileAlive = walkingTile;
    const std::weak_ptr<Creature> walkerAlive = walker;

    m_map->cleanSession();
    EXPECT_EQ(walker->getWalkingTile(), nullptr);
    EXPECT_TRUE(walkingTile->getWalkingCreatures().empty());
    walker.reset();
    walkingTile.reset();
    m_clock.poll();
    EXPECT_TRUE(walkerAlive.expired());
    EXPECT_TRUE(tileAlive.expired());
}

} // namespace

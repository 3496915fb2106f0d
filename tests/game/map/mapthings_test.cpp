#include "game/map/maptest.h"

#include <limits>

#include "game/kit/gamescript.h"

#include "game/session/game.h"
#include "net/gamehook.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace maptest;

namespace {

using MapThings = MapTest;

// Inside a description batch the minimap learns each square once, as it
// stands when the batch closes, even when a throw closes it.
TEST_F(MapThings, DescriptionBatchUpdatesTheMinimapOnceItCloses)
{
    const Position other(Center.x + 1, Center.y, Center.z);
    {
        const Map::DescriptionBatch batch(*m_map);
        place(Grass, Center);
        place(Wall, Center);
        EXPECT_EQ(g_minimap.getTile(Center).flags, 0) << "still the old square";
    }
    EXPECT_EQ(g_minimap.getTile(Center).flags, MinimapSeen | MinimapNotWalkable);

    try {
        const Map::DescriptionBatch batch(*m_map);
        place(Grass, other);
        throw std::runtime_error("message ends early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(g_minimap.getTile(other), (MinimapTile{ MinimapSeen, 10, 15 }));
}

// A batch changes when the minimap learns, never what it ends with: each
// run of changes leaves the squares as the same changes without a batch.
// A clean that empties a tile tells the minimap nothing, batch or not.
TEST_F(MapThings, DescriptionBatchEndsWithTheMinimapOfTheSameChangesOneByOne)
{
    const Position east(Center.x + 1, Center.y, Center.z);
    const Position south(Center.x, Center.y + 1, Center.z);
    struct Case
    {
        const char* name;
        std::function<void()> changes;
    };
    const std::vector<Case> cases = {
        { "items, then the tile cleaned",
          [&] {
              place(Grass, Center);
              place(Wall, Center);
              m_map->cleanTile(Center);
          } },
        { "a clean of a square with no tile", [&] { m_map->cleanTile(east); } },
        { "an item removed after others",
          [&] {
              place(Grass, south);
              const ItemPtr wall = place(Wall, south);
              place(Grass, east);
              m_map->removeThing(wall);
          } },
        { "squares in turn, the first again",
          [&] {
              place(Grass, Center);
              place(Grass, east);
              place(Wall, Center);
          } },
    };
    const std::vector<Position> squares = { Center, east, south };
    for (const Case& c : cases) {
        std::vector<MinimapTile> oneByOne;
        for (const bool batched : { false, true }) {
            m_map->cleanSession();
            g_minimap.clean();
            if (batched) {
                const Map::DescriptionBatch batch(*m_map);
                c.changes();
            } else {
                c.changes();
            }
            std::vector<MinimapTile> seen;
            for (const Position& square : squares)
                seen.push_back(g_minimap.getTile(square));
            if (!batched)
                oneByOne = seen;
            else
                EXPECT_EQ(seen, oneByOne) << c.name;
        }
    }
}

TEST_F(MapThings, AddAndRemoveNotifyViewsAndMinimap)
{
    auto second = std::make_shared<RecordingView>("B", m_log);
    m_map->registerMapView(second);
    const ItemPtr grass = place(Grass, Center);
    EXPECT_EQ(m_map->getThing(Center, 0), grass);
    EXPECT_EQ(grass->getPosition(), Center);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "A tile 100,100,7 0 100", "B tile 100,100,7 0 100" }));
    EXPECT_EQ(m_sounds.takeCalls(), std::vector<std::string>{ "addItemAmbientPosition 100,100,7" });
    EXPECT_EQ(g_minimap.getTile(Center), (MinimapTile{ MinimapSeen, 10, 15 }));

    place(Wall, Center);
    EXPECT_EQ(g_minimap.getTile(Center).flags, MinimapSeen | MinimapNotWalkable);
    takeLog();

    // A creature is no item: the minimap and the sound stay as they were.
    const CreaturePtr walker = creature(4);
    m_sounds.takeCalls();
    m_map->addThing(walker, Center, -1);
    // A creature names itself by its id.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "A tile 100,100,7 0 4", "B tile 100,100,7 0 4" }));
    EXPECT_TRUE(m_sounds.calls().empty());

    EXPECT_TRUE(m_map->removeThingByPos(Center, 1));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "A tile 100,100,7 1 101", "B tile 100,100,7 1 101" }));
    EXPECT_EQ(g_minimap.getTile(Center).flags, MinimapSeen);
    EXPECT_TRUE(m_map->removeThing(walker));
    EXPECT_FALSE(m_map->removeThing(walker));
    EXPECT_FALSE(m_map->removeThing(nullptr));
    EXPECT_FALSE(m_map->removeThingByPos(Position(300, 300, 7), 0));
    // Beyond the stack.
    EXPECT_FALSE(m_map->removeThingByPos(Center, 5));
    EXPECT_FALSE(m_map->removeThingByPos(Center, -1));
    EXPECT_FALSE(m_map->getThing(Center, 5));
    EXPECT_FALSE(m_map->getThing(Center, -3));
    takeLog();

    // Id 0 and an empty thing change nothing.
    m_map->addThing(Item::create(0), Position(10, 10, 7), -1);
    m_map->addThing(nullptr, Position(10, 10, 7), -1);
    EXPECT_FALSE(m_map->getTile(Position(10, 10, 7)));
    EXPECT_EQ(m_map->getBlockCount(7), 1u);
    EXPECT_TRUE(m_log.empty());
}

// A walker's crossing tile changes from the square it left to the one it
// steps onto and then to none: the tiles list it and show a creature only
// while it crosses them, and no reference stays behind once it is gone.
TEST_F(MapThings, AWalkersCrossingTileHandsItOnAndLetsItGo)
{
    const Position east(101, 100, 7);
    place(Grass, Center);
    place(Grass, east);
    CreaturePtr walker = creature(4);
    walker->setSpeed(220);
    m_map->addThing(walker, east, -1);
    const TilePtr source = m_map->getTile(Center);
    const TilePtr target = m_map->getTile(east);
    const auto listed = [](const TilePtr& tile) {
        return std::vector<CreaturePtr>(tile->getWalkingCreatures().begin(), tile->getWalkingCreatures().end());
    };

    walker->walk(Center, east);
    EXPECT_EQ(listed(source), std::vector<CreaturePtr>{ walker });
    EXPECT_TRUE(source->hasCreatures());
    m_clock.advance(22);
    EXPECT_TRUE(listed(source).empty());
    EXPECT_FALSE(source->hasCreatures());
    EXPECT_EQ(listed(target), std::vector<CreaturePtr>{ walker });
    EXPECT_EQ(walker->getWalkingTile(), target);
    m_clock.advance(700);
    ASSERT_FALSE(walker->isWalking());
    EXPECT_TRUE(listed(target).empty());
    EXPECT_TRUE(target->hasCreatures());

    const std::weak_ptr<Creature> alive = walker;
    EXPECT_TRUE(m_map->removeThing(walker));
    EXPECT_FALSE(target->hasCreatures());
    walker.reset();
    m_clock.advance(1000);
    EXPECT_TRUE(alive.expired());
}

// A thing taken off one square with its stack's reference and put on
// another with it is held as before, once, by the square it stands on; a
// reference handed over to nowhere goes with the one who holds it.
TEST_F(MapThings, AReferenceHandedOverIsHeldOnceByTheNewSquare)
{
    const Position east(101, 100, 7);
    place(Grass, Center);
    place(Grass, east);
    const CreaturePtr walker = creature(4);
    const ThingPtr thing = walker;
    m_map->addThing(thing, Center, -1);
    const long held = walker.use_count();

    ThingPtr taken;
    ASSERT_TRUE(m_map->removeThing(thing, taken));
    EXPECT_EQ(taken, thing);
    EXPECT_EQ(walker.use_count(), held);
    EXPECT_EQ(m_map->getTile(Center)->getThingCount(), 1);
    m_map->addThing(thing, east, -1, std::move(taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(walker.use_count(), held);
    EXPECT_EQ(m_map->getThing(east, 1), thing);
    EXPECT_EQ(walker->getPosition(), east);

    // Not put down (no such square): the reference stays with its holder.
    ASSERT_TRUE(m_map->removeThing(thing, taken));
    m_map->addThing(thing, Position(70000, 100, 7), -1, std::move(taken));
    EXPECT_EQ(taken, thing);
    taken.reset();
    EXPECT_EQ(walker.use_count(), held - 1);
    EXPECT_FALSE(m_map->removeThing(thing, taken));
    EXPECT_FALSE(taken);
}

TEST_F(MapThings, FloatingEffectsNeedAGroundWhenOff)
{
    EXPECT_TRUE(m_map->isDrawingFloatingEffects());
    m_map->setFloatingEffect(false);
    EXPECT_FALSE(m_map->isDrawingFloatingEffects());

    const Position bare(10, 10, 7);
    m_map->createTile(bare);
    place(Common, Position(11, 10, 7));
    for (const Position& position : { bare, Position(11, 10, 7), Position(12, 10, 7) }) {
        const EffectPtr effect = Effect::create();
        effect->setId(1);
        m_map->addThing(effect, position, -1);
        const TilePtr& tile = m_map->getTile(position);
        EXPECT_TRUE(!tile || tile->getEffects().empty()) << position;
    }
    EXPECT_FALSE(m_map->getTile(Position(12, 10, 7)));
    takeLog();

    place(Grass, Center);
    const EffectPtr effect = Effect::create();
    effect->setId(1);
    m_map->addThing(effect, Center, -1);
    EXPECT_EQ(m_map->getTile(Center)->getEffects(), std::vector<EffectPtr>{ effect });
    EXPECT_EQ(takeLog().size(), 2u);

    m_map->setFloatingEffect(true);
    const EffectPtr floating = Effect::create();
    floating->setId(1);
    m_map->addThing(floating, Position(12, 10, 7), -1);
    EXPECT_EQ(m_map->getTile(Position(12, 10, 7))->getEffects().size(), 1u);
    EXPECT_TRUE(m_map->removeThing(floating));
    EXPECT_TRUE(m_map->getTile(Position(12, 10, 7))->getEffects().empty());
}

TEST_F(MapThings, MissilesStayOnTheirFloorAndLeaveOnce)
{
    const MissilePtr missile = Missile::create();
    missile->setId(1);
    m_map->addThing(missile, Center, -1);
    EXPECT_FALSE(m_map->getTile(Center));
    EXPECT_EQ(m_map->getFloorMissiles(7).size(), 1u);
    EXPECT_TRUE(m_map->getFloorMissiles(6).empty());
    EXPECT_EQ(missile->getPosition(), Center);
    EXPECT_TRUE(m_log.empty());

    const MissilePtr later = Missile::create();
    later->setId(1);
    m_map->addThing(later, Center, -1);
    EXPECT_TRUE(m_map->removeThing(missile));
    EXPECT_FALSE(m_map->removeThing(missile));
    EXPECT_EQ(m_map->getFloorMissiles(7), std::vector<MissilePtr>{ later });

    const MissilePtr deep = Missile::create();
    m_map->addThing(deep, Position(100, 100, 16), -1);
    EXPECT_TRUE(m_map->getFloorMissiles(16).empty());
    EXPECT_FALSE(m_map->removeThing(deep));
}

TEST_F(MapThings, KnownCreaturesById)
{
    const CreaturePtr first = creature(7);
    m_map->storeCreature(first);
    EXPECT_EQ(m_map->getCreatureById(7), first);
    const CreaturePtr replacement = creature(7);
    m_map->storeCreature(replacement);
    EXPECT_EQ(m_map->getCreatureById(7), replacement);
    EXPECT_FALSE(m_map->getCreatureById(8));

    m_map->storeCreature(creature(0));
    m_map->removeCreatureById(0);
    EXPECT_TRUE(m_map->getCreatureById(0));
    m_map->removeCreatureById(12345);
    m_map->addThing(replacement, Center, -1);
    m_map->removeCreatureById(7);
    EXPECT_FALSE(m_map->getCreatureById(7));
    // Forgetting an id leaves the creature on its tile.
    EXPECT_EQ(m_map->getThing(Center, 0), replacement);
}

class MapSpectators : public MapTest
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

TEST_F(MapSpectators, RangeScansFloorsRowsAndColumnsOnce)
{
    stand(1, Position(101, 99, 7));
    stand(2, Position(99, 100, 7));
    stand(3, Position(100, 100, 7));
    stand(4, Position(100, 100, 7));
    // One creature in two stacks.
    const CreaturePtr twice = stand(5, Position(98, 101, 7));
    m_map->addThing(twice, Position(102, 101, 7), -1);
    stand(6, Position(100, 100, 6));
    stand(7, Position(100, 100, 9));
    stand(8, Position(120, 100, 7));

    // Rows north to south, each west to east; top-most creature of a tile first.
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, false, 2, 1)), (std::vector<uint32_t>{ 1, 2, 4, 3, 5 }));
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRangeEx(Center, false, 0, 2, 1, 0)), (std::vector<uint32_t>{ 1, 4, 3 }));
    EXPECT_EQ(idsOf(m_map->getSpectators(Center, true)), (std::vector<uint32_t>{ 6, 1, 2, 4, 3, 5 }));
    EXPECT_EQ(idsOf(m_map->getSpectators(Center, false)), (std::vector<uint32_t>{ 1, 2, 4, 3, 5 }));

    // Multi-floor follows the central position, not the asked one.
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Position(100, 100, 9), true, 0, 0)), (std::vector<uint32_t>{ 6, 4, 3 }));
    m_map->setCentralPosition(Position(100, 100, 9));
    stand(9, Position(100, 100, 11));
    stand(10, Position(100, 100, 12));
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Position(100, 100, 2), true, 0, 0)), (std::vector<uint32_t>{ 4, 3, 7, 9 }));
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Position(100, 100, 12), false, 0, 0)), (std::vector<uint32_t>{ 10 }));
}

// A wide range walks the tiles that hold creatures, a narrow one the squares:
// after every change both give what asking square by square gives.
TEST_F(MapSpectators, WideAndNarrowRangesAgreeAsCreaturesComeAndGo)
{
    const auto squareBySquare = [this] {
        std::vector<uint32_t> ids;
        for (int y = 99; y <= 101; ++y)
            for (int x = 98; x <= 102; ++x)
                for (const uint32_t id : idsOf(m_map->getSpectatorsInRange(Position(x, y, 7), false, 0, 0)))
                    if (std::find(ids.begin(), ids.end(), id) == ids.end())
                        ids.push_back(id);
        return ids;
    };
    const CreaturePtr walker = stand(1, Position(99, 99, 7));
    const CreaturePtr twice = creature(6);
    const CreaturePtr doubled = creature(7);
    const struct
    {
        const char* step;
        std::function<void()> change;
        std::vector<uint32_t> ids;
    } steps[] = {
        { "unknown creature", [&] { m_map->addThing(creature(2), Position(101, 100, 7), -1); }, { 1, 2 } },
        { "step", [&] {
             m_map->removeThing(walker);
             m_map->addThing(walker, Position(100, 100, 7), -1);
         }, { 1, 2 } },
        { "back onto the square it left, and again", [&] {
             m_map->removeThing(walker);
             m_map->addThing(walker, Position(99, 99, 7), -1);
             EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, false, 2, 1)), (std::vector<uint32_t>{ 1, 2 }));
             m_map->removeThing(walker);
             m_map->addThing(walker, Position(100, 100, 7), -1);
         }, { 1, 2 } },
        { "two on a tile, one leaves", [&] {
             stand(3, Position(100, 101, 7));
             const CreaturePtr leaving = stand(4, Position(100, 101, 7));
             EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, false, 2, 1)), (std::vector<uint32_t>{ 1, 2, 4, 3 }));
             m_map->removeThing(leaving);
         }, { 1, 2, 3 } },
        { "placed by the tile", [&] { m_map->acquireTile(Position(98, 100, 7))->addThing(creature(5), -1); }, { 5, 1, 2, 3 } },
        { "two stacks, the stale one first", [&] {
             m_map->addThing(twice, Position(98, 99, 7), -1);
             m_map->addThing(twice, Position(102, 101, 7), -1);
         }, { 6, 5, 1, 2, 3 } },
        { "one stack twice", [&] {
             m_map->addThing(doubled, Position(99, 101, 7), -1);
             m_map->addThing(doubled, Position(99, 101, 7), -1);
         }, { 6, 5, 1, 2, 7, 3 } },
        { "tile replaced", [&] { m_map->createTile(Position(101, 100, 7)); }, { 6, 5, 1, 7, 3 } },
        { "tile cleaned", [&] { m_map->cleanTile(Position(100, 101, 7)); }, { 6, 5, 1, 7 } },
        { "a crowd comes and goes", [&] {
             std::vector<CreaturePtr> crowd;
             for (int i = 0; i < 40; ++i)
                 crowd.push_back(stand(static_cast<uint32_t>(100 + i), Position(80 + i, 120, 7)));
             EXPECT_EQ(m_map->getSpectatorsInRange(Center, false, 1000, 1000).size(), 44u);
             for (const CreaturePtr& each : crowd)
                 m_map->removeThing(each);
         }, { 6, 5, 1, 7 } },
        { "all unaware", [&] {
             m_map->setCentralPosition(Position(1000, 1000, 7));
             m_map->removeUnawareThings();
         }, {} },
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, false, 2, 1)), s.ids) << s.step;
        EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, false, 1000, 1000)), s.ids) << s.step;
        EXPECT_EQ(squareBySquare(), s.ids) << s.step;
    }
}

// Ranges up to the whole int span scan only the squares that exist, in the
// same order: rows north to south across blocks, each row west to east.
TEST_F(MapSpectators, HugeRangesKeepTheOrderAndTheirCreatures)
{
    stand(1, Position(130, 90, 7));
    stand(2, Position(20, 95, 7));
    stand(3, Position(65534, 95, 7));
    stand(4, Position(0, 100, 7));
    stand(5, Position(100, 65534, 7));
    stand(6, Position(100, 100, 6));
    const std::vector<uint32_t> everyone{ 1, 2, 3, 4, 5 };
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    const struct
    {
        int minX, maxX, minY, maxY;
        std::vector<uint32_t> ids;
    } cases[] = {
        { 65535, 65535, 65535, 65535, everyone },
        { Max, Max, Max, Max, everyone },
        { 100, 65434, 10, 65434, everyone },
        { 0, Max, 0, Max, { 5 } },
        { Max, 0, Max, 0, { 2, 4 } },
        { Max, Max, 5, 5, { 2, 3, 4 } },
        { Min, Max, 0, 0, {} },
        { Min, Min, Min, Min, {} },
        { -30, 31, 10, -5, { 1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(m_map->getSpectatorsInRangeEx(Center, false, c.minX, c.maxX, c.minY, c.maxY)), c.ids)
            << c.minX << " " << c.maxX << " " << c.minY << " " << c.maxY;
    EXPECT_EQ(idsOf(m_map->getSpectatorsInRange(Center, true, Max, Max)), (std::vector<uint32_t>{ 6, 1, 2, 3, 4, 5 }));
}

TEST_F(MapSpectators, PatternsFaceWithoutRotating)
{
    uint32_t id = 0;
    for (int y = 99; y <= 101; ++y)
        for (int x = 99; x <= 101; ++x)
            stand(++id, Position(x, y, 7));
    const std::string ring = "111\n1N1\n111";
    const struct
    {
        std::string pattern;
        Kvc::Direction direction;
        std::vector<uint32_t> ids;
    } cases[] = {
        { ring, Kvc::East, { 1, 2, 3, 4, 6, 7, 8, 9 } },
        { ring, Kvc::North, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { ring, Kvc::NorthEast, { 1, 2, 3, 4, 6, 7, 8, 9 } },
        { "0S0\r\n-+-\r\n0w0", Kvc::South, { 2, 5 } },
        { "0S0\r\n-+-\r\n0w0", Kvc::West, { 5, 8 } },
        { "1", Kvc::North, { 5 } },
        { "000\n\n\n010\n000\n", Kvc::North, { 5 } },
        { "11111\n10001\n11111", Kvc::North, { 1, 2, 3, 7, 8, 9 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(m_map->getSpectatorsByPattern(Center, c.pattern, c.direction)), c.ids) << c.pattern;
}

TEST_F(MapSpectators, BadPatternsLogTheirLineAndFindNobody)
{
    stand(1, Center);
    const struct
    {
        std::string pattern;
        std::string line;
    } cases[] = {
        { "11\n11", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height 2, width 2)" },
        { "111\n11", "Invalid pattern for getSpectatorsByPattern: 111\n11" },
        { "111\n111", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height 2, width 3)" },
        { "", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height 0, width 0)" },
        { "\n\n", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height 0, width 0)" },
    };
    for (const auto& c : cases) {
        qentest::LogCapture log;
        EXPECT_TRUE(m_map->getSpectatorsByPattern(Center, c.pattern, Kvc::North).empty()) << c.pattern;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << c.pattern;
    }
}

TEST_F(MapThings, FindItemsByIdStopsAtMax)
{
    place(Common, Position(10, 10, 7));
    place(Common, Position(11, 10, 7));
    // A common item goes below its equals.
    const ItemPtr bottomMost = place(Common, Position(11, 10, 7));
    place(Common, Position(10, 10, 3));
    place(Grass, Position(12, 10, 7));

    const auto all = m_map->findItemsById(Common, 100);
    EXPECT_EQ(all.size(), 3u);
    ASSERT_TRUE(all.contains(Position(11, 10, 7)));
    EXPECT_EQ(all.at(Position(11, 10, 7)), bottomMost);
    for (const uint32_t max : { 0u, 1u })
        EXPECT_EQ(m_map->findItemsById(Common, max).size(), 1u) << max;
    EXPECT_TRUE(m_map->findItemsById(Wall, 10).empty());
}

TEST_F(MapThings, ScriptNames)
{
    qentest::GameScript script;
    g_map.init();
    const std::string result = script.eval(R"((function()
        local pos = { x = 100, y = 100, z = 7 }
        local tile = g_map.createTile(pos)
        local out = {}
        table.insert(out, tostring(g_map.getTile(pos) == tile))
        table.insert(out, tostring(g_map.getTile({ x = 65535, y = 65535, z = 16 }) == nil))
        table.insert(out, tostring(#g_map.getTiles(-1)))
        g_map.setWidth(30)
        local size = g_map.getSize()
        table.insert(out, tostring(size.width))
        table.insert(out, tostring(g_map.removeThingByPos(pos, 0)))
        table.insert(out, tostring(g_map.getThing(pos, 0) == nil))
        table.insert(out, tostring(g_map.isSightClear(pos, pos)))
        table.insert(out, tostring(g_map.isLookPossible(pos)))
        table.insert(out, tostring(#g_map.getSpectators(pos, false)))
        table.insert(out, tostring(#g_map.getSpectatorsByPattern(pos, "1", 0)))
        g_map.setFloatingEffect(false)
        table.insert(out, tostring(g_map.isDrawingFloatingEffects()))
        g_map.setCentralPosition(pos)
        table.insert(out, tostring(g_map.getCentralPosition().x))
        g_map.cleanTile(pos)
        return table.concat(out, " ")
    end)())");
    EXPECT_EQ(result, "true true 1 30 false true true true 0 0 false 100");
    g_map.setFloatingEffect(true);
    g_map.cleanTile(Position(100, 100, 7));
    g_map.shutdown();
}

} // namespace

#include "game/map/maptest.h"

#include <functional>
#include <limits>
#include <set>
#include <span>
#include <tuple>

#include "game/kit/blockedpool.h"

#include "app/core/graphicalapplication.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace {

const Position OffMap[] = { { 65535, 65535, 7 }, { 100, 100, 16 }, { 65535, 65535, 16 }, { -1, 5, 7 } };

using MapTiles = MapTest;

TEST_F(MapTiles, LookupsNeverCreateAndCreationReplaces)
{
    const TilePtr first = m_map->createTile(Center);
    ASSERT_TRUE(first);
    EXPECT_EQ(m_map->getTile(Center), first);
    // Same block, empty slot.
    EXPECT_FALSE(m_map->getTile(Position(101, 100, 7)));
    EXPECT_FALSE(m_map->getTile(Position(500, 500, 7)));
    EXPECT_EQ(m_map->getTiles(-1).size(), 1u);
    EXPECT_EQ(m_map->getBlockCount(7), 1u);

    EXPECT_EQ(m_map->acquireTile(Center), first);
    const TilePtr second = m_map->createTile(Center);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_map->getTile(Center), second);
    EXPECT_EQ(m_map->getTiles(7), std::vector<TilePtr>{ second });

    // Block corners land in distinct slots of one block.
    for (const Position& corner : { Position(96, 96, 7), Position(127, 96, 7), Position(96, 127, 7), Position(127, 127, 7) })
        EXPECT_EQ(m_map->createTile(corner)->getPosition(), corner);
    EXPECT_EQ(m_map->getBlockCount(7), 1u);
    EXPECT_EQ(m_map->getTiles(7).size(), 5u);
}

TEST_F(MapTiles, OffMapPositionsReachNoStorage)
{
    for (const Position& position : OffMap) {
        EXPECT_FALSE(m_map->createTile(position)) << position;
        EXPECT_FALSE(m_map->acquireTile(position)) << position;
        EXPECT_FALSE(m_map->getTile(position)) << position;
        m_map->cleanTile(position);
        m_map->notifyTileUpdate(position, Item::create(Grass), TileThingAdded);
        place(Grass, position);
        EXPECT_FALSE(m_map->removeThingByPos(position, 0)) << position;
        EXPECT_FALSE(m_map->getThing(position, 0)) << position;
        EXPECT_FALSE(m_map->isLookPossible(position)) << position;
    }
    EXPECT_TRUE(m_map->getTiles(-1).empty());
    EXPECT_TRUE(m_log.empty());
    for (uint8_t z = 0; z <= 15; ++z)
        EXPECT_EQ(m_map->getBlockCount(z), 0u);
}

TEST_F(MapTiles, GetTilesByFloor)
{
    m_map->createTile(Position(10, 10, 0));
    m_map->createTile(Position(10, 10, 7));
    m_map->createTile(Position(4000, 10, 7));
    m_map->createTile(Position(10, 10, 15));
    EXPECT_EQ(m_map->getTiles(-1).size(), 4u);
    EXPECT_EQ(m_map->getTiles(7).size(), 2u);
    EXPECT_EQ(m_map->getTiles(15).size(), 1u);
    EXPECT_TRUE(m_map->getTiles(16).empty());
    EXPECT_TRUE(m_map->getTiles(3).empty());
}

TEST_F(MapTiles, CleanTileDropsAnEmptiedTileAndTellsTheMinimapOfAMissingOne)
{
    const ItemPtr grass = place(Grass, Center);
    const TilePtr tile = m_map->getTile(Center);
    ASSERT_EQ(g_minimap.getTile(Center).color, 10);
    takeLog();
    m_sounds.takeCalls();

    m_map->cleanTile(Center);
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_FALSE(m_map->getTile(Center));
    EXPECT_EQ(takeLog(), std::vector<std::string>{ "A tile 100,100,7 2 0" });
    EXPECT_EQ(m_sounds.takeCalls(), std::vector<std::string>{ "addItemAmbientPosition 100,100,7" });
    // The minimap kept what was seen; only a clean of a missing tile forgets it.
    EXPECT_EQ(g_minimap.getTile(Center).color, 10);
    m_map->cleanTile(Center);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(g_minimap.getTile(Center).color, 255);
    EXPECT_FALSE(g_minimap.getTile(Center).hasFlag(MinimapSeen));

    // A tile with a walking creature stays.
    m_map->createTile(Center)->addWalkingCreature(creature(7));
    m_map->cleanTile(Center);
    EXPECT_TRUE(m_map->getTile(Center));
}

// A description cleans a square and puts its things down again at once:
// the tile it emptied comes back, to that square or another, only as a new
// tile would be there, never one that someone still holds.
TEST_F(MapTiles, AnEmptiedTileComesBackAsNew)
{
    const Position other(Center.x + 1, Center.y, Center.z);
    place(Grass, Center);
    const Tile* emptied = m_map->getTile(Center).get();
    m_map->getTile(Center)->setFill(Color::red);
    m_map->getTile(Center)->select(TileSelectLook);
    {
        const Map::DescriptionBatch batch(*m_map);
        m_map->cleanTile(Center);
        place(Common, Center);
    }
    const TilePtr again = m_map->getTile(Center);
    ASSERT_EQ(again.get(), emptied);
    EXPECT_EQ(again->getFill(), Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(again->isSelected());
    EXPECT_EQ(again->getThingCount(), 1);
    EXPECT_EQ(again->getHighlightIndex(), 0);

    // Held elsewhere, the emptied tile stays empty and the square gets a new one.
    {
        const Map::DescriptionBatch batch(*m_map);
        m_map->cleanTile(Center);
        place(Grass, Center);
    }
    EXPECT_NE(m_map->getTile(Center), again);
    EXPECT_TRUE(again->isEmpty());

    // Another square takes it at its own position.
    emptied = m_map->getTile(Center).get();
    {
        const Map::DescriptionBatch batch(*m_map);
        m_map->cleanTile(Center);
        place(Grass, other);
    }
    EXPECT_FALSE(m_map->getTile(Center));
    ASSERT_EQ(m_map->getTile(other).get(), emptied);
    EXPECT_EQ(m_map->getTile(other)->getPosition(), other);
    EXPECT_EQ(m_map->getTile(other)->getThingCount(), 1);
    EXPECT_EQ(m_map->getThing(other, 0)->getPosition(), other);
}

// What a tile carries beside its stack decides what its clean leaves: an
// effect keeps the tile in its slot, a text or a timer lets it go but not
// come back, an effect that came and went leaves it as reusable as any.
// Whatever square takes the slot next shows none of it.
TEST_F(MapTiles, AnEmptiedTileComesBackOnlyWithoutTextsOrEffects)
{
    enum class After { Stays, Replaced, Reused };
    struct Case
    {
        const char* name;
        std::function<void(Map&, Tile&)> dress;
        After after;
    };
    const auto effect = [] {
        const EffectPtr made = Effect::create();
        made->setId(1);
        return made;
    };
    const Case cases[] = {
        { "effect", [&](Map& map, Tile&) { map.addThing(effect(), Center, -1); }, After::Stays },
        { "text", [](Map&, Tile& tile) { tile.setText("sign", Color::white); }, After::Replaced },
        { "timer", [](Map&, Tile& tile) { tile.setTimer(1000, Color::white); }, After::Replaced },
        { "effect gone",
          [&](Map& map, Tile&) {
              const EffectPtr gone = effect();
              map.addThing(gone, Center, -1);
              ASSERT_TRUE(map.removeThing(gone));
          },
          After::Reused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_map->cleanSession();
        place(Grass, Center);
        // Not held here: only the map may hold it.
        Tile& dressed = *m_map->getTile(Center);
        c.dress(*m_map, dressed);
        dressed.setFill(Color::red);
        // Watched, not held: a tile let go cannot give its room to the next.
        const std::weak_ptr<Tile> watch = m_map->getTile(Center);
        const bool hadEffect = !dressed.getEffects().empty();
        {
            const Map::DescriptionBatch batch(*m_map);
            m_map->cleanTile(Center);
            place(Common, Center);
        }
        const TilePtr again = m_map->getTile(Center);
        ASSERT_TRUE(again);
        EXPECT_EQ(watch.lock() == again, c.after != After::Replaced);
        EXPECT_EQ(again->getThingCount(), 1);
        if (c.after == After::Stays) {
            EXPECT_EQ(again->getEffects().size(), 1u);
            EXPECT_TRUE(hadEffect);
            continue;
        }
        EXPECT_TRUE(again->getEffects().empty());
        EXPECT_EQ(again->getText(), "");
        EXPECT_EQ(again->getTimer(), 0);
        EXPECT_EQ(again->getFill(), Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

// An item that only its tile held is kept whole when a clean drops it, and
// the next item made is that one, as new; one held elsewhere or carrying
// script state is left alone.
TEST_F(MapTiles, ItemsDroppedByACleanComeBackAsNewItems)
{
    const ItemPtr held = place(Common, Center);
    ItemPtr dropped = place(Common, Center);
    ItemPtr scripted = place(Common, Center);
    dropped->setCount(5);
    dropped->setTooltip("worn");
    dropped->setCharges(3);
    dropped->setTier(2);
    dropped->setColor(Color::red);
    dropped->setDrawable(false);
    dropped->setAnimate(false);
    dropped->setHighlight("red");
    dropped->setScaleFactor(2.0f, 100);
    dropped->setDurationTime(30);
    dropped->setDurationRunning(true);
    scripted->setEventField("onPositionChange", false);
    const std::weak_ptr<Item> droppedWatch = dropped;
    const std::weak_ptr<Item> scriptedWatch = scripted;
    const Item* const raw = dropped.get();
    dropped.reset();
    scripted.reset();

    m_map->cleanTile(Center);
    EXPECT_FALSE(droppedWatch.expired());
    EXPECT_TRUE(scriptedWatch.expired());
    EXPECT_EQ(held->getStackPos(), -1);

    const ItemPtr again = Item::create(Grass);
    const ItemPtr fresh = Item::create(Grass);
    ASSERT_EQ(again.get(), raw);
    ASSERT_NE(fresh.get(), raw);
    const auto fields = [](const ItemPtr& item) {
        return std::tuple(item->getId(), item->getCountOrSubType(), item->getTooltip(), item->getCharges(), item->getTier(),
                          item->getColor().rgba(), item->isDrawable(), item->canAnimate(), item->isHighlighted(), item->isMarked(),
                          item->getScaleFactor(), item->getDurationTime(), item->isDurationRunning(), item->getPosition(),
                          item->getStackPos(), item->getShaderId(), item->hasScriptState(), item->getNumPatternXSelected(),
                          item->getNumPatternYSelected(), item->getNumPatternZSelected());
    };
    EXPECT_EQ(fields(again), fields(fresh));
    EXPECT_EQ(again->ownerCount(), 1);

    m_map->addThing(again, Center, -1);
    EXPECT_EQ(m_map->getTile(Center)->getThing(0), again);
    EXPECT_EQ(again->getPosition(), Center);
}

// A type changed at run time gives the tiles made after it its new flags.
TEST_F(MapTiles, TileFlagsFollowATypeChangedAtRunTime)
{
    const ThingTypePtr& common = g_things.getThingType(Common, ThingCategoryItem);
    for (const bool pathable : { true, false, true }) {
        common->setPathable(pathable);
        m_map->cleanTile(Center);
        place(Grass, Center);
        place(Common, Center);
        EXPECT_EQ(m_map->getTile(Center)->isPathable(), pathable);
        EXPECT_TRUE(m_map->getTile(Center)->isWalkable());
    }
}

class MapAware : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        m_map->setCentralPosition(Center);
        m_map->applyAwareRange({ 8, 6, 9, 7 });
    }
};

TEST_F(MapAware, RangeAroundTheCentre)
{
    const struct
    {
        Position position;
        bool aware;
    } cases[] = {
        { { 92, 94, 7 }, true },   { { 109, 107, 7 }, true },  { { 91, 100, 7 }, false }, { { 100, 108, 7 }, false },
        { { 110, 100, 7 }, false }, { { 100, 93, 7 }, false }, { { 101, 101, 6 }, true },  { { 100, 100, 8 }, false },
        // Floors above are shifted by one per floor towards the south-east.
        { { 109, 107, 5 }, true }, { { 111, 109, 5 }, true },  { { 112, 100, 5 }, false }, { { 0, 0, 0 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_map->isInAwareRange(c.position), c.aware) << c.position;

    // Another range skips the floor test.
    EXPECT_TRUE(m_map->isInAwareRange(Position(99, 99, 8), { 8, 6, 9, 8 }));
    EXPECT_FALSE(m_map->isInAwareRange(Position(99, 99, 8)));
}

TEST_F(MapAware, AwareFloorsFollowTheCentralFloor)
{
    const struct
    {
        uint8_t centralZ;
        uint8_t highest;
        uint8_t deepest;
    } cases[] = { { 7, 0, 7 }, { 0, 0, 7 }, { 8, 6, 10 }, { 9, 7, 11 }, { 14, 12, 15 }, { 15, 13, 15 } };
    for (const auto& c : cases) {
        m_map->setCentralPosition(Position(100, 100, c.centralZ));
        EXPECT_EQ(m_map->getHighestAwareFloor(), c.highest) << int(c.centralZ);
        EXPECT_EQ(m_map->getDeepestAwareFloor(), c.deepest) << int(c.centralZ);
        const int shift = c.centralZ - c.highest;
        const Position highest(100 + shift, 100 + shift, c.highest);
        EXPECT_TRUE(m_map->isInAwareRange(highest)) << int(c.centralZ);
        if (c.highest > 0) {
            EXPECT_FALSE(m_map->isInAwareRange(Position(highest.x + 1, highest.y + 1, c.highest - 1))) << int(c.centralZ);
        }
        if (c.deepest < 15) {
            const int down = c.deepest + 1 - c.centralZ;
            EXPECT_FALSE(m_map->isInAwareRange(Position(100 - down, 100 - down, c.deepest + 1))) << int(c.centralZ);
        }
    }
}

TEST_F(MapAware, CentralMovesNotifyViewsInOrderAndReevaluateAmbientOnJumps)
{
    auto second = std::make_shared<RecordingView>("B", m_log);
    m_map->registerMapView(second);
    m_clock.poll();
    takeLog();
    m_sounds.takeCalls();

    m_map->setCentralPosition(Center);
    EXPECT_TRUE(m_log.empty());

    const struct
    {
        Position to;
        bool reevaluates;
    } moves[] = {
        { { 101, 101, 7 }, false }, // about 1.41
        { { 101, 102, 7 }, false },
        { { 103, 102, 7 }, true },  // 2
        { { 103, 102, 6 }, true },  // another floor
    };
    for (const auto& move : moves) {
        m_map->setCentralPosition(move.to);
        const std::string central = fmt::format("central {}", move.to);
        EXPECT_EQ(takeLog(), (std::vector<std::string>{ "A " + central, "B " + central })) << move.to;
        const auto calls = m_sounds.takeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "requestItemAmbientReevaluation"), move.reevaluates ? 1 : 0) << move.to;
    }

    m_map->unregisterMapView(m_view);
    m_map->unregisterMapView(m_view);
    m_map->setWorldLight(Light(40, 12));
    EXPECT_EQ(m_map->getWorldLight(), Light(40, 12));
    m_map->notifyCameraMove(Point(1, -1));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "B light", "B viewport" }));
}

TEST_F(MapAware, UnawareTilesAndCreaturesLeaveAndEmptiedBlocksGo)
{
    const ItemPtr near = place(Grass, Position(100, 100, 7));
    const ItemPtr far = place(Grass, Position(150, 100, 7));
    const TilePtr farTile = m_map->getTile(far->getPosition());
    const CreaturePtr walker = creature(9);
    m_map->addThing(walker, Position(151, 100, 7), -1);
    m_map->storeCreature(walker);
    ASSERT_EQ(m_map->getBlockCount(7), 2u);
    takeLog();
    m_sounds.takeCalls();

    m_map->setCentralPosition(Position(101, 100, 7));
    EXPECT_EQ(m_map->getTile(near->getPosition())->getThings().size(), 1u);
    EXPECT_FALSE(m_map->getTile(far->getPosition()));
    EXPECT_FALSE(m_map->getTile(Position(151, 100, 7)));
    EXPECT_TRUE(farTile->isEmpty());
    EXPECT_EQ(m_map->getBlockCount(7), 1u);
    // The creature left its tile but is still known.
    EXPECT_EQ(m_map->getCreatureById(9), walker);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "A tile 151,100,7 1 9", "A tile 150,100,7 2 0", "A tile 151,100,7 2 0",
                                                    "A central 101,100,7" }));
    const auto calls = m_sounds.takeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "requestItemAmbientReevaluation"), 1);
}

// Blocks a multiple of 512 squares apart fall on one entry of the floor's
// near table: each is found, a square of a missing block is not, and the
// blocks still there are found after the entry's first block left.
TEST_F(MapAware, BlocksSharingANearEntryAreEachFound)
{
    const std::vector<Position> squares = { { 100, 100, 7 }, { 612, 100, 7 }, { 100, 612, 7 }, { 1636, 1124, 7 } };
    std::vector<TilePtr> tiles;
    for (const Position& square : squares)
        tiles.push_back(m_map->createTile(square));
    const Position missing(1124, 100, 7);
    for (size_t i = 0; i < squares.size(); ++i) {
        EXPECT_EQ(m_map->getTile(squares[i]), tiles[i]) << squares[i];
        EXPECT_FALSE(m_map->getTile(Position(squares[i].x + 1, squares[i].y, 7))) << squares[i];
    }
    EXPECT_FALSE(m_map->getTile(missing));
    EXPECT_TRUE(m_map->createTile(Position(100, 100, 8)));
    EXPECT_FALSE(m_map->getTile(Position(612, 100, 8)));

    // Only the block around the new centre stays.
    m_map->setCentralPosition(Position(613, 101, 7));
    EXPECT_EQ(m_map->getTile(squares[1]), tiles[1]);
    for (const Position& gone : { squares[0], squares[2], squares[3] })
        EXPECT_FALSE(m_map->getTile(gone)) << gone;
    EXPECT_EQ(m_map->getBlockCount(7), 1u);

    const TilePtr back = m_map->createTile(squares[3]);
    EXPECT_EQ(m_map->getTile(squares[3]), back);
    EXPECT_EQ(m_map->getTile(squares[1]), tiles[1]);
    EXPECT_FALSE(m_map->getTile(squares[0]));
}

// Tiles leave in storage order, block by block and each block's rows in
// turn, not row by row across blocks: x 96 starts a block.
TEST_F(MapAware, LeavingTilesGoBlockByBlock)
{
    m_map->setCentralPosition(Center);
    for (const Position& square : { Position(95, 94, 7), Position(96, 94, 7), Position(95, 95, 7) })
        place(Grass, square);
    takeLog();
    m_map->setCentralPosition(Position(300, 300, 7));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "A tile 95,94,7 2 0", "A tile 95,95,7 2 0", "A tile 96,94,7 2 0",
                                                    "A central 300,300,7" }));
}

// A tile that leaves the area with no one else holding it is the next one
// made, at the square that enters; one held elsewhere keeps its square.
TEST_F(MapAware, ALeavingTileNoOneHoldsServesAnEnteringSquare)
{
    m_map->setCentralPosition(Center);
    const Position leaving(92, 100, 7);
    const Position heldLeaving(92, 101, 7);
    const Position entering(110, 100, 7);
    const Position enteringNext(110, 101, 7);
    place(Grass, leaving);
    place(Grass, heldLeaving);
    const Tile* freed = m_map->getTile(leaving).get();
    const TilePtr held = m_map->getTile(heldLeaving);

    m_map->setCentralPosition(Position(101, 100, 7));
    EXPECT_FALSE(m_map->getTile(leaving));
    EXPECT_FALSE(m_map->getTile(heldLeaving));
    place(Grass, entering);
    place(Grass, enteringNext);
    ASSERT_EQ(m_map->getTile(entering).get(), freed);
    EXPECT_EQ(m_map->getTile(entering)->getPosition(), entering);
    EXPECT_EQ(m_map->getThing(entering, 0)->getPosition(), entering);
    EXPECT_NE(m_map->getTile(enteringNext), held);
    EXPECT_EQ(held->getPosition(), heldLeaving);
    EXPECT_TRUE(held->isEmpty());
}

// Whatever the way the centre goes, exactly the aware tiles stay: those
// described earlier, those put far off since, and those left behind while
// unaware tiles were kept.
TEST_F(MapAware, AWalkKeepsExactlyTheAwareTiles)
{
    std::vector<Position> placed;
    std::set<std::tuple<int, int, int>> dropped;
    const auto key = [](const Position& p) { return std::tuple<int, int, int>(p.x, p.y, p.z); };
    const auto fill = [&](int x0, int y0, int x1, int y1, uint8_t z) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                const Position position(static_cast<uint16_t>(x), static_cast<uint16_t>(y), z);
                place(Grass, position);
                placed.push_back(position);
                dropped.erase(key(position));
            }
    };
    // A tile once dropped does not come back with the range.
    const auto expectAwareOnly = [&](const std::string& step) {
        for (const Position& position : placed) {
            const bool kept = !dropped.contains(key(position)) && m_map->isInAwareRange(position);
            ASSERT_EQ(m_map->getTile(position) != nullptr, kept) << step << " " << position;
            if (!kept)
                dropped.insert(key(position));
        }
    };
    const auto move = [&](const Position& to) {
        m_map->setCentralPosition(to);
        expectAwareOnly(fmt::format("to {}", to));
    };

    for (const uint8_t z : { 6, 7, 8 })
        fill(85, 88, 118, 112, z);
    move(Position(101, 100, 7));
    move(Position(102, 101, 7));
    move(Position(102, 99, 7));
    move(Position(101, 100, 8));
    move(Position(102, 100, 7));

    // Put down far off, outside every area swept so far.
    fill(300, 300, 302, 302, 7);
    move(Position(103, 100, 7));

    // More far tiles than are listed one by one.
    fill(1000, 1000, 1079, 1069, 7);
    move(Position(104, 100, 7));

    // Kept while the feature is on, swept once it is off.
    g_gameHook.setFeature(Kvc::GameKeepUnawareTiles, true);
    m_map->setCentralPosition(Position(110, 100, 7));
    fill(115, 95, 125, 105, 7);
    m_map->setCentralPosition(Position(120, 100, 7));
    EXPECT_TRUE(m_map->getTile(Position(100, 100, 7)));
    EXPECT_TRUE(m_map->getTile(Position(115, 95, 7)));
    g_gameHook.setFeature(Kvc::GameKeepUnawareTiles, false);
    move(Position(121, 100, 7));
    move(Position(100, 100, 7));
    EXPECT_EQ(m_map->getBlockCount(8), 0u);
}

// Beside the map's edges the floors above and below are cut off on their
// own side: each step there keeps exactly what the range holds.
TEST_F(MapAware, AWalkAlongTheMapEdgesKeepsExactlyTheAwareTiles)
{
    const struct
    {
        int x0, y0, x1, y1;
        std::vector<Position> steps;
    } walks[] = {
        { 0, 0, 20, 20, { Position(3, 2, 7), Position(2, 2, 7), Position(1, 1, 7), Position(1, 1, 8), Position(0, 0, 6), Position(2, 3, 7) } },
        { 65514, 65514, 65534, 65534,
          { Position(65531, 65532, 7), Position(65532, 65532, 7), Position(65533, 65533, 7), Position(65534, 65534, 8),
            Position(65534, 65534, 6), Position(65530, 65531, 7) } },
        { 0, 65514, 20, 65534, { Position(2, 65532, 7), Position(1, 65533, 8), Position(0, 65534, 6), Position(3, 65530, 7) } },
    };
    for (const auto& walk : walks) {
        m_map->setCentralPosition(walk.steps.front());
        std::vector<Position> placed;
        for (const uint8_t z : { 6, 7, 8 })
            for (int x = walk.x0; x <= walk.x1; ++x)
                for (int y = walk.y0; y <= walk.y1; ++y) {
                    placed.emplace_back(x, y, z);
                    place(Grass, placed.back());
                }
        std::set<std::tuple<int, int, int>> dropped;
        for (const Position& to : std::span(walk.steps).subspan(1)) {
            m_map->setCentralPosition(to);
            for (const Position& position : placed) {
                const auto key = std::tuple<int, int, int>(position.x, position.y, position.z);
                const bool kept = !dropped.contains(key) && m_map->isInAwareRange(position);
                ASSERT_EQ(m_map->getTile(position) != nullptr, kept) << "to " << to << " " << position;
                if (!kept)
                    dropped.insert(key);
            }
        }
        for (const Position& position : placed)
            m_map->cleanTile(position);
    }
}

TEST_F(MapAware, FeaturesKeepOrWidenTheTilesKept)
{
    const struct
    {
        int feature;
        Position farTile;
        bool kept;
    } cases[] = {
        { -1, { 120, 100, 7 }, false },
        { Kvc::GameKeepUnawareTiles, { 3000, 100, 7 }, true },
        { Kvc::GameMapCache, { 137, 100, 7 }, true },
        { Kvc::GameMapCache, { 138, 100, 7 }, false },
        // The widened range has no floor test.
        { Kvc::GameMapCache, { 100, 100, 12 }, true },
    };
    for (const auto& c : cases) {
        for (const int feature : { Kvc::GameKeepUnawareTiles, Kvc::GameMapCache })
            g_gameHook.setFeature(feature, feature == c.feature);
        m_map->setCentralPosition(Center);
        place(Grass, c.farTile);
        m_map->setCentralPosition(Position(101, 100, 7));
        EXPECT_EQ(m_map->getTile(c.farTile) != nullptr, c.kept) << c.feature << " " << c.farTile;
        m_map->cleanTile(c.farTile);
        m_map->setCentralPosition(Center);
    }
}

TEST_F(MapAware, ForcedPlayerMoveAfterThePoll)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(100, 100, 7));
    g_game.setLocalPlayer(player);

    // On its own tile the player is left alone.
    m_map->addThing(player, Position(100, 100, 7), -1);
    m_map->setCentralPosition(Position(101, 100, 7));
    m_clock.poll();
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));

    // Off its tile it follows the centre, once the message has been handled.
    m_map->removeThing(player);
    m_map->setCentralPosition(Position(102, 100, 7));
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));
    m_clock.poll();
    EXPECT_EQ(player->getPosition(), Position(102, 100, 7));

    // A pre-walk that ends on the centre needs nothing.
    player->queuePreWalk(Position(103, 100, 7));
    m_map->setCentralPosition(Position(103, 100, 7));
    m_clock.poll();
    // The server position stays; the player is shown on the pre-walked square.
    EXPECT_EQ(player->Thing::getPosition(), Position(102, 100, 7));
}

TEST_F(MapAware, PostedChecksOutliveNoMap)
{
    g_game.setLocalPlayer(std::make_shared<LocalPlayer>());
    m_map->setCentralPosition(Position(101, 100, 7));
    m_map.reset();
    m_clock.poll();
    m_map = std::make_unique<Map>();
}

class MapSight : public MapTest
{
};

TEST_F(MapSight, LineOfSight)
{
    for (int x = 95; x <= 105; ++x)
        for (int y = 95; y <= 105; ++y)
            place(Grass, Position(x, y, 7));
    EXPECT_TRUE(m_map->isSightClear(Center, Center));
    EXPECT_TRUE(m_map->isSightClear(Position(96, 100, 7), Position(104, 100, 7)));
    EXPECT_TRUE(m_map->isSightClear(Position(96, 97, 7), Position(104, 102, 7)));
    // No tiles at all is clear too.
    EXPECT_TRUE(m_map->isSightClear(Position(300, 300, 7), Position(310, 305, 7)));

    place(Wall, Center);
    const struct
    {
        Position from;
        Position to;
        bool clear;
    } cases[] = {
        { { 96, 100, 7 }, { 104, 100, 7 }, false },
        { { 104, 100, 7 }, { 96, 100, 7 }, false },
        { { 100, 96, 7 }, { 100, 104, 7 }, false },
        { { 97, 97, 7 }, { 103, 103, 7 }, false },
        { { 96, 101, 7 }, { 104, 101, 7 }, true },
        { { 96, 96, 7 }, { 104, 97, 7 }, true },
        // The wall's own tile is the last step: it blocks too.
        { { 96, 100, 7 }, { 100, 100, 7 }, false },
        { { 100, 100, 7 }, { 104, 100, 7 }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_map->isSightClear(c.from, c.to), c.clear) << c.from << " -> " << c.to;
}

// Ends far off the map walk only the map's own squares, with the same answer.
TEST_F(MapSight, FarEndsWalkOnlyTheMapsSquares)
{
    constexpr int32_t Far = std::numeric_limits<int32_t>::max();
    constexpr int32_t FarBack = std::numeric_limits<int32_t>::min();
    const struct
    {
        Position from;
        Position to;
        bool clear;
    } cases[] = {
        { { 100, 100, 7 }, { Far, 100, 7 }, false },
        { { 100, 100, 7 }, { 100, Far, 7 }, true },
        { { FarBack, 100, 7 }, { 105, 100, 7 }, false },
        { { Far, 100, 7 }, { 105, 100, 7 }, true },
        { { -1000000000, -1000000000, 7 }, { 100, 100, 7 }, false },
        { { 100, 100, 7 }, { 1000000000, 1000000000, 7 }, true },
        { { FarBack, FarBack, 7 }, { Far, Far, 7 }, false },
        { { FarBack, 5, 7 }, { FarBack + 10, Far, 7 }, true },
        // Off the map from start to end.
        { { -500, -500, 7 }, { -10, FarBack, 7 }, true },
        // The floors below the start still count.
        { { Far, 100, 6 }, { 102, 102, 7 }, false },
    };
    place(Wall, Position(102, 100, 7));
    place(Wall, Position(50, 50, 7));
    place(Grass, Position(102, 102, 6));
    for (const auto& c : cases)
        EXPECT_EQ(m_map->isSightClear(c.from, c.to), c.clear) << c.from << " -> " << c.to;
}

TEST_F(MapSight, SightAcrossFloorsNeedsEmptyTilesAbove)
{
    const Position above(100, 100, 7);
    const Position below(100, 100, 8);
    EXPECT_TRUE(m_map->isSightClear(above, below));
    m_map->createTile(above);
    EXPECT_TRUE(m_map->isSightClear(below, above));
    place(Grass, above);
    EXPECT_FALSE(m_map->isSightClear(above, below));
    EXPECT_FALSE(m_map->isSightClear(below, above));
    EXPECT_FALSE(m_map->isSightClear(Position(98, 100, 7), below));
    EXPECT_TRUE(m_map->isSightClear(Position(98, 100, 7), Position(101, 100, 8)));
}

TEST_F(MapSight, CoverFromAbove)
{
    bool notFinal = false;
    EXPECT_FALSE(m_map->isCovered(Center, notFinal, 0));
    EXPECT_FALSE(m_map->isCompletelyCovered(Center, notFinal, 0));

    // A full ground two floors up covers, unless it lies above the first floor asked for.
    place(Marble, Position(102, 102, 5));
    EXPECT_TRUE(m_map->isCovered(Center, notFinal, 0));
    EXPECT_TRUE(m_map->isCompletelyCovered(Center, notFinal, 0));
    EXPECT_FALSE(m_map->isCovered(Center, notFinal, 6));
    EXPECT_FALSE(notFinal);

    // A large ground south-east of the floor above covers.
    const Position next(200, 200, 7);
    place(Plaza, Position(202, 202, 6));
    EXPECT_TRUE(m_map->isCovered(next, notFinal, 0));
    EXPECT_FALSE(m_map->isCompletelyCovered(next, notFinal, 0));
    place(Plaza, Position(201, 201, 6));
    EXPECT_TRUE(m_map->isCompletelyCovered(next, notFinal, 0));

    // With walkers below, the three neighbours above must be opaque as well.
    const Position walked(300, 300, 7);
    m_map->createTile(walked)->addWalkingCreature(creature(3));
    place(Marble, Position(301, 301, 6));
    EXPECT_FALSE(m_map->isCompletelyCovered(walked, notFinal, 0));
    for (const Position& around : { Position(301, 300, 6), Position(300, 301, 6), Position(300, 300, 6) })
        place(Marble, around);
    EXPECT_TRUE(m_map->isCompletelyCovered(walked, notFinal, 0));
    EXPECT_FALSE(notFinal);
}

TEST_F(MapSight, CoverWithAStillLoadingTypeIsNotFinal)
{
    place(Common, Position(101, 101, 6));
    place(Marble, Position(102, 102, 5));
    const ThingTypePtr& type = g_things.getThingType(Common, ThingCategoryItem);
    g_app.setLoadingAsyncTexture(true);
    qentest::BlockedPool pool;
    type->getTexture(0);
    ASSERT_TRUE(type->isLoading());

    for (const bool complete : { false, true }) {
        bool notFinal = false;
        const bool covered = complete ? m_map->isCompletelyCovered(Center, notFinal, 0) : m_map->isCovered(Center, notFinal, 0);
        EXPECT_FALSE(covered) << complete;
        EXPECT_TRUE(notFinal) << complete;
    }
    pool.release();
    bool notFinal = false;
    EXPECT_TRUE(m_map->isCovered(Center, notFinal, 0));
    EXPECT_FALSE(notFinal);
}

TEST_F(MapSight, LookAndMinimapColour)
{
    EXPECT_FALSE(m_map->isLookPossible(Center));
    m_map->createTile(Center);
    EXPECT_TRUE(m_map->isLookPossible(Center));
    place(Wall, Center);
    EXPECT_FALSE(m_map->isLookPossible(Center));

    const Position grass(10, 10, 7);
    place(Grass, grass);
    EXPECT_EQ(m_map->getMinimapColor(grass), 10);
    // Without a tile the minimap answers; a tile answers for itself.
    const Position seenOnly(11, 10, 7);
    const MinimapTileSource seen{ 40, true, true, 100 };
    g_minimap.updateTile(seenOnly, &seen);
    EXPECT_EQ(m_map->getMinimapColor(seenOnly), 40);
    place(Common, seenOnly);
    EXPECT_EQ(m_map->getMinimapColor(seenOnly), 255);
    EXPECT_EQ(m_map->getMinimapColor(Position(500, 500, 7)), 255);

    m_map->setWidth(300);
    m_map->setHeight(200);
    EXPECT_EQ(m_map->getSize(), Size(300, 200));
}

} // namespace

#include "game/map/maptest.h"

#include "game/kit/gamescript.h"

#include "app/core/threadpool.h"
#include "game/map/core/pathheap.h"
#include "game/map/core/pathsquares.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>
#include <random>
#include <unordered_map>
#include <string>
#include <tuple>

using namespace maptest;

namespace {

using D = Kvc::Direction;

// Open ground of speed 100 over the whole aware area around (100, 100, 7).
class MapPath : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        m_map->setCentralPosition(Center);
        for (int y = 94; y <= 107; ++y)
            for (int x = 92; x <= 109; ++x)
                place(Marble, Position(x, y, 7));
    }
    void seeMinimap(int left, int top, int right, int bottom, bool walkable = true)
    {
        const MinimapTileSource seen{ 24, walkable, true, 100 };
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                g_minimap.updateTile(Position(x, y, 7), &seen);
    }
    PathFindResultPtr searchAsync(const Position& from, const Position& to)
    {
        PathFindResultPtr result;
        m_map->findPathAsync(from, to, [&result](const PathFindResultPtr& found) { result = found; });
        g_threadPool->wait();
        EXPECT_FALSE(result);
        m_clock.poll();
        return result;
    }
};

TEST_F(MapPath, RoutesOverTilesAndMinimap)
{
    place(Wall, Position(100, 97, 7));
    const CreaturePtr blocker = creature(5);
    m_map->addThing(blocker, Position(100, 103, 7), -1);
    seeMinimap(110, 100, 120, 100);
    seeMinimap(121, 100, 121, 100, false);

    const std::vector<D> east20(20, Kvc::East);
    const struct
    {
        Position to;
        int complexity;
        int flags;
        Kvc::PathFindResult status;
        std::vector<D> path;
    } cases[] = {
        { Center, 1000, 0, Kvc::PathFindResultPosition, {} },
        { { 100, 100, 8 }, 1000, 0, Kvc::PathFindResultImpossible, {} },
        { { 105, 100, 8 }, 1000, 0, Kvc::PathFindResultImpossible, {} },
        { { 102, 100, 7 }, 1000, 0, Kvc::PathFindResultOk, { Kvc::East, Kvc::East } },
        // Two straight steps (cost 2) beat one diagonal (3); the heap's tie rule picks South first.
        { { 101, 101, 7 }, 1000, 0, Kvc::PathFindResultOk, { Kvc::South, Kvc::East } },
        { { 102, 100, 7 }, 0, 0, Kvc::PathFindResultTooFar, {} },
        { { 101, 101, 7 }, 0, 0, Kvc::PathFindResultTooFar, {} },
        { { 101, 101, 7 }, -1, 0, Kvc::PathFindResultTooFar, {} },
        { { 100, 97, 7 }, 1000, Kvc::PathFindAllowNonWalkable, Kvc::PathFindResultNoWay, {} },
        { { 100, 103, 7 }, 1000, 0, Kvc::PathFindResultNoWay, {} },
        { { 100, 103, 7 }, 1000, Kvc::PathFindIgnoreCreatures, Kvc::PathFindResultOk, { Kvc::South, Kvc::South, Kvc::South } },
        // Past the aware range the minimap's seen row carries the route.
        { { 120, 100, 7 }, 100000, 0, Kvc::PathFindResultOk, east20 },
        { { 121, 100, 7 }, 100000, 0, Kvc::PathFindResultNoWay, {} },
        // Unknown minimap ground is refused unless null tiles are allowed.
        { { 110, 101, 7 }, 100000, 0, Kvc::PathFindResultNoWay, {} },
        { { 65535, 65535, 7 }, 1000, 0, Kvc::PathFindResultNoWay, {} },
    };
    for (const auto& c : cases) {
        const auto [path, status] = m_map->findPath(Center, c.to, c.complexity, c.flags);
        EXPECT_EQ(status, c.status) << c.to << " flags " << c.flags;
        EXPECT_EQ(path, c.path) << c.to << " flags " << c.flags;
    }
    // Around the creature: four straight steps (4) beat two diagonals (6).
    const auto [around, status] = m_map->findPath(Position(100, 102, 7), Position(100, 104, 7), 1000, 0);
    EXPECT_EQ(status, Kvc::PathFindResultOk);
    ASSERT_EQ(around.size(), 4u);
    EXPECT_NE(around.front(), Kvc::South);
    EXPECT_EQ(std::get<1>(m_map->findPath(Position(100, 102, 7), Position(100, 104, 7), 1000, Kvc::PathFindAllowCreatures)),
              Kvc::PathFindResultOk);
    // Floor 16 has nothing to walk on.
    EXPECT_EQ(std::get<1>(m_map->findPath(Position(100, 100, 16), Position(101, 100, 16), 1000, 0)), Kvc::PathFindResultNoWay);
}

// Routes far longer than a search's first window, west and north of their
// start, and searches run one after another on the same storage: each one
// starts from nothing the one before it left, the route a caller keeps too.
TEST_F(MapPath, LongRoutesAndSearchesInARow)
{
    seeMinimap(2000, 2000, 2600, 2000);
    seeMinimap(2000, 1500, 2000, 2000);
    const Position east(2600, 2000, 7);
    const Position north(2000, 1500, 7);
    std::vector<D> westThenNorth(600, Kvc::West);
    westThenNorth.insert(westThenNorth.end(), 500, Kvc::North);
    std::vector<D> southThenEast(500, Kvc::South);
    southThenEast.insert(southThenEast.end(), 600, Kvc::East);

    const struct
    {
        Position from;
        Position to;
        int complexity;
        Kvc::PathFindResult status;
        std::vector<D> path;
    } searches[] = {
        { east, north, 100000, Kvc::PathFindResultOk, westThenNorth },
        { east, north, 100000, Kvc::PathFindResultOk, westThenNorth },
        { north, east, 100000, Kvc::PathFindResultOk, southThenEast },
        { east, north, 1000, Kvc::PathFindResultTooFar, {} },
        { Center, Position(102, 100, 7), 1000, Kvc::PathFindResultOk, { Kvc::East, Kvc::East } },
        { east, Position(2300, 2000, 7), 100000, Kvc::PathFindResultOk, std::vector<D>(300, Kvc::West) },
        // Off the strip: the search runs out of ground.
        { east, Position(2300, 2001, 7), 100000, Kvc::PathFindResultNoWay, {} },
    };
    std::vector<D> kept;
    for (const auto& search : searches) {
        const auto [path, status] = m_map->findPath(search.from, search.to, search.complexity, 0);
        EXPECT_EQ(status, search.status) << search.from << " -> " << search.to;
        EXPECT_EQ(path, search.path) << search.from << " -> " << search.to;
        EXPECT_EQ(m_map->findPath(search.from, search.to, search.complexity, 0, kept), search.status);
        EXPECT_EQ(kept, search.path) << "kept: " << search.from << " -> " << search.to;
    }
}

// The search as the rules give it, plainly: nodes in a hash map by
// position, every square classified when a node reaches it.
using Search = std::pair<std::vector<D>, Kvc::PathFindResult>;

Search plainSearch(const Map& map, const Position& start, const Position& goal, int maxComplexity, int flags)
{
    if (start.x == goal.x && start.y == goal.y)
        return { std::vector<D>{}, start.z == goal.z ? Kvc::PathFindResultPosition : Kvc::PathFindResultImpossible };
    if (start.z != goal.z)
        return { std::vector<D>{}, Kvc::PathFindResultImpossible };
    const bool ignoreCreatures = (flags & Kvc::PathFindIgnoreCreatures) != 0;
    if (map.isInAwareRange(goal)) {
        const TilePtr tile = map.getTile(goal);
        if (!tile || !tile->isWalkable(ignoreCreatures))
            return { std::vector<D>{}, Kvc::PathFindResultNoWay };
    } else if (g_minimap.getTile(goal).hasFlag(MinimapNotWalkable)) {
        return { std::vector<D>{}, Kvc::PathFindResultNoWay };
    }
    struct Node
    {
        float cost;
        Position pos;
        int prev;
        D dir;
    };
    static constexpr std::tuple<int, int, D> Steps[] = {
        { -1, -1, Kvc::NorthWest }, { -1, 0, Kvc::West }, { -1, 1, Kvc::SouthWest }, { 0, -1, Kvc::North },
        { 0, 1, Kvc::South },       { 1, -1, Kvc::NorthEast }, { 1, 0, Kvc::East },  { 1, 1, Kvc::SouthEast },
    };
    std::vector<Node> nodes{ { 0, start, -1, Kvc::InvalidDirection } };
    std::unordered_map<Position, uint32_t, Position::Hasher> byPosition{ { start, 0 } };
    PathHeap open;
    uint32_t current = 0;
    for (;;) {
        if (nodes.size() > static_cast<size_t>(std::max(maxComplexity, -1)) || maxComplexity < 0)
            return { std::vector<D>{}, Kvc::PathFindResultTooFar };
        if (nodes[current].pos == goal)
            break;
        const Node here = nodes[current];
        for (const auto& [dx, dy, dir] : Steps) {
            const Position next(here.pos.x + dx, here.pos.y + dy, here.pos.z);
            if (next.x < 0 || next.y < 0)
                continue;
            bool known = true, notPathable = false, notWalkable = false, blocked = false;
            float ground = 100;
            if (map.isInAwareRange(next)) {
                if (const TilePtr tile = map.getTile(next)) {
                    ground = static_cast<float>(tile->getGroundSpeed());
                    notPathable = !tile->isPathable();
                    notWalkable = !tile->isWalkable(ignoreCreatures);
                    blocked = tile->hasCreatures() && !ignoreCreatures;
                } else {
                    notPathable = notWalkable = true;
                }
            } else {
                const MinimapTile& square = g_minimap.getTile(next);
                known = (square.flags & (MinimapSeen | MinimapNotPathable | MinimapNotWalkable)) != 0;
                ground = square.speed * 10.0f;
                notPathable = square.hasFlag(MinimapNotPathable);
                notWalkable = square.hasFlag(MinimapNotWalkable);
            }
            if (next == goal) {
                if ((known && notWalkable && !(flags & Kvc::PathFindAllowNonWalkable)) || (!known && !(flags & Kvc::PathFindAllowNullTiles)))
                    continue;
            } else if ((!known && !(flags & Kvc::PathFindAllowNullTiles)) ||
                       (known && ((blocked && !(flags & Kvc::PathFindAllowCreatures)) || (notPathable && !(flags & Kvc::PathFindAllowNonPathable)) ||
                                  (notWalkable && !(flags & Kvc::PathFindAllowNonWalkable))))) {
                continue;
            }
            const float newCost = here.cost + ground * (dx != 0 && dy != 0 ? 3.0f : 1.0f) / 100.0f;
            const auto found = byPosition.find(next);
            if (found != byPosition.end() && nodes[found->second].cost <= newCost)
                continue;
            uint32_t index = 0;
            if (found == byPosition.end()) {
                index = static_cast<uint32_t>(nodes.size());
                byPosition.emplace(next, index);
                nodes.push_back({});
            } else {
                index = found->second;
            }
            nodes[index] = { newCost, next, static_cast<int>(current), dir };
            const double ox = static_cast<double>(next.x) - goal.x;
            const double oy = static_cast<double>(next.y) - goal.y;
            open.push(index, newCost + static_cast<float>(std::sqrt(ox * ox + oy * oy)));
        }
        if (open.empty())
            return { std::vector<D>{}, Kvc::PathFindResultNoWay };
        current = open.pop();
    }
    std::vector<D> path;
    for (int at = static_cast<int>(current); nodes[static_cast<size_t>(at)].prev != -1; at = nodes[static_cast<size_t>(at)].prev)
        path.push_back(nodes[static_cast<size_t>(at)].dir);
    std::reverse(path.begin(), path.end());
    return { path, Kvc::PathFindResultOk };
}

// Random squares of every kind, tiles over the aware area and the minimap
// around it, and searches with every flag and a range of limits: the
// search gives what the plain search gives, route for route.
TEST_F(MapPath, SearchesMatchThePlainSearchOfTheRules)
{
    std::mt19937 random(5);
    uint32_t creatureId = 100;
    for (int scene = 0; scene < 12; ++scene) {
        for (int y = 94; y <= 107; ++y) {
            for (int x = 92; x <= 109; ++x) {
                const Position at(x, y, 7);
                m_map->cleanTile(at);
                const uint32_t kind = random() % 20;
                if (kind < 2)
                    continue;
                place(kind < 12 ? Marble : Grass, at);
                if (kind >= 16 && kind < 18)
                    place(Wall, at);
                if (kind >= 18)
                    m_map->addThing(creature(creatureId++), at, -1);
            }
        }
        for (int y = 86; y <= 115; ++y) {
            for (int x = 84; x <= 118; ++x) {
                if (m_map->isInAwareRange(Position(x, y, 7)))
                    continue;
                const uint32_t kind = random() % 10;
                const MinimapTileSource square{ 24, kind >= 2, kind != 3, static_cast<int>(50 + random() % 200) };
                g_minimap.updateTile(Position(x, y, 7), kind == 0 ? nullptr : &square);
            }
        }
        m_clock.poll();
        for (int query = 0; query < 40; ++query) {
            const Position from(static_cast<int>(92 + random() % 18), static_cast<int>(94 + random() % 14), 7);
            const Position to(static_cast<int>(86 + random() % 32), static_cast<int>(88 + random() % 26), 7);
            const int flags = static_cast<int>(random() % 32);
            constexpr int Limits[] = { 0, 3, 40, 100000 };
            const int limit = Limits[random() % 4];
            const auto expected = plainSearch(*m_map, from, to, limit, flags);
            std::vector<D> path;
            const Kvc::PathFindResult status = m_map->findPath(from, to, limit, flags, path);
            EXPECT_EQ(status, expected.second) << from << " -> " << to << " flags " << flags << " limit " << limit;
            EXPECT_EQ(path, expected.first) << from << " -> " << to << " flags " << flags << " limit " << limit;
        }
    }
}

// What findPath keeps of a loaded square beside its block, after each kind
// of change to the square: it is forgotten or still what the tile gives,
// searches across it give what the plain search gives, and the next search
// keeps it again unless creatures stand there.
TEST_F(MapPath, KeptSquaresFollowEveryChangeOfTheirTile)
{
    const Position square(100, 97, 7);
    const auto tileAt = [this](const Position& at) { return m_map->getTile(at); };
    const auto fresh = [&](const Position& at) { return PathSquares::of(tileAt(at).get()); };
    // Nothing is kept of an empty slot.
    const auto keepable = [&](const Position& at) { return tileAt(at) ? fresh(at) : uint16_t{ 0 }; };
    // The decoded word against the tile's own queries: the two agree on
    // every square the word may be kept for.
    const auto expectWordOfTile = [&](const Position& at, const std::string& name) {
        const TilePtr tile = tileAt(at);
        const uint16_t word = fresh(at);
        if (!tile) {
            EXPECT_EQ(word, PathSquares::NoTile) << name;
            return;
        }
        if (tile->hasCreatures()) {
            EXPECT_EQ(word, 0) << name;
            return;
        }
        ASSERT_NE(word, 0) << name;
        EXPECT_EQ((word & PathSquares::NotWalkable) == 0, tile->isWalkable(false)) << name;
        EXPECT_EQ((word & PathSquares::NotPathable) == 0, tile->isPathable()) << name;
        EXPECT_EQ(word & PathSquares::SpeedMask, tile->getGroundSpeed()) << name;
    };
    const Position froms[] = { { 96, 97, 7 }, { 100, 95, 7 }, { 98, 99, 7 } };
    const Position tos[] = { { 104, 97, 7 }, square, { 100, 99, 7 }, { 102, 96, 7 } };
    const auto searchAcross = [&](const std::string& name) {
        for (const Position& from : froms)
            for (const Position& to : tos)
                for (const int flags : std::initializer_list<int>{ 0, Kvc::PathFindAllowNonWalkable | Kvc::PathFindAllowNonPathable,
                                                                   Kvc::PathFindIgnoreCreatures, Kvc::PathFindAllowCreatures }) {
                    const auto expected = plainSearch(*m_map, from, to, 100000, flags);
                    std::vector<D> path;
                    EXPECT_EQ(m_map->findPath(from, to, 100000, flags, path), expected.second) << name << ": " << from << " -> " << to;
                    EXPECT_EQ(path, expected.first) << name << ": " << from << " -> " << to << " flags " << flags;
                }
    };

    TilePtr held;
    uint32_t creatureId = 50;
    const struct
    {
        std::string name;
        std::function<void()> before;
        std::function<void()> change;
    } cases[] = {
        { "a wall is put down", [] {}, [&] { place(Wall, square); } },
        { "the wall is taken away", [&] { place(Wall, square); },
          [&] { m_map->removeThing(tileAt(square)->getThing(1)); } },
        { "a common item is put down", [] {}, [&] { place(Common, square); } },
        { "the ground is replaced by a slower one",  [] {},
          [&] {
              m_map->removeThing(tileAt(square)->getGround());
              m_map->addThing(Item::create(Grass), square, 0);
          } },
        { "the ground turns into another in place", [] {},
          [&] { tileAt(square)->getGround()->setId(Grass); } },
        { "a wall turns into a common item in place", [&] { place(Wall, square); },
          [&] { tileAt(square)->getThing(1)->setId(Common); } },
        { "the ground's type stops being pathable", [] {},
          [&] { g_things.getThingType(Marble, ThingCategoryItem)->setPathable(false); } },
        { "the thing types are loaded again, the ground slower",  [] {},
          [&] {
              FixtureTypes slower = mapTypes();
              slower.items[Marble - Grass].attributes[0].second = u16(300);
              loadTypes(slower);
          } },
        { "a creature steps on", [] {}, [&] { m_map->addThing(creature(creatureId++), square, -1); } },
        { "the creature steps off", [&] { m_map->addThing(creature(creatureId++), square, -1); },
          [&] { m_map->removeThing(tileAt(square)->getTopCreature(false)); } },
        { "a creature walks across", [] {}, [&] { tileAt(square)->addWalkingCreature(creature(creatureId++)); } },
        { "the map cleans the square", [] {}, [&] { m_map->cleanTile(square); } },
        { "a script cleans the tile", [] {}, [&] { tileAt(square)->clean(); } },
        { "a tile is made on an empty square", [&] { m_map->cleanTile(square); }, [&] { place(Grass, square); } },
        { "a new tile takes the slot", [] {}, [&] { m_map->createTile(square); } },
        { "the old tile, still held, changes after a new one took the slot", [&] { held = tileAt(square); },
          [&] {
              m_map->createTile(square);
              place(Grass, square);
              held->addThing(Item::create(Wall), -1);
              held->clean();
          } },
        { "the square is described again as records",  [] {},
          [&] {
              std::vector<ItemRecord> records{ { Grass, 1 }, { Wall, 1 } };
              m_map->replaceWithRecords(square, records);
          } },
        { "records become items", [&] {
              std::vector<ItemRecord> records{ { Grass, 1 } };
              m_map->replaceWithRecords(square, records);
          },
          [&] { ASSERT_FALSE(tileAt(square)->getThings().empty()); } },
        { "the square leaves the aware area and comes back on new ground", [] {},
          [&] {
              m_map->setCentralPosition(Position(300, 300, 7));
              m_map->setCentralPosition(Center);
              for (int y = 94; y <= 107; ++y)
                  for (int x = 92; x <= 109; ++x)
                      if (!tileAt(Position(x, y, 7)))
                          place(x == square.x ? Grass : Marble, Position(x, y, 7));
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_map->cleanTile(square);
        place(Marble, square);
        c.before();
        searchAcross(c.name + ", before");
        EXPECT_EQ(m_map->getKeptPathSquare(square), keepable(square)) << c.name << ": kept by the search before";
        c.change();
        const uint16_t kept = m_map->getKeptPathSquare(square);
        EXPECT_TRUE(kept == 0 || kept == fresh(square)) << c.name << ": kept " << kept << ", the tile gives " << fresh(square);
        expectWordOfTile(square, c.name);
        searchAcross(c.name + ", after");
        EXPECT_EQ(m_map->getKeptPathSquare(square), keepable(square)) << c.name << ": kept again by the next search";
        // Back to the fixture's ground and types for the next case.
        loadTypes(mapTypes());
        held.reset();
        if (const TilePtr tile = tileAt(square))
            while (!tile->getWalkingCreatures().empty())
                tile->removeWalkingCreature(CreaturePtr(tile->getWalkingCreatures().front()));
    }
}

TEST_F(MapPath, AsyncSearchAnswersAfterThePoll)
{
    const PathFindResultPtr near = searchAsync(Center, Position(103, 100, 7));
    ASSERT_TRUE(near);
    EXPECT_EQ(near->status, Kvc::PathFindResultOk);
    EXPECT_EQ(near->path, (std::vector<D>(3, Kvc::East)));
    EXPECT_EQ(near->destination, Position(103, 100, 7));
    EXPECT_GT(near->complexity, 0);

    const struct
    {
        Position from;
        Position to;
        Kvc::PathFindResult status;
    } edges[] = {
        { Center, Center, Kvc::PathFindResultPosition },
        { Center, { 100, 100, 8 }, Kvc::PathFindResultNoWay },
        { Center, { 104, 100, 6 }, Kvc::PathFindResultNoWay },
        // Unseen ground from the first step: found, but nothing to walk yet.
        { { 300, 300, 7 }, { 305, 300, 7 }, Kvc::PathFindResultOk },
        { { 100, 100, 16 }, { 101, 100, 16 }, Kvc::PathFindResultOk },
    };
    for (const auto& edge : edges) {
        const PathFindResultPtr result = searchAsync(edge.from, edge.to);
        ASSERT_TRUE(result) << edge.to;
        EXPECT_EQ(result->status, edge.status) << edge.from << " -> " << edge.to;
        EXPECT_TRUE(result->path.empty()) << edge.to;
    }

    // Into the unseen, the path stops at the last seen position.
    const PathFindResultPtr beyond = searchAsync(Center, Position(115, 100, 7));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->status, Kvc::PathFindResultOk);
    EXPECT_EQ(beyond->path, (std::vector<D>(9, Kvc::East)));
}

TEST_F(MapPath, AsyncSearchGivesUpAtItsNodeLimit)
{
    // A seen field far larger than the limit, its destination walled in.
    seeMinimap(1000, 1000, 1260, 1260);
    const Position goal(1200, 1200, 7);
    for (const auto& [dx, dy] : { std::pair{ -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 }, { 1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 } })
        seeMinimap(goal.x + dx, goal.y + dy, goal.x + dx, goal.y + dy, false);
    const PathFindResultPtr result = searchAsync(Position(1001, 1001, 7), goal);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Kvc::PathFindResultNoWay);
    EXPECT_EQ(result->complexity, 50000);
}

TEST_F(MapPath, EveryPathFloodsWithinItsLimits)
{
    using Entry = std::tuple<int, int, int, std::string>;
    const auto only = m_map->findEveryPath(Center, 0, {});
    EXPECT_EQ(only, (Map::EveryPath{ { "100,100,7", Entry{ 0, 0, -1, "" } } }));

    const auto ring = m_map->findEveryPath(Center, 1, {});
    EXPECT_EQ(ring.size(), 9u);
    EXPECT_EQ(ring.at("101,100,7"), (Entry{ 100, 1, Kvc::East, "100,100,7" }));
    EXPECT_EQ(ring.at("99,99,7"), (Entry{ 300, 1, Kvc::NorthWest, "100,100,7" }));

    // The destination ends the flood, unless a margin keeps it going four steps more.
    const auto stopped = m_map->findEveryPath(Center, 20, { { "destination", "103,100,7" } });
    EXPECT_TRUE(stopped.contains("103,100,7"));
    EXPECT_FALSE(stopped.contains("95,100,7"));
    const auto margin = m_map->findEveryPath(Center, 20, { { "destination", "103,100,7" }, { "marginMin", "" } });
    EXPECT_TRUE(margin.contains("95,100,7"));
    EXPECT_FALSE(margin.contains("92,100,7"));
    // A destination of two parts is no destination.
    EXPECT_TRUE(m_map->findEveryPath(Center, 20, { { "destination", "103,100" } }).contains("92,100,7"));
    EXPECT_ANY_THROW(m_map->findEveryPath(Center, 20, { { "destination", "1,x,3" } }));

    const auto limited = m_map->findEveryPath(Center, 20, { { "maxDistanceFrom", "100,100,7,2" } });
    EXPECT_TRUE(limited.contains("102,100,7"));
    EXPECT_FALSE(limited.contains("103,100,7"));

    m_map->addThing(creature(3), Position(101, 100, 7), -1);
    EXPECT_FALSE(m_map->findEveryPath(Center, 1, {}).contains("101,100,7"));
    EXPECT_EQ(m_map->findEveryPath(Center, 1, { { "ignoreLastCreature", "1" } }).at("101,100,7"),
              (Entry{ 100, 1, Kvc::East, "100,100,7" }));
    EXPECT_FALSE(m_map->findEveryPath(Center, 1, { { "ignoreLastCreature", "0" } }).contains("101,100,7"));
    EXPECT_EQ(m_map->findEveryPath(Center, 1, { { "ignoreCreatures", "yes" } }).at("101,100,7"),
              (Entry{ 100, 1, Kvc::East, "100,100,7" }));
}

TEST_F(MapPath, ScriptShapes)
{
    qentest::GameScript script;
    g_map.init();
    g_map.setCentralPosition(Center);
    for (int x = 100; x <= 102; ++x)
        g_map.addThing(Item::create(Marble), Position(x, 100, 7), -1);
    EXPECT_EQ(script.eval(R"((function()
        local steps, result = g_map.findPath({ x = 100, y = 100, z = 7 }, { x = 102, y = 100, z = 7 }, 100, PathFindFlags.AllowCreatures)
        local every = g_map.findEveryPath({ x = 100, y = 100, z = 7 }, 1, { ignoreCost = "1" })
        local start = every["100,100,7"]
        return #steps .. " " .. steps[1] .. " " .. tostring(result == PathFindResults.Ok) .. " " ..
            #start .. " " .. start[3] .. " " .. every["101,100,7"][1] .. " " .. every["101,100,7"][4]
    end)())"),
              "2 1 true 4 -1 1 100,100,7");
    EXPECT_NE(script.eval(R"(g_map.findEveryPath({ x = 100, y = 100, z = 7 }, 1, { destination = "1,x,3" }))").find("error"),
              std::string::npos);
    for (int x = 100; x <= 102; ++x)
        g_map.cleanTile(Position(x, 100, 7));
    g_map.shutdown();
}

} // namespace

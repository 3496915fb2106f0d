#include "game/map/core/map.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/base/gameconfig.h"
#include "game/map/minimap/minimap.h"
#include "game/map/core/pathheap.h"
#include "game/map/core/pathnodes.h"
#include "game/map/core/pathsquares.h"
#include "game/map/core/pathwindow.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

using namespace pathnodes;

constexpr int AsyncNodeLimit = 49'999;

// The steps of a search over the minimap, start first: the route ends
// before its first unseen position.
std::vector<Kvc::Direction> seenDirectionsTo(NodeTable& nodes, uint32_t last)
{
    std::vector<Kvc::Direction> path;
    for (uint32_t index = last; nodes[index].prev != NoNode; index = nodes[index].prev) {
        if (nodes[index].unseenRun != 0)
            path.clear();
        else
            path.push_back(nodes[index].dir);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// A diagonal step costs three straight ones.
float stepCostOf(float groundCost, bool diagonal)
{
    return groundCost * (diagonal ? 3.0f : 1.0f) / 100.0f;
}

// The steps of findPath's route into path, start first, walked back from
// the destination through the step into each position; counted before they
// are stored, so path's room is reused when it suffices.
void routeTo(const PathWindow& window, const Position& destination, std::vector<Kvc::Direction>& path)
{
    const auto stepBack = [](Position& at, Kvc::Direction dir) {
        for (const Neighbour& step : Neighbours) {
            if (step.direction == dir) {
                at.x -= step.dx;
                at.y -= step.dy;
                return;
            }
        }
    };
    size_t steps = 0;
    Position at = destination;
    for (const PathWindow::Cell* cell = window.find(at); cell && cell->dir != Kvc::InvalidDirection; cell = window.find(at)) {
        stepBack(at, static_cast<Kvc::Direction>(cell->dir));
        ++steps;
    }
    path.resize(steps);
    at = destination;
    for (const PathWindow::Cell* cell = window.find(at); cell && cell->dir != Kvc::InvalidDirection; cell = window.find(at)) {
        path[--steps] = static_cast<Kvc::Direction>(cell->dir);
        stepBack(at, path[steps]);
    }
}

struct SearchScratch
{
    PathWindow window;
    // Of cell indexes.
    PathHeap open;
};

// stepCostOf by ground speed, worked out once for each speed a search
// meets: no division per step.
class StepCostMemo
{
public:
    float of(uint16_t speed, bool diagonal)
    {
        Entry& entry = m_entries[speed % m_entries.size()];
        if (entry.speed != speed) [[unlikely]]
            entry = Entry{ speed, { stepCostOf(speed, false), stepCostOf(speed, true) } };
        return entry.costs[diagonal ? 1 : 0];
    }

private:
    struct Entry
    {
        uint32_t speed{ NoNode };
        std::array<float, 2> costs{};
    };
    std::array<Entry, 64> m_entries{};
};

// The tiles a search reads, with the last block of each kind kept: a
// search moves between neighbours, mostly within one block.
class FloorReader
{
public:
    // What the block beside its tiles keeps of the square, read from the
    // tile and kept there first when missing; 0 when the tile's creatures
    // keep it from being kept: then mapTile tells.
    uint16_t mapSquare(const MapFloor* floor, const Position& position)
    {
        if (!floor || static_cast<uint32_t>(position.x) > 65534 || static_cast<uint32_t>(position.y) > 65534)
            return PathSquares::NoTile;
        MapBlock* const block = mapBlock(floor, position);
        if (!block)
            return PathSquares::NoTile;
        const size_t slot = MapBlock::slotOf(position);
        const uint16_t square = block->paths.at(slot);
        return square != 0 ? square : keep(*block, slot);
    }
    // Of a position mapSquare has just read.
    const Tile* mapTile(const Position& position) const { return m_mapBlock->tiles[MapBlock::slotOf(position)].get(); }
    const MinimapTile& minimapTile(const Position& position)
    {
        if (static_cast<uint32_t>(position.x) > 65535 || static_cast<uint32_t>(position.y) > 65535)
            return g_minimap.getTile(position);
        const uint32_t key = MinimapBlock::keyOf(position.x, position.y);
        KeptBlock& kept = m_minimapBlocks[((key & 1023) + (key >> 10) * 4) % m_minimapBlocks.size()];
        if (kept.key != key) {
            kept.block = g_minimap.findBlock(position);
            kept.key = key;
        }
        if (!kept.block)
            return g_minimap.getTile(position);
        return kept.block->getTile(MinimapBlock::indexOf(position.x, position.y));
    }

private:
    struct KeptBlock
    {
        uint32_t key{ NoNode };
        MinimapBlockPtr block;
    };

    MapBlock* mapBlock(const MapFloor* floor, const Position& position)
    {
        const uint32_t key = MapBlock::keyOf(position);
        if (key != m_mapKey) {
            m_mapBlock = floor->findBlock(key);
            m_mapKey = key;
            if (m_mapBlock)
                m_mapBlock->paths.bringTo(m_stamp);
        }
        return m_mapBlock;
    }
    [[gnu::noinline]] static uint16_t keep(MapBlock& block, size_t slot)
    {
        const Tile* tile = block.tiles[slot].get();
        // Nothing is kept of an empty slot: a tile fills it without a look
        // at its square.
        if (!tile)
            return PathSquares::NoTile;
        const uint16_t square = PathSquares::of(tile);
        if (square != 0) {
            block.paths.keep(slot, square);
            tile->keepPathSquare();
        }
        return square;
    }

    // Read once: the types and item ids stand still while a search runs.
    uint64_t m_stamp{ PathSquares::currentStamp() };
    uint32_t m_mapKey{ NoNode };
    MapBlock* m_mapBlock{ nullptr };
    // A search's front spans a few minimap blocks at once; the slot of a
    // block differs from its eight neighbours'.
    std::array<KeptBlock, 16> m_minimapBlocks;
};

// Whether the flags keep a search out of a square with these facts; the
// destination has its own rule.
bool isClosed(uint8_t facts, bool destination, int flags)
{
    const bool known = (facts & PathWindow::Known) != 0;
    const bool notWalkable = (facts & PathWindow::NotWalkable) != 0;
    if (destination)
        return (known && notWalkable && !(flags & Kvc::PathFindAllowNonWalkable)) ||
               (!known && !(flags & Kvc::PathFindAllowNullTiles));
    if (!known)
        return !(flags & Kvc::PathFindAllowNullTiles);
    return ((facts & PathWindow::CreatureBlocked) && !(flags & Kvc::PathFindAllowCreatures)) ||
           ((facts & PathWindow::NotPathable) && !(flags & Kvc::PathFindAllowNonPathable)) ||
           (notWalkable && !(flags & Kvc::PathFindAllowNonWalkable));
}

// What a search needs of a square, into its cell: of an aware square what
// its block keeps of it or its tile, else the minimap's.
void readSquare(PathWindow::Cell& cell, const Position& position, bool aware, const MapFloor* floor, FloorReader& reader,
                bool ignoreCreatures)
{
    uint8_t facts = PathWindow::FactsRead;
    if (aware) {
        facts |= PathWindow::Known;
        const uint16_t square = reader.mapSquare(floor, position);
        if (square != 0) {
            cell.groundSpeed = square & PathSquares::SpeedMask;
            if (square & PathSquares::NotWalkable)
                facts |= PathWindow::NotWalkable;
            if (square & PathSquares::NotPathable)
                facts |= PathWindow::NotPathable;
        } else {
            // Not kept: a tile, with creatures or an uncommon speed.
            const Tile* tile = reader.mapTile(position);
            int speed = 0;
            if (!tile->isWalkableAtSpeed(ignoreCreatures, speed))
                facts |= PathWindow::NotWalkable;
            cell.groundSpeed = static_cast<uint16_t>(speed);
            if (!tile->isPathable())
                facts |= PathWindow::NotPathable;
            if (tile->hasCreatures() && !ignoreCreatures)
                facts |= PathWindow::CreatureBlocked;
        }
    } else {
        const MinimapTile& square = reader.minimapTile(position);
        if ((square.flags & (MinimapSeen | MinimapNotPathable | MinimapNotWalkable)) != 0)
            facts |= PathWindow::Known;
        cell.groundSpeed = static_cast<uint16_t>(square.speed * 10);
        if (square.hasFlag(MinimapNotPathable))
            facts |= PathWindow::NotPathable;
        if (square.hasFlag(MinimapNotWalkable))
            facts |= PathWindow::NotWalkable;
    }
    cell.facts = static_cast<uint8_t>((cell.facts & PathWindow::Reached) | facts);
}

struct AsyncRequest
{
    Position start;
    Position destination;
    bool destinationOk{ false };
    std::shared_ptr<const std::vector<PathNode>> snapshot;
    float diagonalFactor{ 1 };
};

// Runs on a worker: reads only the request and the minimap's locked copy.
PathFindResultPtr searchAsync(const AsyncRequest& request)
{
    auto result = std::make_shared<PathFindResult>();
    result->start = request.start;
    result->destination = request.destination;
    const Position& start = request.start;
    const Position& goal = request.destination;
    if (start == goal) {
        result->status = Kvc::PathFindResultPosition;
        return result;
    }
    if (start.z != goal.z || !request.destinationOk)
        return result;

    NodeTable nodes;
    for (const PathNode& node : *request.snapshot)
        if (nodes.find(node.pos) == NoNode)
            nodes.add(node);
    PathHeap open;
    openSearch(nodes, open, start);
    const float startDistance = distance(start, goal);

    int taken = 0;
    while (!open.empty()) {
        if (taken == AsyncNodeLimit) {
            result->complexity = AsyncNodeLimit + 1;
            return result;
        }
        const uint32_t current = open.pop();
        ++taken;
        const PathNode here = nodes[current];
        if (here.pos == goal) {
            result->path = seenDirectionsTo(nodes, current);
            result->status = Kvc::PathFindResultOk;
            result->complexity = taken;
            return result;
        }
        if (distance(here.pos, goal) > startDistance + 10'000)
            continue;

        for (const Neighbour& step : Neighbours) {
            Position next;
            if (!stepFrom(here.pos, step, next))
                continue;
            uint32_t index = nodes.find(next);
            if (index == NoNode) {
                const MinimapTile tile = std::get<1>(g_minimap.getTileCopy(next));
                PathNode made;
                made.pos = next;
                made.blocked = true;
                if ((tile.flags & (MinimapNotPathable | MinimapNotWalkable | 8)) == 0 || next == goal) {
                    const bool seen = tile.hasFlag(MinimapSeen);
                    made = reachedNode(next, here, current, step.direction, seen ? tile.speed * 10.0f : 2000.0f, seen);
                }
                index = nodes.add(made);
            }
            PathNode& node = nodes[index];
            if (node.blocked || node.unseenRun > 50)
                continue;
            const float factor = step.dx != 0 && step.dy != 0 ? request.diagonalFactor : 1.0f;
            const float toGoal = distance(next, goal);
            const float h = factor * (toGoal > 5 ? toGoal * 50 : 250);
            const float newTotal = h + node.cost * factor + here.totalCost;
            if (node.totalCost > newTotal + 50)
                improve(node, index, here, current, step.direction, newTotal, open);
        }
    }
    result->complexity = taken;
    return result;
}

} // namespace

void Map::onPathSquareChanged(const Tile& tile)
{
    const Position& position = tile.getPosition();
    if (static_cast<uint32_t>(position.x) > 65534 || static_cast<uint32_t>(position.y) > 65534)
        return;
    if (MapFloor* floor = floorOf(position.z))
        if (MapBlock* block = floor->findBlock(MapBlock::keyOf(position)))
            block->paths.forget(MapBlock::slotOf(position));
}

uint16_t Map::getKeptPathSquare(const Position& position) const
{
    if (static_cast<uint32_t>(position.x) > 65534 || static_cast<uint32_t>(position.y) > 65534)
        return 0;
    const MapFloor* floor = floorOf(position.z);
    const MapBlock* block = floor ? floor->findBlock(MapBlock::keyOf(position)) : nullptr;
    return block ? block->paths.at(MapBlock::slotOf(position), PathSquares::currentStamp()) : 0;
}

bool Map::isPathDestinationOk(const Position& destination, bool ignoreCreatures) const
{
    if (isInAwareRange(destination)) {
        const TilePtr& tile = tileAt(destination);
        return tile && tile->isWalkable(ignoreCreatures);
    }
    return !g_minimap.getTile(destination).hasFlag(MinimapNotWalkable);
}

std::tuple<std::vector<Kvc::Direction>, Kvc::PathFindResult> Map::findPath(const Position& start, const Position& destination,
                                                                           int maxComplexity, int flags) const
{
    std::vector<Kvc::Direction> path;
    const Kvc::PathFindResult status = findPath(start, destination, maxComplexity, flags, path);
    return { std::move(path), status };
}

Kvc::PathFindResult Map::findPath(const Position& start, const Position& destination, int maxComplexity, int flags,
                                  std::vector<Kvc::Direction>& path) const
{
    path.clear();
    if (start.x == destination.x && start.y == destination.y)
        return start.z == destination.z ? Kvc::PathFindResultPosition : Kvc::PathFindResultImpossible;
    if (start.z != destination.z)
        return Kvc::PathFindResultImpossible;
    const bool ignoreCreatures = (flags & Kvc::PathFindIgnoreCreatures) != 0;
    if (!isPathDestinationOk(destination, ignoreCreatures))
        return Kvc::PathFindResultNoWay;

    // Kept per thread: a search of a size met before allocates nothing.
    thread_local SearchScratch scratch;
    PathWindow& window = scratch.window;
    PathHeap& open = scratch.open;
    open.clear();
    window.reset(start);

    const AwareArea aware = awareAreaOf(start.z, m_awareRange);
    const MapFloor* floor = floorOf(start.z);
    FloorReader reader;
    StepCostMemo stepCosts;

    PathWindow::Cell& first = window.slot(start);
    first = PathWindow::Cell{ 0, 0, 0, PathWindow::Reached, static_cast<uint8_t>(Kvc::InvalidDirection) };
    uint32_t current = window.indexOf(first);
    size_t reached = 1;
    for (;;) {
        if (maxComplexity < 0 || reached > static_cast<size_t>(maxComplexity))
            return Kvc::PathFindResultTooFar;
        const Position here = window.positionOf(current, start.z);
        if (here == destination) {
            routeTo(window, destination, path);
            return Kvc::PathFindResultOk;
        }

        // Away from its cell's edge every neighbour shares here's cell.
        PathWindow::Cell* const inner = window.innerCellsAround(current);
        const float hereCost = window.at(current).cost;
        // The step into a neighbour's cell; next is only formed when needed.
        const auto relax = [&](PathWindow::Cell& cell, const Neighbour& step) __attribute__((always_inline)) {
            // A step costs nothing or more: a position reached as cheaply
            // as here is not improved, whatever its tile says.
            if ((cell.facts & PathWindow::Reached) != 0 && cell.cost <= hereCost)
                return;
            // Up to eight expanded neighbours look at a square: it is read,
            // and judged against the flags, once.
            if ((cell.facts & PathWindow::FactsRead) == 0) {
                const Position next(here.x + step.dx, here.y + step.dy, here.z);
                const bool isAware = aware.contains(next.x, next.y);
                readSquare(cell, next, isAware, floor, reader, ignoreCreatures);
                if (isClosed(cell.facts, next == destination, flags))
                    cell.facts |= PathWindow::Closed;
                cell.toGoal = distance(next, destination);
            }
            if (cell.facts & PathWindow::Closed)
                return;
            const float newCost = hereCost + stepCosts.of(cell.groundSpeed, step.dx != 0 && step.dy != 0);
            if ((cell.facts & PathWindow::Reached) != 0) {
                if (cell.cost <= newCost)
                    return;
            } else {
                cell.facts |= PathWindow::Reached;
                ++reached;
            }
            cell.cost = newCost;
            cell.dir = static_cast<uint8_t>(step.direction);
            open.push(window.indexOf(cell), newCost + cell.toGoal);
        };
        // Inside its cell every neighbour of a position on the map is on
        // it too; only a start can lie west or north of the map.
        if (inner && here.x >= 0 && here.y >= 0) {
            for (const Neighbour& step : Neighbours)
                relax(inner[step.dy * PathWindow::Side + step.dx], step);
        } else {
            for (const Neighbour& step : Neighbours) {
                Position next;
                if (stepFrom(here, step, next))
                    relax(window.slot(next), step);
            }
        }
        if (open.empty())
            return Kvc::PathFindResultNoWay;
        current = open.pop();
    }
}

void Map::findPathAsync(const Position& start, const Position& destination,
                        std::function<void(const PathFindResultPtr&)> callback) const
{
    auto snapshot = std::make_shared<std::vector<PathNode>>();
    if (const MapFloor* floor = floorOf(start.z)) {
        for (const auto& [key, block] : floor->blocks()) {
            for (const TilePtr& tile : block->tiles) {
                if (!tile || tile->getPosition() == start)
                    continue;
                PathNode node;
                node.cost = static_cast<float>(tile->getGroundSpeed());
                node.pos = tile->getPosition();
                const bool open = (tile->isWalkable(false) && tile->isPathable()) || node.pos == destination;
                node.totalCost = open ? Unreached : 0;
                snapshot->push_back(node);
            }
        }
    }
    AsyncRequest request{ start, destination, isPathDestinationOk(destination, false), std::move(snapshot),
                          static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed()) };
    auto owned = std::make_shared<std::function<void(const PathFindResultPtr&)>>(std::move(callback));
    g_threadPool->detach([request = std::move(request), owned = std::move(owned)]() mutable {
        PathFindResultPtr result = searchAsync(request);
        g_dispatcher.addEvent([owned = std::move(owned), result = std::move(result)] {
            if (*owned)
                (*owned)(result);
        });
    });
}

#include "game/map/core/map.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/base/gameconfig.h"
#include "game/map/minimap/minimap.h"
#include "game/map/core/pathheap.h"
#include "game/map/core/pathnodes.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using namespace pathnodes;

using Route = std::tuple<std::vector<Kvc::Direction>, Kvc::PathFindResult>;

Route noRoute(Kvc::PathFindResult status)
{
    return { std::vector<Kvc::Direction>(), status };
}

constexpr int AsyncNodeLimit = 49'999;

std::vector<Kvc::Direction> directionsTo(NodeTable& nodes, uint32_t last, bool stopAtUnseen)
{
    std::vector<Kvc::Direction> path;
    for (uint32_t index = last; nodes[index].prev != NoNode; index = nodes[index].prev) {
        // The route ends before its first unseen position.
        if (stopAtUnseen && nodes[index].unseenRun != 0)
            path.clear();
        else
            path.push_back(nodes[index].dir);
    }
    std::reverse(path.begin(), path.end());
    return path;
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
            result->path = directionsTo(nodes, current, true);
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
    if (start.x == destination.x && start.y == destination.y)
        return noRoute(start.z == destination.z ? Kvc::PathFindResultPosition : Kvc::PathFindResultImpossible);
    if (start.z != destination.z)
        return noRoute(Kvc::PathFindResultImpossible);
    const bool ignoreCreatures = (flags & Kvc::PathFindIgnoreCreatures) != 0;
    if (!isPathDestinationOk(destination, ignoreCreatures))
        return noRoute(Kvc::PathFindResultNoWay);

    NodeTable nodes;
    PathNode first;
    first.pos = start;
    uint32_t current = nodes.add(first);
    PathHeap open;
    for (;;) {
        if (maxComplexity < 0 || nodes.size() > static_cast<size_t>(maxComplexity))
            return noRoute(Kvc::PathFindResultTooFar);
        const PathNode here = nodes[current];
        if (here.pos == destination)
            return Route(directionsTo(nodes, current, false), Kvc::PathFindResultOk);

        for (const Neighbour& step : Neighbours) {
            Position next;
            if (!stepFrom(here.pos, step, next))
                continue;
            bool known = true;
            float groundCost = 100;
            bool notPathable = true;
            bool notWalkable = true;
            bool creatureBlocked = false;
            if (isInAwareRange(next)) {
                if (const TilePtr& tile = tileAt(next)) {
                    groundCost = static_cast<float>(tile->getGroundSpeed());
                    notPathable = !tile->isPathable();
                    notWalkable = !tile->isWalkable(ignoreCreatures);
                    creatureBlocked = tile->hasCreatures() && !ignoreCreatures;
                }
            } else {
                const MinimapTile& tile = g_minimap.getTile(next);
                known = (tile.flags & (MinimapSeen | MinimapNotPathable | MinimapNotWalkable)) != 0;
                groundCost = tile.speed * 10.0f;
                notPathable = tile.hasFlag(MinimapNotPathable);
                notWalkable = tile.hasFlag(MinimapNotWalkable);
            }

            if (next == destination) {
                if ((known && notWalkable && !(flags & Kvc::PathFindAllowNonWalkable)) ||
                    (!known && !(flags & Kvc::PathFindAllowNullTiles)))
                    continue;
            } else if ((!known && !(flags & Kvc::PathFindAllowNullTiles)) ||
                       (known && ((creatureBlocked && !(flags & Kvc::PathFindAllowCreatures)) ||
                                  (notPathable && !(flags & Kvc::PathFindAllowNonPathable)) ||
                                  (notWalkable && !(flags & Kvc::PathFindAllowNonWalkable))))) {
                continue;
            }

            const float factor = step.dx != 0 && step.dy != 0 ? 3.0f : 1.0f;
            const float newCost = here.cost + groundCost * factor / 100.0f;
            uint32_t index = nodes.find(next);
            if (index != NoNode && nodes[index].cost <= newCost)
                continue;
            if (index == NoNode) {
                PathNode made;
                made.pos = next;
                index = nodes.add(made);
            }
            PathNode& node = nodes[index];
            node.prev = current;
            node.dir = step.direction;
            node.cost = newCost;
            node.totalCost = newCost + distance(next, destination);
            open.push(index, node.totalCost);
        }
        if (open.empty())
            return noRoute(Kvc::PathFindResultNoWay);
        current = open.pop();
    }
}

void Map::findPathAsync(const Position& start, const Position& destination,
                        std::function<void(const PathFindResultPtr&)> callback) const
{
    auto snapshot = std::make_shared<std::vector<PathNode>>();
    if (const MapFloor* floor = floorOf(start.z)) {
        for (const auto& [key, block] : floor->tileBlocks) {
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

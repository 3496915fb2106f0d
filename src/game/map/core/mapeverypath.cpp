#include "game/map/core/map.h"

#include "app/stdext/cast.h"
#include "app/stdext/string.h"
#include "game/base/gameconfig.h"
#include "game/map/minimap/minimap.h"
#include "game/map/core/pathheap.h"
#include "game/map/core/pathnodes.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <optional>

namespace {

using namespace pathnodes;

struct EveryPathOptions
{
    explicit EveryPathOptions(const std::map<std::string, std::string>& options) : m_options(options)
    {
        ignoreLastCreature = on("ignoreLastCreature");
        ignoreCreatures = on("ignoreCreatures");
        ignoreNonPathable = on("ignoreNonPathable");
        ignoreNonWalkable = on("ignoreNonWalkable");
        ignoreStairs = on("ignoreStairs");
        ignoreCost = on("ignoreCost");
        allowUnseen = on("allowUnseen");
        allowOnlyVisibleTiles = on("allowOnlyVisibleTiles");
        margin = options.contains("marginMin") || options.contains("marginMax");
        if (const auto parts = integers("destination", 3))
            destination = Position((*parts)[0], (*parts)[1], static_cast<uint8_t>((*parts)[2]));
        if (const auto parts = integers("maxDistanceFrom", 4)) {
            limitFrom = Position((*parts)[0], (*parts)[1], static_cast<uint8_t>((*parts)[2]));
            limitDistance = (*parts)[3];
        }
    }

    bool ignoreLastCreature, ignoreCreatures, ignoreNonPathable, ignoreNonWalkable, ignoreStairs, ignoreCost, allowUnseen,
        allowOnlyVisibleTiles, margin;
    std::optional<Position> destination;
    Position limitFrom;
    int limitDistance{ 0 };

private:
    bool on(const std::string& key) const
    {
        const auto it = m_options.find(key);
        return it != m_options.end() && !it->second.empty() && it->second != "0";
    }
    // A value of another number of parts counts as absent; a part that is no
    // integer throws the cast error.
    std::optional<std::vector<int>> integers(const std::string& key, size_t count) const
    {
        const auto it = m_options.find(key);
        if (it == m_options.end())
            return std::nullopt;
        const std::vector<std::string> parts = stdext::split(it->second, ",");
        if (parts.size() != count)
            return std::nullopt;
        std::vector<int> values;
        for (const std::string& part : parts)
            values.push_back(stdext::safe_cast<int>(part));
        return values;
    }

    const std::map<std::string, std::string>& m_options;
};

bool isStairsColor(int color)
{
    return color >= 210 && color <= 213;
}

} // namespace

Map::EveryPath Map::findEveryPath(const Position& start, int maxDistance, const std::map<std::string, std::string>& options) const
{
    const EveryPathOptions o(options);
    const auto diagonalFactor = static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed());
    EveryPath result;
    NodeTable nodes;
    PathHeap open;
    openSearch(nodes, open, start);

    while (!open.empty()) {
        const uint32_t current = open.pop();
        const PathNode here = nodes[current];
        const bool hasPrev = here.prev != NoNode;
        result[here.pos.toString()] = { static_cast<int>(here.totalCost), here.steps, hasPrev ? static_cast<int>(here.dir) : -1,
                                        hasPrev ? nodes[here.prev].pos.toString() : std::string() };
        if (o.destination && here.pos == *o.destination) {
            if (!o.margin)
                return result;
            maxDistance = std::min(maxDistance, here.steps + 4);
        }
        if (here.steps >= maxDistance)
            continue;

        for (const Neighbour& step : Neighbours) {
            Position next;
            if (!stepFrom(here.pos, step, next))
                continue;
            uint32_t index = nodes.find(next);
            if (index == NoNode) {
                bool known = true;
                bool seen = true;
                bool notWalkable = true;
                bool notPathable = true;
                bool stairs = false;
                bool creature = false;
                float cost = 1000;
                const bool aware = isInAwareRange(next);
                const TilePtr& tile = aware ? tileAt(next) : nullTile();
                if (tile) {
                    cost = static_cast<float>(tile->getGroundSpeed());
                    notWalkable = !tile->isWalkable(true);
                    notPathable = !tile->isPathable();
                    stairs = isStairsColor(tile->getMinimapColorByte());
                    creature = tile->hasBlockingCreature();
                } else if (aware || o.allowOnlyVisibleTiles) {
                    known = o.allowUnseen;
                    seen = false;
                } else {
                    const MinimapTile& mapped = g_minimap.getTile(next);
                    notWalkable = mapped.hasFlag(MinimapNotWalkable);
                    notPathable = mapped.hasFlag(MinimapNotPathable);
                    stairs = isStairsColor(mapped.color);
                    cost = mapped.speed * 10.0f;
                    if (!notWalkable && !notPathable) {
                        seen = mapped.hasFlag(MinimapSeen);
                        known = seen || o.allowUnseen;
                    }
                }

                const bool isDestination = o.destination && next == *o.destination;
                bool blocked = !known || (!o.ignoreStairs && notPathable && stairs && !isDestination) ||
                               ((o.ignoreStairs || !stairs) && notPathable && !o.ignoreNonPathable && !isDestination) ||
                               (notWalkable && !o.ignoreNonWalkable) ||
                               (o.limitDistance > 0 && o.limitFrom != Position() && distance(next, o.limitFrom) > o.limitDistance);
                if (!blocked && creature && !o.ignoreCreatures) {
                    blocked = true;
                    if (o.ignoreLastCreature)
                        result[next.toString()] = { static_cast<int>(100 + here.totalCost), here.steps + 1, static_cast<int>(step.direction),
                                                    here.pos.toString() };
                }
                PathNode made;
                made.pos = next;
                made.blocked = true;
                if (!blocked)
                    made = reachedNode(next, here, current, step.direction, cost, seen);
                index = nodes.add(made);
            }
            PathNode& node = nodes[index];
            if (node.blocked)
                continue;
            const float factor = step.dx != 0 && step.dy != 0 ? diagonalFactor : 1.0f;
            const float newTotal = here.totalCost + (o.ignoreCost ? 1.0f : node.cost * factor);
            if (node.totalCost > newTotal)
                improve(node, index, here, current, step.direction, newTotal, open);
        }
    }
    return result;
}

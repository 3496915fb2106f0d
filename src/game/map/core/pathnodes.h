#pragma once

#include "game/base/direction.h"
#include "game/map/core/pathheap.h"
#include "game/base/position.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// What the route searches share: the neighbour order, their nodes and the
// node table.
namespace pathnodes {

struct Neighbour
{
    int dx;
    int dy;
    Kvc::Direction direction;
};

// The order every search visits the eight neighbours in.
constexpr Neighbour Neighbours[] = {
    { -1, -1, Kvc::NorthWest }, { -1, 0, Kvc::West }, { -1, 1, Kvc::SouthWest }, { 0, -1, Kvc::North },
    { 0, 1, Kvc::South },       { 1, -1, Kvc::NorthEast }, { 1, 0, Kvc::East },  { 1, 1, Kvc::SouthEast },
};

// The neighbour one step away; false past the map's west or north edge, and
// past the end of int32 where no position can name it.
inline bool stepFrom(const Position& from, const Neighbour& step, Position& next)
{
    const int64_t x = int64_t{ from.x } + step.dx;
    const int64_t y = int64_t{ from.y } + step.dy;
    if (x < 0 || y < 0 || x > std::numeric_limits<int32_t>::max() || y > std::numeric_limits<int32_t>::max())
        return false;
    next = Position(static_cast<int32_t>(x), static_cast<int32_t>(y), from.z);
    return true;
}

constexpr uint32_t NoNode = std::numeric_limits<uint32_t>::max();
constexpr float Unreached = 10'000'000.0f;

struct PathNode
{
    float cost{ 0 };
    float totalCost{ 0 };
    Position pos;
    uint32_t prev{ NoNode };
    Kvc::Direction dir{ Kvc::InvalidDirection };
    int steps{ 0 };
    int unseenRun{ 0 };
    bool blocked{ false };
};

// A node first reached from `from` (at fromIndex) by a step in direction.
inline PathNode reachedNode(const Position& position, const PathNode& from, uint32_t fromIndex, Kvc::Direction direction, float cost,
                            bool seen)
{
    PathNode node;
    node.pos = position;
    node.cost = cost;
    node.totalCost = Unreached;
    node.prev = fromIndex;
    node.dir = direction;
    node.steps = from.steps + 1;
    node.unseenRun = seen ? 0 : 1;
    return node;
}

// The node's way now runs through `from`; it goes on the open list again.
inline void improve(PathNode& node, uint32_t index, const PathNode& from, uint32_t fromIndex, Kvc::Direction direction, float total,
                    PathHeap& open)
{
    node.prev = fromIndex;
    node.dir = direction;
    node.totalCost = total;
    if (node.unseenRun != 0)
        node.unseenRun = from.unseenRun + 1;
    node.steps = from.steps + 1;
    open.push(index, total);
}

inline float distance(const Position& a, const Position& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Nodes by position; indexes stay valid as the table grows.
class NodeTable
{
public:
    uint32_t find(const Position& position) const
    {
        const auto it = m_index.find(position);
        return it != m_index.end() ? it->second : NoNode;
    }
    uint32_t add(const PathNode& node)
    {
        const auto index = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(node);
        m_index.emplace(node.pos, index);
        return index;
    }
    PathNode& operator[](uint32_t index) { return m_nodes[index]; }
    size_t size() const { return m_nodes.size(); }

private:
    std::vector<PathNode> m_nodes;
    boost::unordered_flat_map<Position, uint32_t, Position::Hasher> m_index;
};

// The start of a search: the first node at cost 1, alone on the open list.
inline void openSearch(NodeTable& nodes, PathHeap& open, const Position& start)
{
    PathNode first;
    first.cost = 1;
    first.pos = start;
    open.push(nodes.add(first), 0);
}

} // namespace pathnodes


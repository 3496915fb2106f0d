#pragma once

#include "game/base/position.h"

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// What one map position contributes to the item-ambient streams.
struct ItemAmbientPositionState
{
    // Stream id and its items on the tile, for streams whose reach holds the tile.
    boost::container::small_vector<std::pair<uint32_t, uint32_t>, 2> counts;
    bool hasAmbientItems{ false };
    // Smallest and largest reach among the streams of the tile's items.
    uint32_t smallestDistance{ 0xFFFFFFFF };
    uint32_t largestDistance{ 0 };

    uint32_t countOf(uint32_t streamId) const;
    void add(uint32_t streamId);
};

// One stream's sum over all positions, with its nearest counted position.
struct ItemAmbientStreamTotal
{
    static constexpr double NoDistance = std::numeric_limits<double>::max();

    int32_t count{ 0 };
    double nearestDistance{ NoDistance };
    Position nearestPosition;
    bool active{ false };
};

// Counts the items of every ambience object stream around a listener, kept
// up to date by single steps and by recounts of changed tiles; a full count
// is the reference that the steps must agree with.
class ItemAmbientCounter
{
public:
    // Reaches beyond this many tiles are cut to it: a soundbank's 32-bit
    // distance would otherwise make every step scan millions of tiles.
    static constexpr uint32_t MaxRange = 32;

    using PositionStates = boost::unordered_flat_map<Position, ItemAmbientPositionState, Position::Hasher>;
    using PositionCounts = boost::unordered_flat_map<Position, uint32_t, Position::Hasher>;
    using StreamPositions = boost::unordered_flat_map<uint32_t, PositionCounts>;
    using StreamTotals = boost::unordered_flat_map<uint32_t, ItemAmbientStreamTotal>;

    // The catalogue's largest stream reach (at least 8), cut to MaxRange.
    static uint32_t catalogueRange();
    static double distance(const Position& a, const Position& b);
    static int64_t squaredDistance(const Position& a, const Position& b);

    // Forgets every count; the listener becomes invalid.
    void reset();
    // Counts everything afresh around the listener.
    void rebuild(const Position& listener);
    // A step of at most 1.5 tiles on one floor: only what it can change is recounted.
    void moveListener(const Position& newPosition);
    void recount(const Position& position);

    bool isValid() const { return m_valid; }
    const Position& getListener() const { return m_listener; }
    uint32_t getRange() const { return m_range; }
    const PositionStates& getPositionStates() const { return m_positionStates; }
    const StreamPositions& getStreamPositions() const { return m_streamPositions; }
    StreamTotals& getStreamTotals() { return m_streamTotals; }
    const StreamTotals& getStreamTotals() const { return m_streamTotals; }

private:
    bool isInRange(const Position& a, const Position& b) const;
    ItemAmbientPositionState countAt(const Position& position) const;
    void applyCounts(const Position& position, ItemAmbientPositionState state);
    void updateStreamCount(uint32_t streamId, const Position& position, uint32_t oldCount, uint32_t newCount);
    void recomputeNearest(uint32_t streamId, ItemAmbientStreamTotal& total);
    void recomputeAllNearest();
    // Whether the listener's move can change the tile's counts (distances squared).
    static bool needsRecount(const ItemAmbientPositionState& state, int64_t oldSquared, int64_t newSquared);
    static int64_t squared(uint32_t reach) { return static_cast<int64_t>(reach) * reach; }

    PositionStates m_positionStates;
    StreamPositions m_streamPositions;
    StreamTotals m_streamTotals;
    Position m_listener;
    uint32_t m_range{ 8 };
    bool m_valid{ false };
    std::vector<Position> m_leaving;
    std::vector<Position> m_changing;
};

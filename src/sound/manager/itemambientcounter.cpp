#include "sound/manager/itemambientcounter.h"

#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/objects/thing.h"
#include "sound/manager/soundmanager.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cmath>

uint32_t ItemAmbientPositionState::countOf(uint32_t streamId) const
{
    for (const auto& [id, count] : counts)
        if (id == streamId)
            return count;
    return 0;
}

void ItemAmbientPositionState::add(uint32_t streamId)
{
    for (auto& [id, count] : counts)
        if (id == streamId) {
            ++count;
            return;
        }
    counts.emplace_back(streamId, 1);
}

uint32_t ItemAmbientCounter::catalogueRange()
{
    return std::min(g_sounds.getCatalogue().getMaxObjectStreamDistance(), MaxRange);
}

double ItemAmbientCounter::distance(const Position& a, const Position& b)
{
    return std::sqrt(static_cast<double>(squaredDistance(a, b)));
}

// Distances compare as squares: for whole tiles and a whole reach the two
// orders agree exactly, and a step costs no square root per tile.
int64_t ItemAmbientCounter::squaredDistance(const Position& a, const Position& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

bool ItemAmbientCounter::isInRange(const Position& a, const Position& b) const
{
    return a.isValid() && b.isValid() && a.z == b.z && squaredDistance(a, b) <= squared(m_range);
}

void ItemAmbientCounter::reset()
{
    m_positionStates.clear();
    m_streamPositions.clear();
    m_streamTotals.clear();
    m_listener = Position();
    m_valid = false;
}

void ItemAmbientCounter::rebuild(const Position& listener)
{
    reset();
    m_valid = true;
    m_listener = listener;
    m_range = catalogueRange();
    const int range = static_cast<int>(m_range);
    for (int x = listener.x - range; x <= listener.x + range; ++x)
        for (int y = listener.y - range; y <= listener.y + range; ++y) {
            const Position at(x, y, listener.z);
            if (isInRange(listener, at))
                applyCounts(at, countAt(at));
        }
}

void ItemAmbientCounter::moveListener(const Position& newPosition)
{
    const Position previous = m_listener;
    m_listener = newPosition;

    // Each position's work touches only its own entry: collected first, applied after.
    m_leaving.clear();
    m_changing.clear();
    for (const auto& [position, state] : m_positionStates) {
        if (!isInRange(newPosition, position))
            m_leaving.push_back(position);
        else if (needsRecount(state, squaredDistance(previous, position), squaredDistance(newPosition, position)))
            m_changing.push_back(position);
    }
    for (const Position& position : m_leaving)
        applyCounts(position, {});
    for (const Position& position : m_changing)
        recount(position);

    const int range = static_cast<int>(m_range);
    for (int x = newPosition.x - range; x <= newPosition.x + range; ++x)
        for (int y = newPosition.y - range; y <= newPosition.y + range; ++y) {
            const Position at(x, y, newPosition.z);
            if (isInRange(newPosition, at) && !isInRange(previous, at))
                recount(at);
        }
    recomputeAllNearest();
}

void ItemAmbientCounter::recount(const Position& position)
{
    applyCounts(position, countAt(position));
}

ItemAmbientPositionState ItemAmbientCounter::countAt(const Position& position) const
{
    ItemAmbientPositionState state;
    if (!m_valid || !isInRange(m_listener, position))
        return state;
    const TilePtr& tile = g_map.tileAt(position);
    if (!tile)
        return state;
    const int64_t d = squaredDistance(m_listener, position);
    const SoundCatalogue& catalogue = g_sounds.getCatalogue();
    // Read without making the items of a freshly described square.
    boost::container::small_vector<uint16_t, 16> ids;
    tile->appendItemIds(ids);
    for (const uint16_t id : ids) {
        const std::vector<uint32_t>* streams = catalogue.getObjectStreamsOf(id);
        if (!streams)
            continue;
        state.hasAmbientItems = true;
        for (const uint32_t streamId : *streams) {
            const AmbienceObjectStreamEntry* stream = catalogue.getObjectStream(streamId);
            if (!stream)
                continue;
            state.smallestDistance = std::min(state.smallestDistance, stream->maxDistance);
            state.largestDistance = std::max(state.largestDistance, stream->maxDistance);
            if (d <= squared(stream->maxDistance))
                state.add(streamId);
        }
    }
    return state;
}

void ItemAmbientCounter::applyCounts(const Position& position, ItemAmbientPositionState state)
{
    const auto old = m_positionStates.find(position);
    if (old != m_positionStates.end()) {
        for (const auto& [streamId, count] : old->second.counts)
            updateStreamCount(streamId, position, count, state.countOf(streamId));
        for (const auto& [streamId, count] : state.counts)
            if (old->second.countOf(streamId) == 0)
                updateStreamCount(streamId, position, 0, count);
    } else {
        for (const auto& [streamId, count] : state.counts)
            updateStreamCount(streamId, position, 0, count);
    }
    if (!state.hasAmbientItems) {
        if (old != m_positionStates.end())
            m_positionStates.erase(old);
        return;
    }
    if (old != m_positionStates.end())
        old->second = std::move(state);
    else
        m_positionStates.emplace(position, std::move(state));
}

void ItemAmbientCounter::updateStreamCount(uint32_t streamId, const Position& position, uint32_t oldCount, uint32_t newCount)
{
    if (oldCount == newCount)
        return;
    if (newCount != 0) {
        m_streamPositions[streamId][position] = newCount;
    } else if (const auto positions = m_streamPositions.find(streamId); positions != m_streamPositions.end()) {
        positions->second.erase(position);
        if (positions->second.empty())
            m_streamPositions.erase(positions);
    }

    auto it = m_streamTotals.find(streamId);
    if (it == m_streamTotals.end()) {
        if (newCount == 0)
            return;
        it = m_streamTotals.emplace(streamId, ItemAmbientStreamTotal()).first;
    }
    ItemAmbientStreamTotal& total = it->second;
    total.count += static_cast<int32_t>(newCount) - static_cast<int32_t>(oldCount);
    if (total.count == 0) {
        m_streamTotals.erase(it);
        return;
    }
    if (newCount != 0) {
        const double d = distance(m_listener, position);
        if (total.nearestDistance == ItemAmbientStreamTotal::NoDistance || total.nearestDistance > d || total.nearestPosition == position) {
            total.nearestDistance = d;
            total.nearestPosition = position;
        }
    } else if (total.nearestPosition == position) {
        recomputeNearest(streamId, total);
    }
}

void ItemAmbientCounter::recomputeNearest(uint32_t streamId, ItemAmbientStreamTotal& total)
{
    total.nearestDistance = ItemAmbientStreamTotal::NoDistance;
    total.nearestPosition = Position();
    const auto positions = m_streamPositions.find(streamId);
    if (positions == m_streamPositions.end())
        return;
    int64_t nearest = INT64_MAX;
    for (const auto& [position, count] : positions->second) {
        if (count == 0)
            continue;
        const int64_t d = squaredDistance(m_listener, position);
        if (d < nearest) {
            nearest = d;
            total.nearestPosition = position;
        }
    }
    if (nearest != INT64_MAX)
        total.nearestDistance = std::sqrt(static_cast<double>(nearest));
}

void ItemAmbientCounter::recomputeAllNearest()
{
    for (auto& [streamId, total] : m_streamTotals)
        recomputeNearest(streamId, total);
}

bool ItemAmbientCounter::needsRecount(const ItemAmbientPositionState& state, int64_t oldSquared, int64_t newSquared)
{
    if (!state.hasAmbientItems || state.smallestDistance == 0xFFFFFFFF)
        return false;
    const int64_t smallest = squared(state.smallestDistance);
    const int64_t largest = squared(state.largestDistance);
    if (oldSquared <= smallest && newSquared <= smallest)
        return false;
    if (oldSquared <= largest)
        return true;
    return newSquared <= largest;
}

#include "game/map/core/map.h"

#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/map/core/tile.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// False for a character that separates rows.
bool cellOf(char c, Kvc::Direction direction, bool& taken)
{
    switch (c) {
        case '+':
        case '1':
            taken = true;
            return true;
        case '-':
        case '0':
            taken = false;
            return true;
        case 'N':
        case 'n':
            taken = direction == Kvc::North;
            return true;
        case 'E':
        case 'e':
            taken = direction == Kvc::East;
            return true;
        case 'S':
        case 's':
            taken = direction == Kvc::South;
            return true;
        case 'W':
        case 'w':
            taken = direction == Kvc::West;
            return true;
        default:
            return false;
    }
}

// Null, after logging why, when the rows are uneven or not of odd size.
std::optional<std::vector<std::vector<bool>>> readPattern(std::string_view pattern, Kvc::Direction direction)
{
    std::vector<std::vector<bool>> rows;
    std::vector<bool> row;
    for (const char c : pattern) {
        bool taken = false;
        if (cellOf(c, direction, taken)) {
            row.push_back(taken);
        } else if (row.size() >= 2) {
            rows.push_back(std::move(row));
            row.clear();
        }
    }
    if (!row.empty())
        rows.push_back(std::move(row));

    for (const auto& each : rows) {
        if (each.size() != rows.front().size()) {
            g_logger.error("Invalid pattern for getSpectatorsByPattern: {}", pattern);
            return std::nullopt;
        }
    }
    const size_t width = rows.empty() ? 0 : rows.front().size();
    if (rows.size() % 2 == 0 || width % 2 == 0) {
        g_logger.error("Invalid pattern for getSpectatorsByPattern, width and height should be odd (height {}, width {})", rows.size(),
                       width);
        return std::nullopt;
    }
    return rows;
}

// Queries run often; one set per thread keeps its buckets between them.
boost::unordered_flat_set<uint32_t>& seenIdsScratch(size_t knownCreatures)
{
    thread_local boost::unordered_flat_set<uint32_t> seenIds;
    seenIds.clear();
    seenIds.reserve(knownCreatures);
    return seenIds;
}

} // namespace

void Map::appendSpectators(const TilePtr& tile, std::vector<CreaturePtr>& out, boost::unordered_flat_set<uint32_t>& seenIds)
{
    if (!tile || !tile->hasCreatures())
        return;
    const size_t first = out.size();
    tile->appendCreatures(out);
    size_t kept = first;
    for (size_t i = first; i < out.size(); ++i)
        if (out[i] && seenIds.insert(out[i]->getCreatureId()).second)
            out[kept++] = std::move(out[i]);
    out.resize(kept);
}

std::vector<CreaturePtr> Map::getSpectators(const Position& center, bool multiFloor) const
{
    return getSpectatorsInRangeEx(center, multiFloor, m_awareRange.left, m_awareRange.right, m_awareRange.top, m_awareRange.bottom);
}

std::vector<CreaturePtr> Map::getSpectatorsInRange(const Position& center, bool multiFloor, int xRange, int yRange) const
{
    return getSpectatorsInRangeEx(center, multiFloor, xRange, xRange, yRange, yRange);
}

std::vector<CreaturePtr> Map::getSpectatorsInRangeEx(const Position& center, bool multiFloor, int minXRange, int maxXRange,
                                                     int minYRange, int maxYRange) const
{
    std::vector<CreaturePtr> spectators;
    spectators.reserve(m_creaturesById.size());
    boost::unordered_flat_set<uint32_t>& seenIds = seenIdsScratch(m_creaturesById.size());

    const int firstFloor = multiFloor ? getHighestAwareFloor() : center.z;
    const int lastFloor = multiFloor ? getDeepestAwareFloor() : center.z;
    for (int z = firstFloor; z <= lastFloor; ++z) {
        const MapFloor* floor = floorOf(static_cast<uint8_t>(z));
        if (!floor || floor->tileBlocks.empty())
            continue;
        for (int y = center.y - minYRange; y <= center.y + maxYRange; ++y) {
            // One block probe per run of 32 columns.
            uint32_t blockKey = std::numeric_limits<uint32_t>::max();
            const MapBlock* block = nullptr;
            for (int x = center.x - minXRange; x <= center.x + maxXRange; ++x) {
                if (x < 0 || y < 0 || x > 65534 || y > 65534)
                    continue;
                const Position position(x, y, static_cast<uint8_t>(z));
                if (const uint32_t key = MapBlock::keyOf(position); key != blockKey) {
                    blockKey = key;
                    const auto it = floor->tileBlocks.find(key);
                    block = it != floor->tileBlocks.end() ? it->second.get() : nullptr;
                }
                if (block)
                    appendSpectators(block->tiles[MapBlock::slotOf(position)], spectators, seenIds);
            }
        }
    }
    return spectators;
}

std::vector<CreaturePtr> Map::getSpectatorsByPattern(const Position& center, const std::string& pattern, Kvc::Direction direction) const
{
    const auto rows = readPattern(pattern, direction);
    if (!rows)
        return {};
    std::vector<CreaturePtr> spectators;
    spectators.reserve(m_creaturesById.size());
    boost::unordered_flat_set<uint32_t>& seenIds = seenIdsScratch(m_creaturesById.size());

    const int top = center.y - static_cast<int>(rows->size() / 2);
    const int left = center.x - static_cast<int>(rows->front().size() / 2);
    for (size_t r = 0; r < rows->size(); ++r)
        for (size_t c = 0; c < (*rows)[r].size(); ++c)
            if ((*rows)[r][c])
                appendSpectators(tileAt(Position(left + static_cast<int>(c), top + static_cast<int>(r), center.z)), spectators,
                                 seenIds);
    return spectators;
}

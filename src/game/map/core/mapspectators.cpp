#include "game/map/core/map.h"

#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/map/core/tile.h"

#include <algorithm>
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

    // The range cut to the map: a script may pass any centre and any range.
    const SquareArea area{ std::max<int64_t>(0, int64_t{ center.x } - minXRange), std::min<int64_t>(65534, int64_t{ center.x } + maxXRange),
                           std::max<int64_t>(0, int64_t{ center.y } - minYRange), std::min<int64_t>(65534, int64_t{ center.y } + maxYRange) };
    if (area.left > area.right || area.top > area.bottom)
        return spectators;

    const int firstFloor = multiFloor ? getHighestAwareFloor() : center.z;
    const int lastFloor = multiFloor ? getDeepestAwareFloor() : center.z;
    for (int z = firstFloor; z <= lastFloor; ++z) {
        const MapFloor* floor = floorOf(static_cast<uint8_t>(z));
        if (!floor || floor->tileBlocks.empty())
            continue;
        const std::vector<KeyedBlock> blocks = blocksIn(*floor, area);
        // Row by row, west to east: one run of blocks per row of blocks.
        for (size_t first = 0; first < blocks.size();) {
            const uint32_t blockRow = blocks[first].key / BlocksPerRow;
            size_t end = first;
            while (end < blocks.size() && blocks[end].key / BlocksPerRow == blockRow)
                ++end;
            const int64_t top = std::max<int64_t>(area.top, int64_t{ blockRow } * MapBlock::Side);
            const int64_t bottom = std::min<int64_t>(area.bottom, int64_t{ blockRow } * MapBlock::Side + MapBlock::Side - 1);
            for (int64_t y = top; y <= bottom; ++y) {
                for (size_t i = first; i < end; ++i) {
                    const int64_t blockColumn = blocks[i].key % BlocksPerRow;
                    const int64_t left = std::max<int64_t>(area.left, blockColumn * MapBlock::Side);
                    const int64_t right = std::min<int64_t>(area.right, blockColumn * MapBlock::Side + MapBlock::Side - 1);
                    for (int64_t x = left; x <= right; ++x) {
                        const Position position(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(z));
                        appendSpectators(blocks[i].block->tiles[MapBlock::slotOf(position)], spectators, seenIds);
                    }
                }
            }
            first = end;
        }
    }
    return spectators;
}

// The floor's blocks that overlap the area, by key (north to south, then west
// to east): probed one by one for a small area, filtered from the floor's own
// list for a large one.
std::vector<Map::KeyedBlock> Map::blocksIn(const MapFloor& floor, const SquareArea& area)
{
    const int64_t firstColumn = area.left / MapBlock::Side;
    const int64_t lastColumn = area.right / MapBlock::Side;
    const int64_t firstRow = area.top / MapBlock::Side;
    const int64_t lastRow = area.bottom / MapBlock::Side;
    std::vector<KeyedBlock> blocks;
    if ((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) <= static_cast<int64_t>(floor.tileBlocks.size())) {
        for (int64_t row = firstRow; row <= lastRow; ++row)
            for (int64_t column = firstColumn; column <= lastColumn; ++column) {
                const auto key = static_cast<uint32_t>(row * BlocksPerRow + column);
                if (const auto it = floor.tileBlocks.find(key); it != floor.tileBlocks.end())
                    blocks.push_back({ key, it->second.get() });
            }
        return blocks;
    }
    for (const auto& [key, block] : floor.tileBlocks) {
        const int64_t row = key / BlocksPerRow;
        const int64_t column = key % BlocksPerRow;
        if (row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn)
            blocks.push_back({ key, block.get() });
    }
    std::sort(blocks.begin(), blocks.end(), [](const KeyedBlock& a, const KeyedBlock& b) { return a.key < b.key; });
    return blocks;
}

std::vector<CreaturePtr> Map::getSpectatorsByPattern(const Position& center, const std::string& pattern, Kvc::Direction direction) const
{
    const auto rows = readPattern(pattern, direction);
    if (!rows)
        return {};
    std::vector<CreaturePtr> spectators;
    spectators.reserve(m_creaturesById.size());
    boost::unordered_flat_set<uint32_t>& seenIds = seenIdsScratch(m_creaturesById.size());

    const int64_t top = int64_t{ center.y } - static_cast<int64_t>(rows->size() / 2);
    const int64_t left = int64_t{ center.x } - static_cast<int64_t>(rows->front().size() / 2);
    for (size_t r = 0; r < rows->size(); ++r) {
        const int64_t y = top + static_cast<int64_t>(r);
        for (size_t c = 0; c < (*rows)[r].size(); ++c) {
            const int64_t x = left + static_cast<int64_t>(c);
            // No tile lies past the ends of int32.
            if ((*rows)[r][c] && x >= 0 && y >= 0 && x <= std::numeric_limits<int32_t>::max() && y <= std::numeric_limits<int32_t>::max())
                appendSpectators(tileAt(Position(static_cast<int32_t>(x), static_cast<int32_t>(y), center.z)), spectators, seenIds);
        }
    }
    return spectators;
}

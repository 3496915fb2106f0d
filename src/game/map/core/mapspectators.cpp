#include "game/map/core/map.h"

#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>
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

struct PlacedBlock
{
    int64_t row;
    int64_t column;
    const MapBlock* block;
};

std::vector<PlacedBlock>& placedBlocksScratch()
{
    thread_local std::vector<PlacedBlock> blocks;
    blocks.clear();
    return blocks;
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

    // Only squares 0..65534 can hold a tile: the scan stays within them.
    const int64_t firstX = std::max<int64_t>(int64_t{ center.x } - minXRange, 0);
    const int64_t lastX = std::min<int64_t>(int64_t{ center.x } + maxXRange, 65534);
    const int64_t firstY = std::max<int64_t>(int64_t{ center.y } - minYRange, 0);
    const int64_t lastY = std::min<int64_t>(int64_t{ center.y } + maxYRange, 65534);

    const int firstFloor = multiFloor ? getHighestAwareFloor() : center.z;
    const int lastFloor = multiFloor ? getDeepestAwareFloor() : center.z;
    for (int z = firstFloor; z <= lastFloor; ++z) {
        const MapFloor* floor = floorOf(static_cast<uint8_t>(z));
        if (!floor || floor->tileBlocks.empty())
            continue;
        // Scan block row by block row, visiting only the blocks that exist:
        // a wide range costs what the floor holds, not what the range spans.
        const int64_t side = MapBlock::Side;
        const int64_t firstColumn = firstX / side, lastColumn = lastX / side;
        const int64_t firstRow = firstY / side, lastRow = lastY / side;
        const bool probe = (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) <= static_cast<int64_t>(floor->tileBlocks.size());
        std::vector<PlacedBlock>& blocks = placedBlocksScratch();
        if (probe) {
            for (int64_t row = firstRow; row <= lastRow; ++row)
                for (int64_t column = firstColumn; column <= lastColumn; ++column)
                    if (const auto it = floor->tileBlocks.find(static_cast<uint32_t>(row * 2048 + column)); it != floor->tileBlocks.end())
                        blocks.push_back({ row, column, it->second.get() });
        } else {
            for (const auto& [key, block] : floor->tileBlocks) {
                const int64_t row = key / 2048, column = key % 2048;
                if (row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn)
                    blocks.push_back({ row, column, block.get() });
            }
            std::sort(blocks.begin(), blocks.end(),
                      [](const PlacedBlock& l, const PlacedBlock& r) { return std::tie(l.row, l.column) < std::tie(r.row, r.column); });
        }
        for (size_t first = 0, end = 0; first < blocks.size(); first = end) {
            const int64_t row = blocks[first].row;
            for (end = first; end < blocks.size() && blocks[end].row == row; ++end) {}
            for (int64_t y = std::max(firstY, row * side); y <= std::min(lastY, row * side + side - 1); ++y) {
                for (size_t i = first; i < end; ++i) {
                    const int64_t column = blocks[i].column;
                    for (int64_t x = std::max(firstX, column * side); x <= std::min(lastX, column * side + side - 1); ++x) {
                        const Position position(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(z));
                        appendSpectators(blocks[i].block->tiles[MapBlock::slotOf(position)], spectators, seenIds);
                    }
                }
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

    // A centre at the edge of int puts part of the pattern outside every map.
    const int64_t top = int64_t(center.y) - static_cast<int64_t>(rows->size() / 2);
    const int64_t left = int64_t(center.x) - static_cast<int64_t>(rows->front().size() / 2);
    constexpr int64_t Low = std::numeric_limits<int32_t>::min(), High = std::numeric_limits<int32_t>::max();
    for (size_t r = 0; r < rows->size(); ++r) {
        const int64_t y = top + static_cast<int64_t>(r);
        if (y < Low || y > High)
            continue;
        for (size_t c = 0; c < (*rows)[r].size(); ++c) {
            const int64_t x = left + static_cast<int64_t>(c);
            if ((*rows)[r][c] && x >= Low && x <= High)
                appendSpectators(tileAt(Position(static_cast<int32_t>(x), static_cast<int32_t>(y), center.z)), spectators,
                                 seenIds);
        }
    }
    return spectators;
}

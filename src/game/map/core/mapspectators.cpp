#include "game/map/core/map.h"

#include "app/core/logger.h"
#include "game/base/gameconfig.h"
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

// Keeps the first entry of every id. Queries run often: one set per thread
// keeps its buckets between them.
void dropRepeatedIds(std::vector<CreaturePtr>& spectators, size_t knownCreatures)
{
    thread_local boost::unordered_flat_set<uint32_t> seenIds;
    seenIds.clear();
    seenIds.reserve(std::max(knownCreatures, spectators.size()));
    size_t kept = 0;
    for (CreaturePtr& creature : spectators)
        if (seenIds.insert(creature->getCreatureId()).second)
            spectators[kept++] = std::move(creature);
    spectators.resize(kept);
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

namespace {

std::vector<CreatureTile>::iterator findSquare(std::vector<CreatureTile>& list, uint32_t square)
{
    return std::lower_bound(list.begin(), list.end(), square, [](const CreatureTile& entry, uint32_t key) { return entry.square < key; });
}

} // namespace

void Map::onStackCreaturesChanged(Tile& tile)
{
    const Position& position = tile.getPosition();
    // Position::isValid, inline: every step passes here twice.
    const bool valid = static_cast<uint32_t>(position.x) <= 65534 && static_cast<uint32_t>(position.y) <= 65534 &&
                       position.z <= g_gameConfig.getMapMaxZ();
    MapFloor* floor = valid ? floorOf(position.z) : nullptr;
    if (!floor)
        return;
    std::vector<CreatureTile>& list = floor->creatureTiles;
    const uint32_t square = CreatureTile::squareOf(position.x, position.y);
    // A square has one entry at most: the hinted one, when it is that
    // square's, is the one the search would find.
    const uint32_t hint = tile.getCreatureEntryHint();
    const auto it = hint < list.size() && list[hint].square == square ? list.begin() + hint : findSquare(list, square);
    tile.setCreatureEntryHint(static_cast<uint32_t>(it - list.begin()));
    const bool listed = it != list.end() && it->square == square;
    // A tile leaves the list as it leaves its slot: a listed one is in its
    // slot, with no look at the slot needed.
    const bool own = listed && it->tile.get() == &tile;
    if (tile.getLastCreatureIndex() == -1) {
        // Kept rather than erased and made again: the list stays in place.
        if (own && !it->vacant) {
            it->vacant = true;
            ++floor->vacantCreatureTiles;
            dropVacantCreatureTiles(*floor);
        }
        return;
    }
    if (own) {
        occupy(*floor, *it);
        return;
    }
    // A tile outside the slots (a copy, a replaced tile) is not on this map.
    const TilePtr& held = tileAt(position);
    if (held.get() != &tile)
        return;
    if (listed) {
        occupy(*floor, *it);
        it->tile = held;
    } else {
        list.insert(it, { square, false, held });
    }
}

void Map::unlistCreatureTile(const Tile& tile)
{
    const Position& position = tile.getPosition();
    MapFloor* floor = position.isValid() ? floorOf(position.z) : nullptr;
    if (!floor)
        return;
    std::vector<CreatureTile>& list = floor->creatureTiles;
    const auto it = findSquare(list, CreatureTile::squareOf(position.x, position.y));
    if (it == list.end() || it->tile.get() != &tile)
        return;
    if (it->vacant)
        --floor->vacantCreatureTiles;
    list.erase(it);
}

void Map::occupy(MapFloor& floor, CreatureTile& entry)
{
    if (!entry.vacant)
        return;
    entry.vacant = false;
    --floor.vacantCreatureTiles;
}

// Vacant entries cost the spectator queries a step each: once they are
// most of the list, they go in one pass.
void Map::dropVacantCreatureTiles(MapFloor& floor)
{
    constexpr uint32_t FewVacant = 16;
    if (floor.vacantCreatureTiles <= FewVacant || floor.vacantCreatureTiles * 2 <= floor.creatureTiles.size())
        return;
    std::erase_if(floor.creatureTiles, [](const CreatureTile& entry) { return entry.vacant; });
    floor.vacantCreatureTiles = 0;
}

// The tile's creatures top-most first, as Tile::appendCreatures gives them,
// each id of the tile once. A creature can stand in two stacks only when one
// of them is not at its position: such a stack sets maybeRepeated, and only
// then does the query pay for a pass over the ids.
void Map::appendSpectators(const TilePtr& tile, std::vector<CreaturePtr>& out, bool& maybeRepeated)
{
    if (!tile || !tile->hasCreatures())
        return;
    const ThingList& things = tile->getThings();
    const Position& position = tile->getPosition();
    const size_t tileFirst = out.size();
    const int first = tile->getFirstCreatureIndex();
    for (int i = tile->getLastCreatureIndex(); i >= first && i >= 0; --i) {
        const ThingPtr& thing = things[static_cast<size_t>(i)];
        if (!thing->isCreature())
            continue;
        auto* creature = static_cast<Creature*>(thing.get());
        if (creature->getPosition() != position)
            maybeRepeated = true;
        const uint32_t id = creature->getCreatureId();
        if (std::none_of(out.begin() + static_cast<std::ptrdiff_t>(tileFirst), out.end(),
                         [id](const CreaturePtr& each) { return each->getCreatureId() == id; }))
            out.emplace_back(thing, creature);
    }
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
    bool maybeRepeated = false;

    // Only squares 0..65534 can hold a tile: the scan stays within them.
    const int64_t firstX = std::max<int64_t>(int64_t{ center.x } - minXRange, 0);
    const int64_t lastX = std::min<int64_t>(int64_t{ center.x } + maxXRange, 65534);
    const int64_t firstY = std::max<int64_t>(int64_t{ center.y } - minYRange, 0);
    const int64_t lastY = std::min<int64_t>(int64_t{ center.y } + maxYRange, 65534);

    if (firstX > lastX || firstY > lastY)
        return spectators;

    const int firstFloor = multiFloor ? getHighestAwareFloor() : center.z;
    const int lastFloor = multiFloor ? getDeepestAwareFloor() : center.z;
    for (int z = firstFloor; z <= lastFloor; ++z) {
        const MapFloor* floor = floorOf(static_cast<uint8_t>(z));
        if (!floor || floor->blocks().empty())
            continue;
        // Fewer creature tiles than squares: walk those in key order, which is
        // the row order of the scan below.
        if (static_cast<int64_t>(floor->creatureTiles.size()) < (lastX - firstX + 1) * (lastY - firstY + 1)) {
            const std::vector<CreatureTile>& list = floor->creatureTiles;
            const uint32_t firstSquare = CreatureTile::squareOf(firstX, firstY);
            const uint32_t lastSquare = CreatureTile::squareOf(lastX, lastY);
            auto it = std::lower_bound(list.begin(), list.end(), firstSquare,
                                       [](const CreatureTile& entry, uint32_t key) { return entry.square < key; });
            for (; it != list.end() && it->square <= lastSquare; ++it) {
                const int64_t x = it->square & 0xFFFF;
                if (x < firstX || x > lastX)
                    continue;
                if (!it->vacant)
                    appendSpectators(it->tile, spectators, maybeRepeated);
            }
            continue;
        }
        // Scan block row by block row, visiting only the blocks that exist:
        // a wide range costs what the floor holds, not what the range spans.
        const int64_t side = MapBlock::Side;
        const int64_t firstColumn = firstX / side, lastColumn = lastX / side;
        const int64_t firstRow = firstY / side, lastRow = lastY / side;
        const bool probe = (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) <= static_cast<int64_t>(floor->blocks().size());
        std::vector<PlacedBlock>& blocks = placedBlocksScratch();
        if (probe) {
            for (int64_t row = firstRow; row <= lastRow; ++row)
                for (int64_t column = firstColumn; column <= lastColumn; ++column)
                    if (const MapBlock* block = floor->findBlock(static_cast<uint32_t>(row * 2048 + column)))
                        blocks.push_back({ row, column, block });
        } else {
            for (const auto& [key, block] : floor->blocks()) {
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
                        appendSpectators(blocks[i].block->tiles[MapBlock::slotOf(position)], spectators, maybeRepeated);
                    }
                }
            }
        }
    }
    if (maybeRepeated)
        dropRepeatedIds(spectators, m_creaturesById.size());
    return spectators;
}

std::vector<CreaturePtr> Map::getSpectatorsByPattern(const Position& center, const std::string& pattern, Kvc::Direction direction) const
{
    const auto rows = readPattern(pattern, direction);
    if (!rows)
        return {};
    std::vector<CreaturePtr> spectators;
    spectators.reserve(m_creaturesById.size());
    bool maybeRepeated = false;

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
                                 maybeRepeated);
        }
    }
    if (maybeRepeated)
        dropRepeatedIds(spectators, m_creaturesById.size());
    return spectators;
}

#include "game/map/core/map.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/session/gamesoundhooks.h"
#include "game/creatures/localplayer.h"
#include "game/map/minimap/minimap.h"
#include "game/map/core/tile.h"
#include "game/map/core/tileslabs.h"
#include "game/objects/statictext.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <algorithm>
#include <cmath>
#include <utility>

Map g_map;

namespace {

// A square in storage order, floor, block and slot, as one number that
// gives the square back.
uint64_t storageKeyOf(const Position& position)
{
    return uint64_t{ position.z } << 40 | uint64_t{ MapBlock::keyOf(position) } << 10 | MapBlock::slotOf(position);
}

Position squareOfStorageKey(uint64_t key)
{
    const auto block = static_cast<uint32_t>(key >> 10 & 0x3FFFFFFF);
    const auto slot = static_cast<uint32_t>(key & 1023);
    return Position(static_cast<uint16_t>(block % 2048 * MapBlock::Side + slot % MapBlock::Side),
                    static_cast<uint16_t>(block / 2048 * MapBlock::Side + slot / MapBlock::Side), static_cast<uint8_t>(key >> 40));
}

// Position::isValid without the call: each described square asks it a few times.
bool squareInRange(const Position& position)
{
    return static_cast<uint32_t>(position.x) <= 65534 && static_cast<uint32_t>(position.y) <= 65534 &&
           position.z <= g_gameConfig.getMapMaxZ();
}

// A description cleans and makes thousands of tiles at a time.
TilePtr makeTile(const Position& position)
{
    return std::allocate_shared<Tile>(TileSlabs::Allocator<Tile>(), position);
}

}

// By index and holding each view: a view may unregister itself when told.
template<typename Visit>
void Map::forEachView(Visit&& visit)
{
    for (size_t i = 0; i < m_mapViews.size(); ++i) {
        const MapViewPtr view = m_mapViews[i];
        visit(*view);
    }
}

Map::Map() : m_lifetime(std::make_shared<Map*>(this)) {}

Map::~Map()
{
    if (&mapServices() == this)
        setMapServices(nullptr);
    if (&tileLookup() == &m_lookup)
        setTileLookup(nullptr);
}

void Map::init()
{
    m_floors.clear();
    m_floors.resize(static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1);
    m_floorCount = m_floors.size();
    m_sweptAreasValid = false;
    setMapServices(this);
    setTileLookup(&m_lookup);
    restoreDefaultAwareRange();
    installInputListener();
}

void Map::shutdown()
{
    cleanSession();
    if (&mapServices() == this)
        setMapServices(nullptr);
    if (&tileLookup() == &m_lookup)
        setTileLookup(nullptr);
}

MapFloor* Map::floorOf(uint8_t z)
{
    return z < m_floors.size() ? &m_floors[z] : nullptr;
}

const MapFloor* Map::floorOf(uint8_t z) const
{
    return z < m_floors.size() ? &m_floors[z] : nullptr;
}

TilePtr* Map::slotOf(const Position& position, bool create, MapBlock** block)
{
    return squareInRange(position) ? slotInRange(position, create, block) : nullptr;
}

TilePtr* Map::slotInRange(const Position& position, bool create, MapBlock** block)
{
    MapFloor* floor = floorOf(position.z);
    if (!floor)
        return nullptr;
    const uint32_t key = MapBlock::keyOf(position);
    MapBlock* found = floor->findBlock(key);
    if (!found) {
        if (!create)
            return nullptr;
        std::unique_ptr<MapBlock> made;
        if (m_spareBlocks.empty()) {
            made = std::make_unique<MapBlock>();
        } else {
            made = std::move(m_spareBlocks.back());
            m_spareBlocks.pop_back();
        }
        made->paths.forgetAll();
        found = &floor->addBlock(key, std::move(made));
    }
    if (block)
        *block = found;
    return &found->tiles[MapBlock::slotOf(position)];
}

const TilePtr& Map::createTile(const Position& position)
{
    MapBlock* block = nullptr;
    TilePtr* slot = slotOf(position, true, &block);
    if (!slot)
        return nullTile();
    if (*slot) {
        unlistCreatureTile(**slot);
        block->paths.forget(MapBlock::slotOf(position));
    } else {
        ++block->tileCount;
    }
    *slot = makeTile(position);
    noteNewTile(position);
    return *slot;
}

// Flattened, as the other steps each described square takes: the slot
// lookup and the note of a new tile are a few instructions inline.
[[gnu::flatten]] const TilePtr& Map::acquireTile(const Position& position)
{
    MapBlock* block = nullptr;
    TilePtr* slot = slotOf(position, true, &block);
    if (!slot)
        return nullTile();
    if (!*slot)
        fillSlot(*slot, *block, position);
    return *slot;
}

void Map::fillSlot(TilePtr& slot, MapBlock& block, const Position& position)
{
    if (!m_spareTiles.empty()) {
        m_spareTiles.back()->resetForReuse(position);
        slot = std::move(m_spareTiles.back());
        m_spareTiles.pop_back();
    } else {
        slot = makeTile(position);
    }
    ++block.tileCount;
    noteNewTile(position);
}

[[gnu::flatten]] void Map::cleanTile(const Position& position)
{
    if (!squareInRange(position))
        return;
    MapBlock* block = nullptr;
    TilePtr* slot = slotInRange(position, false, &block);
    if (slot)
        prefetchBelow(*block, static_cast<size_t>(slot - block->tiles.data()));
    if (slot && *slot) {
        if ((*slot)->cleansQuietly()) {
            (*slot)->clean();
            dropCleanedTile(*slot, *block);
        } else {
            const TilePtr tile = *slot;
            tile->clean();
            // The clean may have run scripts that changed the slot.
            slot = slotInRange(position, false, &block);
            if (slot && *slot == tile)
                dropCleanedTile(*slot, *block);
        }
        // A clean tells the minimap nothing: no item comes with it.
        notifyViews(position, nullptr, TileCleaned);
    } else {
        updateMinimapTile(position, nullptr);
    }
    noteCleanedTexts(position);
    gameSoundHooks().addItemAmbientPosition(position);
}

void Map::noteCleanedTexts(const Position& position)
{
    if (m_textBatchDepth > 0)
        m_textBatchSquares.push_back(position);
    else
        postStaticTextsCleaned({ position });
}

namespace {

constexpr size_t SpareTilesKept = 512;

}

// Flattened like cleanTile, whose steps it takes with addItemRecords'.
[[gnu::flatten]] bool Map::replaceWithRecords(const Position& position, std::span<ItemRecord> records)
{
    MapBlock* block = nullptr;
    TilePtr* slot = records.empty() || !squareInRange(position) ? nullptr : slotInRange(position, true, &block);
    if (!slot)
        return false;
    TilePtr& tile = *slot;
    // The common square, records alone that only the slot holds, is
    // cleaned, given to the spares and taken straight back: renewed in place.
    const bool renewed = tile && tile.use_count() == 1 && m_spareTiles.size() < SpareTilesKept &&
                         !g_game.isTileThingLuaCallback() && tile->renewQuietRecords(position);
    if (!renewed && tile && !tile->cleansQuietly())
        return false;
    // Records lie in the tile itself: no things below to bring, and the
    // look at the tile below for them costs more than it saves.
    prefetchTwoRowsDown(*block, static_cast<size_t>(slot - block->tiles.data()));
    if (renewed) {
        notifyViews(position, nullptr, TileCleaned);
        noteCleanedTexts(position);
        noteNewTile(position);
    } else if (tile) {
        tile->clean();
        if (!takesAsSpare(tile)) {
            // Held elsewhere or not like new: the clean gives it up or keeps
            // it as the two steps do.
            dropCleanedTile(tile, *block);
            notifyViews(position, nullptr, TileCleaned);
            noteCleanedTexts(position);
            gameSoundHooks().addItemAmbientPosition(position);
            addItemRecords(position, records, 0);
            return true;
        }
        notifyViews(position, nullptr, TileCleaned);
        noteCleanedTexts(position);
        tile->resetForReuse(position);
        noteNewTile(position);
    } else {
        // A batch's minimap keeps a square's last word, the records' tile;
        // at once, it hears of the clean first.
        if (m_textBatchDepth == 0 || g_game.isTileThingLuaCallback())
            updateMinimapTile(position, nullptr);
        noteCleanedTexts(position);
        fillSlot(tile, *block, position);
    }
    // The item sounds look at the square once both steps are done: once
    // for the clean and the records tells them as much as once for each.
    if (!tile->appendRecords(records)) {
        gameSoundHooks().addItemAmbientPosition(position);
        addRecordsAsItems(position, records, 0);
        return true;
    }
    noteRecordsAdded(position, *tile, records.size());
    return true;
}

void Map::noteRecordsAdded(const Position& position, const Tile& tile, size_t count)
{
    // The views hear of each, without the item: none is made, and a view
    // reads nothing of a thing added.
    if (!m_mapViews.empty())
        for (size_t i = 0; i < count; ++i)
            notifyViews(position, nullptr, TileThingAdded);
    updateMinimapTile(position, &tile);
    gameSoundHooks().addItemAmbientPosition(position);
}

namespace {

// Tiles and things are made with their count of references just before
// them: the line before an object's address holds both.
void prefetchLine(const void* object, uintptr_t offset)
{
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(object) + offset - 16));
}

}

void Map::prefetchTwoRowsDown(const MapBlock& block, size_t slot)
{
    constexpr size_t Row = MapBlock::Side;
    if (slot + 2 * Row < block.tiles.size()) {
        if (const Tile* tile = block.tiles[slot + 2 * Row].get()) {
            prefetchLine(tile, 0);
            prefetchLine(tile, 64);
        }
    }
}

// A description walks each column north to south: the squares below in the
// block come next. The tile two rows down and the things of the one below
// are on their way while this square is read; the clean of the next reads
// both through chains of pointers.
void Map::prefetchBelow(const MapBlock& block, size_t slot)
{
    constexpr size_t Row = MapBlock::Side;
    prefetchTwoRowsDown(block, slot);
    if (slot + Row < block.tiles.size()) {
        // A stack of records lies in the tile itself; only things are apart,
        // and asking a tile of records for them would make them.
        if (const Tile* tile = block.tiles[slot + Row].get(); tile && !tile->holdsRecords())
            for (const ThingPtr& thing : tile->getThings()) {
                prefetchLine(thing.get(), 0);
                prefetchLine(thing.get(), 64);
            }
    }
}

void Map::dropCleanedTile(TilePtr& slot, MapBlock& block)
{
    Tile& tile = *slot;
    const size_t index = static_cast<size_t>(&slot - block.tiles.data());
    // The common square, emptied and held by its slot alone, goes straight
    // to the spares: what the checks below ask, a reusable tile answers.
    if (takesAsSpare(slot)) {
        m_spareTiles.push_back(std::move(slot));
        --block.tileCount;
        block.paths.forget(index);
        return;
    }
    if (!tile.isEmpty() || !tile.getWalkingCreatures().empty() || !tile.getEffects().empty() || tile.hasAttachedEffects())
        return;
    // The creature list holds its tiles: one that only its slot holds is not listed.
    if (slot.use_count() != 1)
        unlistCreatureTile(tile);
    // A description puts the square's things down next: the tile is
    // kept for them rather than made again.
    offerSpareTile(std::move(slot));
    --block.tileCount;
    block.paths.forget(index);
}

void Map::offerSpareBlock(std::unique_ptr<MapBlock> block)
{
    // A walk to and fro over a block's edge empties and fills it again.
    constexpr size_t SpareBlocksKept = 4;
    if (block && block->tileCount == 0 && m_spareBlocks.size() < SpareBlocksKept)
        m_spareBlocks.push_back(std::move(block));
}

bool Map::takesAsSpare(const TilePtr& tile) const
{
    return tile.use_count() == 1 && m_spareTiles.size() < SpareTilesKept && tile->isReusable();
}

void Map::offerSpareTile(TilePtr&& tile)
{
    TilePtr taken = std::move(tile);
    if (takesAsSpare(taken))
        m_spareTiles.push_back(std::move(taken));
}

Map::DescriptionBatch::DescriptionBatch(Map& map) : m_map(map)
{
    ++m_map.m_textBatchDepth;
}

[[gnu::flatten]] Map::DescriptionBatch::~DescriptionBatch()
{
    if (--m_map.m_textBatchDepth > 0)
        return;
    g_minimap.updateTiles(m_map.m_minimapBatch);
    m_map.m_minimapBatch.clear();
    // The task takes the list itself and hands its room back when done,
    // for the next description to fill. Until it has (several descriptions
    // a frame), the task takes a copy of its own size instead: the list
    // keeps its room.
    std::vector<Position>& cleaned = m_map.m_textBatchSquares;
    if (cleaned.empty())
        return;
    if (m_map.m_spareTextSquares.capacity() < cleaned.size()) {
        m_map.postStaticTextsCleaned(std::vector<Position>(cleaned.begin(), cleaned.end()));
        cleaned.clear();
        return;
    }
    std::vector<Position> taken = std::exchange(cleaned, std::move(m_map.m_spareTextSquares));
    cleaned.clear();
    m_map.postStaticTextsCleaned(std::move(taken));
}

void Map::postStaticTextsCleaned(std::vector<Position> positions)
{
    postTextTask([positions = std::move(positions)](Map& map) mutable {
        if (!map.m_staticTexts.empty()) {
            const auto before = [](const Position& a, const Position& b) {
                return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x);
            };
            std::sort(positions.begin(), positions.end(), before);
            std::erase_if(map.m_staticTexts, [&](const std::shared_ptr<StaticText>& text) {
                return text->getMode() == Kvc::MessageMode::None &&
                       std::binary_search(positions.begin(), positions.end(), text->getPosition(), before);
            });
        }
        // Text tasks and descriptions never overlap: the batch's next list.
        if (positions.capacity() > map.m_spareTextSquares.capacity()) {
            positions.clear();
            map.m_spareTextSquares = std::move(positions);
        }
    });
}

void Map::forEachTile(const std::function<bool(const TilePtr&)>& visit) const
{
    for (const MapFloor& floor : m_floors)
        for (const auto& [key, block] : floor.blocks())
            for (const TilePtr& tile : block->tiles)
                if (tile && !visit(tile))
                    return;
}

std::vector<TilePtr> Map::getTiles(int8_t floor) const
{
    std::vector<TilePtr> tiles;
    if (floor < 0) {
        forEachTile([&](const TilePtr& tile) {
            tiles.push_back(tile);
            return true;
        });
        return tiles;
    }
    if (const MapFloor* stored = floorOf(static_cast<uint8_t>(floor)))
        for (const auto& [key, block] : stored->blocks())
            for (const TilePtr& tile : block->tiles)
                if (tile)
                    tiles.push_back(tile);
    return tiles;
}

size_t Map::getBlockCount(uint8_t floor) const
{
    const MapFloor* stored = floorOf(floor);
    return stored ? stored->blocks().size() : 0;
}

void Map::setCentralPosition(const Position& position)
{
    if (position == m_centralPosition)
        return;
    const Position old = m_centralPosition;
    m_centralPosition = position;
    removeUnawareThings();

    const double distance = std::hypot(static_cast<double>(position.x) - old.x, static_cast<double>(position.y) - old.y);
    if (!old.isValid() || old.z != position.z || distance > 1.5)
        gameSoundHooks().requestItemAmbientReevaluation();

    g_dispatcher.addEvent([weak = std::weak_ptr<Map*>(m_lifetime)] {
        if (const auto self = weak.lock())
            (*self)->checkForcedPlayerPosition();
    });

    forEachView([&](MapView& view) { view.onCentralPositionChange(position); });
}

// The server may have moved the player with a message that named only the
// new central position; the player follows it.
void Map::checkForcedPlayerPosition()
{
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    if (!player)
        return;
    const Position position = player->getPreWalkPosition();
    if (position == m_centralPosition)
        return;
    const TilePtr& tile = tileAt(position);
    if (tile && tile->getThingStackPos(player) >= 0)
        return;
    player->onDisappear();
    player->setPosition(m_centralPosition);
    player->onAppear();
    g_logger.debug("Forced player position update");
}

void Map::applyAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareThings();
}

void Map::restoreDefaultAwareRange()
{
    const Size& viewport = g_gameConfig.getMapViewPort();
    m_awareRange.left = static_cast<uint8_t>(viewport.width);
    m_awareRange.top = static_cast<uint8_t>(viewport.height);
    m_awareRange.right = static_cast<uint8_t>(viewport.width + 1);
    m_awareRange.bottom = static_cast<uint8_t>(viewport.height + 1);
    removeUnawareThings();
}

uint8_t Map::getHighestAwareFloor() const
{
    if (m_centralPosition.z > g_gameConfig.getMapSeaFloor())
        return static_cast<uint8_t>(m_centralPosition.z - g_gameConfig.getMapAwareUndergroundFloorRange());
    return 0;
}

uint8_t Map::getDeepestAwareFloor() const
{
    if (m_centralPosition.z > g_gameConfig.getMapSeaFloor())
        return static_cast<uint8_t>(
            std::min<int>(g_gameConfig.getMapMaxZ(), m_centralPosition.z + g_gameConfig.getMapAwareUndergroundFloorRange()));
    return g_gameConfig.getMapSeaFloor();
}

Map::AwareArea Map::awareAreaOf(uint8_t z, const AwareRange& range) const
{
    AwareArea area;
    const AwareRange& own = m_awareRange;
    if (range.left == own.left && range.top == own.top && range.right == own.right && range.bottom == own.bottom) {
        if (m_centralPosition.z > g_gameConfig.getMapSeaFloor()) {
            if (z < getHighestAwareFloor() || z > getDeepestAwareFloor())
                return area;
        } else if (z > g_gameConfig.getMapSeaFloor()) {
            return area;
        }
    }
    area.shift = z - m_centralPosition.z;
    // Stepping down to the central floor passes every floor on the way.
    if (area.shift < 0 && m_centralPosition.z > g_gameConfig.getMapMaxZ())
        return area;
    area.any = true;
    area.left = int64_t{ m_centralPosition.x } - range.left;
    area.right = int64_t{ m_centralPosition.x } + range.right;
    area.top = int64_t{ m_centralPosition.y } - range.top;
    area.bottom = int64_t{ m_centralPosition.y } + range.bottom;
    area.settle();
    return area;
}

// A square is aware when, brought to the central floor along the covering
// diagonal (x and y grow by one per floor up) with each step within the
// map's bounds, it lies in the bounds: one test on x and one on y.
void Map::AwareArea::settle()
{
    const auto run = [this](int64_t low, int64_t high) {
        int64_t first = low - shift;
        int64_t last = high - shift;
        if (shift > 0) {
            first = std::max<int64_t>(first, -1);
            last = std::min<int64_t>(last, 65535 - shift);
        } else if (shift < 0) {
            first = std::max<int64_t>(first, -shift);
            last = std::min<int64_t>(last, 65536);
        }
        return std::pair{ first, last };
    };
    std::tie(firstX, lastX) = any ? run(left, right) : std::pair<int64_t, int64_t>{ 0, -1 };
    std::tie(firstY, lastY) = any ? run(top, bottom) : std::pair<int64_t, int64_t>{ 0, -1 };
}

bool Map::isInAwareRange(const Position& position, const AwareRange& range) const
{
    return awareAreaOf(position.z, range).contains(position.x, position.y);
}

void Map::removeUnawareThings()
{
    std::vector<CreaturePtr> unaware;
    for (const auto& [id, creature] : m_creaturesById)
        if (!isInAwareRange(creature->getPosition()))
            unaware.push_back(creature);
    for (const CreaturePtr& creature : unaware)
        removeThing(creature);

    dropUnawareStaticTexts();

    if (g_gameHook.getFeature(Kvc::GameKeepUnawareTiles))
        return;

    AwareRange range = m_awareRange;
    if (g_gameHook.getFeature(Kvc::GameMapCache)) {
        range.left = static_cast<uint8_t>(range.left * 4);
        range.top = static_cast<uint8_t>(range.top * 4);
        range.right = static_cast<uint8_t>(range.right * 4);
        range.bottom = static_cast<uint8_t>(range.bottom * 4);
    }

    const bool dropped = m_sweptAreasValid && m_sweptAreas.size() == m_floors.size() ? sweepLeftSquares(range)
                                                                                      : sweepEveryBlock(range);
    if (dropped)
        gameSoundHooks().requestItemAmbientReevaluation();
}

// A map walks by a row at a time: beside the tiles made since, only the
// squares that just left the area can hold an unaware tile.
namespace {

constexpr size_t MaxTilesNotedOutside = 4096;

}

void Map::noteNewTile(const Position& position)
{
    if (!m_sweptAreasValid || position.z >= m_sweptAreas.size() || m_sweptAreas[position.z].contains(position.x, position.y))
        return;
    if (m_tilesMadeOutside.size() >= MaxTilesNotedOutside) {
        m_sweptAreasValid = false;
        m_tilesMadeOutside.clear();
        return;
    }
    m_tilesMadeOutside.push_back(position);
}

bool Map::dropUnawareTile(const Position& position, const AwareArea& area)
{
    if (area.contains(position.x, position.y))
        return false;
    MapBlock* block = nullptr;
    TilePtr* slot = slotOf(position, false, &block);
    if (!slot || !*slot)
        return false;
    const bool empty = (*slot)->isEmpty();
    if (empty || (*slot)->cleansQuietly()) {
        // No script runs: the slot's own reference is taken, not copied
        // (each copy is a locked step, and a row leaves over a hundred).
        if (!empty)
            (*slot)->clean();
        TilePtr tile = std::move(*slot);
        // Held here alone: any further holder may be the creature list.
        if (tile.use_count() > 1)
            unlistCreatureTile(*tile);
        --block->tileCount;
        block->paths.forget(MapBlock::slotOf(position));
        notifyViews(position, nullptr, TileCleaned);
        // The squares entering the area take it.
        offerSpareTile(std::move(tile));
        return true;
    }
    const TilePtr tile = *slot;
    tile->clean();
    // A clean that ran scripts may have changed the slot.
    slot = slotOf(position, false, &block);
    if (slot && *slot == tile) {
        // Held by the slot and here: any further holder may be the creature list.
        if (tile.use_count() > 2)
            unlistCreatureTile(*tile);
        slot->reset();
        --block->tileCount;
        block->paths.forget(MapBlock::slotOf(position));
    }
    notifyViews(position, nullptr, TileCleaned);
    return true;
}

bool Map::sweepLeftSquares(const AwareRange& range)
{
    // Taken, not borrowed: tiles made by scripts run from a clean are noted
    // against the new areas, for the next sweep.
    std::vector<uint64_t> keys = std::move(m_sweepKeys);
    keys.clear();
    std::vector<AwareArea>& areas = m_nextAreas;
    areas.resize(m_floors.size());
    for (uint8_t z = 0; z < m_floors.size(); ++z) {
        areas[z] = awareAreaOf(z, range);
        const AwareArea& old = m_sweptAreas[z];
        if (!old.any || m_floors[z].blocks().empty())
            continue;
        const AwareArea& area = areas[z];
        const int64_t left = std::max<int64_t>(0, old.left - old.shift);
        const int64_t right = std::min<int64_t>(65535, old.right - old.shift);
        const int64_t top = std::max<int64_t>(0, old.top - old.shift);
        const int64_t bottom = std::min<int64_t>(65535, old.bottom - old.shift);
        // Block by block in key order, each block's squares in slot order:
        // the keys come in storage order. A row's aware squares are one run
        // of columns, passed over whole.
        constexpr int64_t Side = MapBlock::Side;
        const MapFloor& floor = m_floors[z];
        for (int64_t blockTop = top / Side * Side; blockTop <= bottom; blockTop += Side) {
            for (int64_t blockLeft = left / Side * Side; blockLeft <= right; blockLeft += Side) {
                const MapBlock* const found =
                    floor.findBlock(MapBlock::keyOf(Position(static_cast<int32_t>(blockLeft), static_cast<int32_t>(blockTop), z)));
                if (!found)
                    continue;
                const MapBlock& block = *found;
                const int64_t firstColumn = std::max(left, blockLeft);
                const int64_t lastColumn = std::min(right, blockLeft + Side - 1);
                const int64_t lastRow = std::min(bottom, blockTop + Side - 1);
                for (int64_t y = std::max(top, blockTop); y <= lastRow; ++y) {
                    const bool awareRow = y >= area.firstY && y <= area.lastY;
                    for (int64_t x = firstColumn; x <= lastColumn; ++x) {
                        if (awareRow && x >= area.firstX && x <= area.lastX) {
                            x = area.lastX;
                            continue;
                        }
                        const Position position(static_cast<int32_t>(x), static_cast<int32_t>(y), z);
                        if (block.tiles[MapBlock::slotOf(position)])
                            keys.push_back(storageKeyOf(position));
                    }
                }
            }
        }
    }
    // Only those made outside the new areas can go: a row just described
    // is aware.
    const size_t scanned = keys.size();
    for (const Position& position : m_tilesMadeOutside)
        if (!areas[position.z].contains(position.x, position.y))
            keys.push_back(storageKeyOf(position));
    m_tilesMadeOutside.clear();
    m_sweptAreas.swap(areas);

    // The squares left are scanned row by row, each once: a row or a column
    // that left is in storage order already.
    if (keys.size() > scanned || !std::is_sorted(keys.begin(), keys.end())) {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }

    bool dropped = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Position position = squareOfStorageKey(keys[i]);
        dropped = dropUnawareTile(position, m_sweptAreas[position.z]) || dropped;
        // The keys of a block differ in their slot bits alone.
        const bool lastOfBlock = i + 1 == keys.size() || keys[i + 1] >> 10 != keys[i] >> 10;
        if (!lastOfBlock)
            continue;
        MapFloor& floor = m_floors[position.z];
        const uint32_t key = MapBlock::keyOf(position);
        if (const MapBlock* block = floor.findBlock(key); block && block->tileCount == 0)
            offerSpareBlock(floor.takeBlock(key));
    }
    m_sweepKeys = std::move(keys);
    return dropped;
}

bool Map::sweepEveryBlock(const AwareRange& range)
{
    m_sweptAreas.assign(m_floors.size(), AwareArea());
    for (uint8_t z = 0; z < m_floors.size(); ++z)
        m_sweptAreas[z] = awareAreaOf(z, range);
    m_sweptAreasValid = true;
    m_tilesMadeOutside.clear();

    bool dropped = false;
    // Taken, not borrowed: a script run by a clean may move the map again.
    std::vector<uint32_t> keys = std::move(m_blockKeys);
    for (uint8_t z = 0; z < m_floors.size(); ++z) {
        // Keys first: cleaning a tile runs scripts that may add blocks.
        keys.clear();
        for (const auto& [key, block] : m_floors[z].blocks())
            keys.push_back(key);
        const AwareArea area = awareAreaOf(z, range);
        for (const uint32_t key : keys) {
            MapBlock* const block = m_floors[z].findBlock(key);
            if (!block)
                continue;
            // The aware area of a floor is a rectangle: a block whose two
            // far corners are aware is aware throughout.
            const int left = static_cast<int>(key % 2048) * MapBlock::Side;
            const int top = static_cast<int>(key / 2048) * MapBlock::Side;
            if (area.contains(left, top) && area.contains(left + MapBlock::Side - 1, top + MapBlock::Side - 1))
                continue;
            bool keepsBlock = false;
            for (TilePtr& slot : block->tiles) {
                if (!slot)
                    continue;
                const TilePtr tile = slot;
                const Position position = tile->getPosition();
                if (area.contains(position.x, position.y)) {
                    keepsBlock = true;
                    continue;
                }
                if (!tile->isEmpty())
                    tile->clean();
                unlistCreatureTile(*tile);
                if (slot) {
                    slot.reset();
                    --block->tileCount;
                    block->paths.forget(static_cast<size_t>(&slot - block->tiles.data()));
                }
                dropped = true;
                notifyTileUpdate(position, nullptr, TileCleaned);
            }
            if (!keepsBlock && block->tileCount == 0)
                m_floors[z].takeBlock(key);
        }
    }
    m_blockKeys = std::move(keys);
    return dropped;
}

void Map::postTextTask(std::function<void(Map&)> task)
{
    g_textDispatcher.addEvent([weak = std::weak_ptr<Map*>(m_lifetime), task = std::move(task)] {
        if (const auto self = weak.lock())
            task(**self);
    });
}

void Map::dropUnawareStaticTexts()
{
    postTextTask([](Map& map) {
        std::erase_if(map.m_staticTexts, [&](const std::shared_ptr<StaticText>& text) {
            return text->getMode() == Kvc::MessageMode::None && !map.isInAwareRange(text->getPosition());
        });
    });
}

void Map::setWorldLight(const Light& light)
{
    m_light = light;
    forEachView([](MapView& view) { view.updateLight(); });
}

void Map::registerMapView(const MapViewPtr& view)
{
    if (view)
        m_mapViews.push_back(view);
}

void Map::unregisterMapView(const MapViewPtr& view)
{
    const auto it = std::find(m_mapViews.begin(), m_mapViews.end(), view);
    if (it != m_mapViews.end())
        m_mapViews.erase(it);
}

void Map::notifyTileUpdate(const Position& position, const ThingPtr& thing, TileUpdateOperation operation)
{
    notifyTileUpdate(position, thing, thing && thing->isItem(), operation);
}

void Map::notifyTileUpdate(const Position& position, const ThingPtr& thing, bool item, TileUpdateOperation operation)
{
    if (!squareInRange(position))
        return;
    notifyViews(position, thing, operation);
    if (item)
        updateMinimapTile(position);
}

void Map::notifyViews(const Position& position, const ThingPtr& thing, TileUpdateOperation operation)
{
    forEachView([&](MapView& view) { view.onTileUpdate(position, thing, operation); });
}

void Map::updateMinimapTile(const Position& position)
{
    const TilePtr* slot = slotOf(position, false);
    updateMinimapTile(position, slot ? slot->get() : nullptr);
}

void Map::updateMinimapTile(const Position& position, const Tile* tile)
{
    const MinimapTileSource source = tile ? tile->getMinimapSource() : MinimapTileSource{};
    const MinimapTileSource* read = tile ? &source : nullptr;
    // Scripts called from a batch may read the minimap: they see it current.
    if (m_textBatchDepth == 0 || g_game.isTileThingLuaCallback()) {
        g_minimap.updateTile(position, read);
        return;
    }
    // Read now, while the tile is at hand, as an update at once would read
    // it: whatever changes the square for the minimap later tells it again.
    const MinimapTile shown = Minimap::tileFrom(read);
    if (!m_minimapBatch.empty() && m_minimapBatch.back().position == position)
        m_minimapBatch.back().tile = shown;
    else
        m_minimapBatch.push_back({ position, shown });
}

void Map::notifyCameraMove(const Point& /*offset*/)
{
    for (const DrawPoolType type : { DrawPoolMapLayer, DrawPoolForegroundMap })
        if (DrawPool* pool = g_drawPool.get(type))
            pool->repaint();
    forEachView([](MapView& view) { view.updateViewport(); });
}

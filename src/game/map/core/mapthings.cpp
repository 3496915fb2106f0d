#include "game/map/core/map.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/session/gamesoundhooks.h"
#include "game/objects/item.h"
#include "game/map/core/tile.h"
#include "game/objects/missile.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

void Map::addThing(const ThingPtr& thing, const Position& position, int16_t stackPos, ThingPtr&& reference)
{
    if (!thing)
        return;
    // Asked once: an item is neither a missile nor an effect.
    const bool item = thing->isItemKind() || thing->isItem();
    if (item && thing->getId() == 0)
        return;

    if (!item && thing->isMissile()) {
        MapFloor* floor = floorOf(position.z);
        if (!floor)
            return;
        floor->missiles.push_back(std::static_pointer_cast<Missile>(thing));
        thing->setPosition(position);
        thing->onAppear();
        return;
    }

    // A dropped effect must not leave an empty tile behind.
    if (!m_floatingEffect && !item && thing->isEffect()) {
        const TilePtr& existing = tileAt(position);
        if (!existing || !existing->getGround())
            return;
    }
    const TilePtr tile = acquireTile(position);
    if (!tile)
        return;
    tile->addThing(thing, stackPos, std::move(reference));
    // notifyTileUpdate of a square in range, as the tile's is.
    notifyViews(position, thing, TileThingAdded);
    if (item) {
        updateMinimapTile(position);
        gameSoundHooks().addItemAmbientPosition(position);
    }
}

void Map::addItems(const Position& position, std::span<ItemPtr> items, int16_t firstStackPos)
{
    const bool placeable =
        !items.empty() && std::all_of(items.begin(), items.end(), [](const ItemPtr& item) { return item && item->getId() != 0; });
    const TilePtr& tile = placeable ? acquireTile(position) : nullTile();
    if (!tile || !tile->appendItems(items)) {
        for (size_t i = 0; i < items.size(); ++i)
            addThing(items[i], position, static_cast<int16_t>(firstStackPos + static_cast<int>(i)));
        return;
    }
    // The tile holds the items now, at the bottom of its stack.
    if (!m_mapViews.empty()) {
        for (size_t i = 0; i < items.size(); ++i) {
            const ThingPtr item = tile->getThing(static_cast<int>(i));
            notifyViews(position, item, TileThingAdded);
        }
    }
    // The minimap and the item ambients look at the square, not at the
    // item: once for all of them tells them as much as once for each.
    updateMinimapTile(position, tile.get());
    gameSoundHooks().addItemAmbientPosition(position);
}

void Map::addItemRecords(const Position& position, std::span<ItemRecord> records, int16_t firstStackPos)
{
    if (records.empty())
        return;
    const TilePtr& tile = acquireTile(position);
    if (!tile || !tile->appendRecords(records)) {
        addRecordsAsItems(position, records, firstStackPos);
        return;
    }
    noteRecordsAdded(position, *tile, records.size());
}

void Map::addRecordsAsItems(const Position& position, std::span<ItemRecord> records, int16_t firstStackPos)
{
    // As the items themselves would go; the room for them is inline.
    boost::container::small_vector<ItemPtr, ThingList::RecordCapacity> items;
    for (const ItemRecord& record : records)
        items.push_back(Item::fromReadRecord(record));
    addItems(position, std::span(items.data(), items.size()), firstStackPos);
}

bool Map::removeThing(const ThingPtr& thing)
{
    return removeThing(thing, nullptr);
}

bool Map::removeThing(const ThingPtr& thing, ThingPtr& taken)
{
    return removeThing(thing, &taken);
}

bool Map::removeThing(const ThingPtr& thing, ThingPtr* taken)
{
    if (!thing)
        return false;
    const bool item = thing->isItemKind() || thing->isItem();

    if (!item && thing->isMissile()) {
        MapFloor* floor = floorOf(thing->getPosition().z);
        if (!floor)
            return false;
        const auto it = std::find(floor->missiles.begin(), floor->missiles.end(), thing);
        if (it == floor->missiles.end())
            return false;
        floor->missiles.erase(it);
        return true;
    }

    // The slot of the thing's own square, as its getTile finds it through the
    // services; looked up as the processing thread does, through the block
    // it reached last (a move's two squares mostly share one).
    const TilePtr* found = slotOf(thing->Thing::getPosition(), false);
    if (!found || !*found)
        return false;
    const TilePtr& slot = *found;
    // The tile's thing events are the only scripts a removal runs, and they
    // may change the slot: only with them is the tile held through it.
    const TilePtr held = g_game.isTileThingLuaCallback() ? slot : nullptr;
    Tile& tile = *slot;
    if (!tile.removeThing(thing, taken))
        return false;
    const Position position = thing->getPosition();
    notifyTileUpdate(position, thing, item, TileThingRemoved);
    if (item)
        gameSoundHooks().addItemAmbientPosition(position);
    return true;
}

bool Map::removeThingByPos(const Position& position, int16_t stackPos)
{
    const TilePtr& tile = tileAt(position);
    return tile && removeThing(tile->getThing(stackPos));
}

ThingPtr Map::getThing(const Position& position, int16_t stackPos) const
{
    // The protocol's read of a mapped thing, on the processing thread.
    const TilePtr& tile = processingTileAt(position);
    return tile ? tile->getThing(stackPos) : nullptr;
}

const std::vector<std::shared_ptr<Missile>>& Map::getFloorMissiles(uint8_t floor) const
{
    static const std::vector<std::shared_ptr<Missile>> none;
    const MapFloor* stored = floorOf(floor);
    return stored ? stored->missiles : none;
}

void Map::storeCreature(const CreaturePtr& creature)
{
    if (creature)
        m_creaturesById[creature->getCreatureId()] = creature;
}

CreaturePtr Map::getCreatureById(uint32_t id) const
{
    const auto it = m_creaturesById.find(id);
    return it != m_creaturesById.end() ? it->second : nullptr;
}

void Map::removeCreatureById(uint32_t id)
{
    if (id != 0)
        m_creaturesById.erase(id);
}

Map::ItemsByPosition Map::findItemsById(uint16_t clientId, uint32_t max) const
{
    ItemsByPosition found;
    uint32_t matches = 0;
    forEachTile([&](const TilePtr& tile) {
        if (tile->isEmpty())
            return true;
        for (const ItemPtr& item : tile->getItems()) {
            if (item->getId() != clientId)
                continue;
            found.emplace(tile->getPosition(), item);
            if (++matches >= max)
                return false;
        }
        return true;
    });
    return found;
}

#include "game/map/core/tile.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/objects/itemrecordtype.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/recordtraitstable.h"
#include "game/map/core/tilelookup.h"
#include "game/map/minimap/minimap.h"
#include "game/things/types/thingtype.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool isBottomKind(const Thing& thing)
{
    return thing.isGround() || thing.isGroundBorder() || thing.isOnBottom() || thing.isOnTop();
}

bool typeHas(const ThingType* type, int bit)
{
    return type && (type->getFlags() >> bit & 1) != 0;
}

}

ThingPtr Tile::getTopThing() const
{
    if (isEmpty())
        return nullptr;
    if (m_things.holdsRecords())
        makeObjects();
    for (const ThingPtr& thing : m_things)
        if (isCommonThing(*thing))
            return thing;
    return m_things.back();
}

ThingPtr Tile::getTopLookThing() const
{
    if (isEmpty())
        return nullptr;
    if (m_things.holdsRecords())
        makeObjects();
    for (const ThingPtr& thing : m_things)
        if (!thing->isIgnoreLook() && !isBottomKind(*thing))
            return thing;
    return m_things.front();
}

ThingPtr Tile::getTopUseThing() const
{
    if (isEmpty())
        return nullptr;
    if (m_things.holdsRecords())
        makeObjects();
    for (const ThingPtr& thing : m_things) {
        if (thing->isForceUse())
            return thing;
        if (isCommonThing(*thing) && (!thing->getThingType() || !thing->isSplash()))
            return thing;
    }
    for (size_t i = m_things.size() - 1; i >= 1; --i) {
        const ThingPtr& thing = m_things[i];
        if (!thing->isSplash() && !thing->isCreature())
            return thing;
    }
    return m_things.front();
}

ThingPtr Tile::getTopMoveThing() const
{
    if (isEmpty())
        return nullptr;
    if (m_things.holdsRecords())
        makeObjects();
    for (size_t i = 0; i < m_things.size(); ++i) {
        const ThingPtr& thing = m_things[i];
        if (!isCommonThing(*thing))
            continue;
        if (i > 0 && !thing->isMoveable())
            return m_things[i - 1];
        return thing;
    }
    for (const ThingPtr& thing : m_things)
        if (thing->isCreature())
            return thing;
    return m_things.front();
}

ThingPtr Tile::getTopMultiUseThing() const
{
    if (isEmpty())
        return nullptr;
    if (m_things.holdsRecords())
        makeObjects();
    if (const CreaturePtr creature = getTopCreature(false))
        return creature;
    for (const ThingPtr& thing : m_things)
        if (thing->isForceUse())
            return thing;
    for (size_t i = 0; i < m_things.size(); ++i) {
        const ThingPtr& thing = m_things[i];
        if (isBottomKind(*thing))
            continue;
        if (i > 0 && thing->isSplash())
            return m_things[i - 1];
        return thing;
    }
    for (const ThingPtr& thing : m_things)
        if (!thing->isGround() && !thing->isOnTop())
            return thing;
    return m_things.front();
}

CreaturePtr Tile::getTopCreature(bool checkAround) const
{
    if (!hasFlag(HasCreature))
        return nullptr;

    CreaturePtr localPlayer;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        if (!thing->isLocalPlayer())
            return std::static_pointer_cast<Creature>(thing);
        if (!localPlayer)
            localPlayer = std::static_pointer_cast<Creature>(thing);
    }
    if (localPlayer)
        return localPlayer;
    if (!m_walkingCreatures.empty())
        return m_walkingCreatures.back();
    if (!checkAround)
        return nullptr;

    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const TilePtr tile = tileLookup().getTile(Position(m_position.x + dx, m_position.y + dy, m_position.z));
            if (!tile)
                continue;
            for (const ThingPtr& thing : tile->m_things) {
                if (!thing->isCreature())
                    continue;
                auto creature = std::static_pointer_cast<Creature>(thing);
                if (creature->isWalking() && creature->getLastStepFromPosition() == m_position &&
                    creature->getStepProgress() < 0.75f)
                    return creature;
            }
        }
    }
    return nullptr;
}

std::vector<CreaturePtr> Tile::getCreatures() const
{
    std::vector<CreaturePtr> creatures;
    if (!hasFlag(HasCreature))
        return creatures;
    for (const ThingPtr& thing : m_things)
        if (thing->isCreature())
            creatures.push_back(std::static_pointer_cast<Creature>(thing));
    return creatures;
}

void Tile::appendCreatures(std::vector<CreaturePtr>& list) const
{
    if (!hasFlag(HasCreature) || m_lastCreatureIndex == -1)
        return;
    for (int i = m_lastCreatureIndex; i >= m_firstCreatureIndex; --i) {
        const ThingPtr& thing = m_things[static_cast<size_t>(i)];
        if (thing->isCreature())
            list.push_back(std::static_pointer_cast<Creature>(thing));
    }
}

std::vector<ItemPtr> Tile::getItems() const
{
    if (m_things.holdsRecords())
        makeObjects();
    std::vector<ItemPtr> items;
    for (const ThingPtr& thing : m_things)
        if (thing->isItem())
            items.push_back(std::static_pointer_cast<Item>(thing));
    return items;
}

ItemPtr Tile::getGround() const
{
    if (m_things.holdsRecords()) {
        if (!typeHas(itemRecordType(m_things.records().front()), 0))
            return nullptr;
        makeObjects();
    }
    if (m_things.empty() || !m_things.front()->isGround() || !m_things.front()->isItem())
        return nullptr;
    return std::static_pointer_cast<Item>(m_things.front());
}

int Tile::getGroundSpeed() const
{
    if (m_things.holdsRecords()) {
        const ThingType* type = itemRecordType(m_things.records().front());
        return typeHas(type, 0) ? type->getGroundSpeed() : 100;
    }
    if (m_things.empty())
        return 100;
    // isGround and the type's speed from one look at the type.
    const Thing& bottom = *m_things.front();
    if (!bottom.isItemKind() && bottom.isCreature())
        return 100;
    const ThingType* type = bottom.getRawThingType();
    return type && (type->getFlags() & 1) != 0 ? type->getGroundSpeed() : 100;
}

uint8_t Tile::getMinimapColorByte() const
{
    const std::span<const ItemRecord> records = m_things.records();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const ThingType* type = itemRecordType(*it);
        if (!type || (type->getFlags() & 0xF) == 0)
            continue;
        if (const int color = type->getMinimapColor(); color != 0)
            return static_cast<uint8_t>(color);
    }
    // Ground, border, bottom and top things give the colour; one type
    // look-up each. Items, nearly every thing of a stack, are told from
    // creatures without a virtual call.
    for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
        const Thing& thing = **it;
        if (!thing.isItemKind() && thing.isCreature())
            continue;
        const ThingType* type = thing.getRawThingType();
        if (!type || (type->getFlags() & 0xF) == 0)
            continue;
        if (const int color = type->getMinimapColor(); color != 0)
            return static_cast<uint8_t>(color);
    }
    return 255;
}

MinimapTileSource Tile::getMinimapSource() const
{
    if (!m_things.holdsRecords())
        return minimapSourceOfThings();
    // As the records were put down, while the types stand as they did.
    if (m_recordsEdition != static_cast<uint16_t>(g_things.getEdition())) [[unlikely]]
        return minimapSourceOfRecords();
    MinimapTileSource source;
    source.color = m_recordsColor;
    source.walkable = m_recordsOnGround && !hasFlag(NotWalkable);
    source.pathable = isPathable();
    if (m_recordsOnGround)
        source.groundSpeed = m_recordsGroundSpeed;
    return source;
}

// The colour of the topmost coloured record, the ground of the first.
MinimapTileSource Tile::minimapSourceOfRecords() const
{
    MinimapTileSource source;
    RecordTraitsTable& table = RecordTraitsTable::current();
    const std::span<const ItemRecord> records = m_things.records();
    std::span<const RecordTraits> known = table.entries();
    const RecordTraits& ground = table.of(records.front().id, known);
    const bool isGround = ground.has(RecordTraits::Ground);
    if (isGround)
        source.groundSpeed = ground.groundSpeed;
    for (const ItemRecord& record : records) {
        const RecordTraits& traits = table.of(record.id, known);
        if (traits.has(RecordTraits::MinimapColored))
            source.color = traits.minimapColor;
    }
    source.walkable = isGround && !hasFlag(NotWalkable);
    source.pathable = isPathable();
    return source;
}

MinimapTileSource Tile::minimapSourceOfThings() const
{
    MinimapTileSource source;
    source.color = getMinimapColorByte();
    const ThingType* ground = nullptr;
    if (!m_things.empty()) {
        // The ground flag never holds for a creature.
        const Thing& bottom = *m_things.front();
        if (bottom.isItemKind() || !bottom.isCreature())
            ground = bottom.getRawThingType();
    }
    if (ground && (ground->getFlags() & 1) == 0)
        ground = nullptr;
    source.walkable = ground && !hasFlag(NotWalkable);
    source.pathable = isPathable();
    if (ground)
        source.groundSpeed = ground->getGroundSpeed();
    return source;
}

bool Tile::isWalkable(bool ignoreCreatures) const
{
    if (m_things.holdsRecords())
        return !hasFlag(NotWalkable) && typeHas(itemRecordType(m_things.records().front()), 0);
    if (hasFlag(NotWalkable) || m_things.empty() || !m_things.front()->isGround())
        return false;
    return ignoreCreatures || !hasFlag(HasCreature) || creaturesLetPass();
}

bool Tile::creaturesLetPass() const
{
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        const auto& creature = static_cast<const Creature&>(*thing);
        if (!creature.isPassable() && creature.canBeSeen())
            return false;
    }
    return true;
}

bool Tile::isWalkableAtSpeed(bool ignoreCreatures, int& groundSpeed) const
{
    groundSpeed = 100;
    const ThingType* ground = nullptr;
    if (m_things.holdsRecords()) {
        // Records hold no creature: isWalkable asks the flag alone.
        ground = itemRecordType(m_things.records().front());
        if (!typeHas(ground, 0))
            return false;
        groundSpeed = ground->getGroundSpeed();
        return !hasFlag(NotWalkable);
    }
    if (!m_things.empty()) {
        // The ground flag never holds for a creature.
        const Thing& bottom = *m_things.front();
        if (bottom.isItemKind() || !bottom.isCreature())
            ground = bottom.getRawThingType();
    }
    if (!ground || (ground->getFlags() & 1) == 0)
        return false;
    groundSpeed = ground->getGroundSpeed();
    if (hasFlag(NotWalkable))
        return false;
    return ignoreCreatures || !hasFlag(HasCreature) || creaturesLetPass();
}

bool Tile::hasFloorChange() const
{
    const std::span<const ItemRecord> records = m_things.records();
    if (std::any_of(records.begin(), records.end(), [](const ItemRecord& record) { return typeHas(itemRecordType(record), 48); }))
        return true;
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->hasFloorChange(); });
}

bool Tile::isFullyOpaque() const
{
    const std::span<const ItemRecord> records = m_things.records();
    if (std::any_of(records.begin(), records.end(), [](const ItemRecord& record) {
            const ThingType* type = itemRecordType(record);
            return type && type->getOpaque() == 1;
        }))
        return true;
    return isFullGround() || std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->isOpaque(); });
}

bool Tile::hasLoadingThing() const
{
    const std::span<const ItemRecord> records = m_things.records();
    if (std::any_of(records.begin(), records.end(), [](const ItemRecord& record) {
            const ThingType* type = itemRecordType(record);
            return type && type->isLoading();
        }))
        return true;
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->isTextureLoading(); });
}

bool Tile::hasBlockingCreature() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        return thing->isCreature() && !thing->isLocalPlayer() && !static_cast<const Creature&>(*thing).isPassable();
    });
}

bool Tile::hasLargeGround(bool ignoreBorder) const
{
    if (m_things.holdsRecords()) {
        const ThingType* type = itemRecordType(m_things.records().front());
        if (typeHas(type, 0) && type->getSize().width + type->getSize().height == 4)
            return true;
    }
    if (!m_things.empty() && m_things.front()->isLargeGround())
        return true;
    return !ignoreBorder && hasFlag(HasLargeBorder);
}

bool Tile::hasSingleSizeGround() const
{
    if (m_things.holdsRecords()) {
        const ThingType* type = itemRecordType(m_things.records().front());
        if (typeHas(type, 0) && type->getSize().width * type->getSize().height == 1)
            return true;
    }
    if (!m_things.empty() && m_things.front()->isOneTileGround())
        return true;
    return hasFlag(HasSmallBorder);
}

bool Tile::isClickable() const
{
    for (const ItemRecord& record : m_things.records()) {
        const ThingType* type = itemRecordType(record);
        if (typeHas(type, 0) || typeHas(type, 2))
            return !typeHas(type, 32);
        if (typeHas(type, 32))
            return false;
    }
    for (const ThingPtr& thing : m_things) {
        if (thing->isGround() || thing->isOnBottom())
            return !thing->isIgnoreLook();
        if (thing->isIgnoreLook())
            return false;
    }
    return false;
}

bool Tile::canShoot(int distance) const
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    if (!player)
        return false;
    const Position from = player->getPreWalkPosition();
    const int reach = std::max(std::abs(from.x - m_position.x), std::abs(from.y - m_position.y));
    if (distance > 0 && reach > distance)
        return false;
    return tileLookup().isSightClear(from, m_position);
}

bool Tile::blocksFloorView(bool anyBottom) const
{
    for (const ItemRecord& record : m_things.records()) {
        const ThingType* type = itemRecordType(record);
        if (!type || (type->getFlags() & 0xF) == 0)
            return false;
        if (typeHas(type, 23))
            continue;
        if (typeHas(type, 0))
            return true;
        if (typeHas(type, 2) && (anyBottom || typeHas(type, 15)))
            return true;
    }
    for (const ThingPtr& thing : m_things) {
        if (isCommonThing(*thing))
            return false;
        if (thing->isDontHide())
            continue;
        if (thing->isGround())
            return true;
        if (thing->isOnBottom() && (anyBottom || thing->blockProjectile()))
            return true;
    }
    return false;
}

bool Tile::isCovered(int8_t firstFloor)
{
    if (m_position.z == 0 || m_position.z == static_cast<uint8_t>(firstFloor))
        return false;
    // Floors outside the 32-bit caches are answered without caching.
    const bool cacheable = firstFloor >= 0 && firstFloor < 32;
    const uint32_t bit = cacheable ? 1u << firstFloor : 0;
    if (cacheable && (m_coveredComputed & bit) != 0)
        return (m_coveredCache & bit) != 0;

    bool loading = false;
    const bool covered = tileLookup().isCovered(m_position, loading, static_cast<uint8_t>(firstFloor));
    if (loading)
        return false;
    if (cacheable) {
        m_coveredComputed |= bit;
        if (covered)
            m_coveredCache |= bit;
        else
            m_coveredCache &= ~bit;
    }
    return covered;
}

bool Tile::isCompletelyCovered(uint8_t firstFloor, bool resetCache)
{
    if (firstFloor == m_position.z || m_position.z == 0)
        return false;
    if (resetCache) {
        m_completelyCoveredCache = m_completelyCoveredComputed = 0;
        m_coveredCache = m_coveredComputed = 0;
    }
    if (hasFlag(HasCreature) || !m_walkingCreatures.empty() || hasFlag(HasLight))
        return false;

    const bool cacheable = firstFloor < 32;
    const uint32_t bit = cacheable ? 1u << firstFloor : 0;
    if (cacheable && (m_completelyCoveredComputed & bit) != 0)
        return (m_completelyCoveredCache & bit) != 0;

    bool loading = false;
    const bool covered = tileLookup().isCompletelyCovered(m_position, loading, firstFloor);
    if (!cacheable)
        return !loading && covered;
    m_completelyCoveredComputed |= bit;
    if (loading) {
        m_completelyCoveredCache &= ~bit;
        m_coveredComputed &= ~bit;
        m_coveredCache &= ~bit;
        return false;
    }
    if (covered) {
        m_completelyCoveredCache |= bit;
        m_coveredComputed |= bit;
        m_coveredCache |= bit;
    } else {
        m_completelyCoveredCache &= ~bit;
    }
    return covered;
}

void Tile::appendItemIds(boost::container::small_vector_base<uint16_t>& ids) const
{
    for (const ItemRecord& record : m_things.records())
        ids.push_back(record.id);
    for (const ThingPtr& thing : m_things)
        if (thing->isItem())
            ids.push_back(static_cast<uint16_t>(thing->getId()));
}

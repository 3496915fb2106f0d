#include "game/session/game.h"

#include "app/core/logger.h"
#include "game/objects/container.h"
#include "game/creatures/creature.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/session/mapservices.h"
#include "game/things/types/thingtypemanager.h"
#include "game/luavalues/gameluavalues.h"
#include "script/luaglobalfield.h"

#include <algorithm>

namespace {

// Where the server reads a thing from the player's own slots.
constexpr Position InventoryPosition(65535, 0, 0);
// The id the server knows every creature by in thing requests.
constexpr uint16_t CreatureThingId = 99;

uint16_t thingIdOf(const ThingPtr& thing)
{
    return thing->isCreature() ? CreatureThingId : static_cast<uint16_t>(thing->getId());
}

uint8_t stackPosOf(const ThingPtr& thing)
{
    return static_cast<uint8_t>(thing->getStackPos());
}

Position usePositionOf(const ThingPtr& thing)
{
    const Position position = thing->getPosition();
    return position.isValid() ? position : InventoryPosition;
}

} // namespace

bool Game::walk(Kvc::Direction direction)
{
    if (!canAct() || direction == Kvc::InvalidDirection)
        return false;
    g_lua.callGlobalField("g_game", "onWalk", direction);
    forceWalk(direction);
    return true;
}

void Game::forceWalk(Kvc::Direction direction)
{
    if (!canAct())
        return;
    GameProtocol& protocol = *m_protocolGame;
    switch (direction) {
        case Kvc::North: protocol.sendWalkNorth(); break;
        case Kvc::East: protocol.sendWalkEast(); break;
        case Kvc::South: protocol.sendWalkSouth(); break;
        case Kvc::West: protocol.sendWalkWest(); break;
        case Kvc::NorthEast: protocol.sendWalkNorthEast(); break;
        case Kvc::SouthEast: protocol.sendWalkSouthEast(); break;
        case Kvc::SouthWest: protocol.sendWalkSouthWest(); break;
        case Kvc::NorthWest: protocol.sendWalkNorthWest(); break;
        default: break;
    }
    g_lua.callGlobalField("g_game", "onForceWalk", direction);
}

void Game::turn(Kvc::Direction direction)
{
    if (!canAct())
        return;
    GameProtocol& protocol = *m_protocolGame;
    switch (direction) {
        case Kvc::North: protocol.sendTurnNorth(); break;
        case Kvc::East: protocol.sendTurnEast(); break;
        case Kvc::South: protocol.sendTurnSouth(); break;
        case Kvc::West: protocol.sendTurnWest(); break;
        default: break;
    }
}

void Game::stop()
{
    if (!canAct())
        return;
    if (isFollowing())
        cancelFollow();
    m_protocolGame->sendStop();
}

void Game::autoWalk(const std::vector<Kvc::Direction>& directions, const Position& startPosition)
{
    if (!canAct() || directions.empty())
        return;
    if (directions.size() > MaxAutoWalkSteps) {
        g_logger.error("Auto walk path too great");
        return;
    }
    if (isFollowing())
        cancelFollow();

    // Only the eight steps move the player ahead of the server.
    const Kvc::Direction first = directions.front();
    if (first < Kvc::InvalidDirection) {
        const Position next = startPosition.translatedToDirection(first);
        const TilePtr tile = mapServices().getTile(next);
        if (tile && getFeature(Kvc::GameAllowPreWalk) && m_localPlayer->getPreWalkPosition() == startPosition &&
            mapServices().isTileWalkable(tile, false) && !m_localPlayer->isWalking() && m_localPlayer->canWalk(true))
            m_localPlayer->preWalk(first);
    }

    g_lua.callGlobalField("g_game", "onAutoWalk", m_localPlayer, directions);
    m_protocolGame->sendAutoWalk(directions);
}

void Game::look(const ThingPtr& thing, bool fromBattleList)
{
    if (!canAct() || !thing)
        return;
    if (thing->isCreature() && fromBattleList && m_protocolVersion > 960) {
        m_protocolGame->sendLookCreature(std::static_pointer_cast<Creature>(thing)->getCreatureId());
        return;
    }
    m_protocolGame->sendLook(thing->getPosition(), thingIdOf(thing), stackPosOf(thing));
}

void Game::move(const ThingPtr& thing, const Position& destination, int count)
{
    if (!canAct() || !thing || thing->getPosition() == destination)
        return;
    // A count beyond the widest field is sent as its maximum, not wrapped.
    const auto sentCount = static_cast<uint16_t>(std::clamp(count, 1, 65535));
    m_protocolGame->sendMove(thing->getPosition(), thingIdOf(thing), stackPosOf(thing), destination, sentCount);
}

void Game::moveToParentContainer(const ThingPtr& thing, int count)
{
    if (!canAct() || !thing || count <= 0)
        return;
    Position destination = thing->getPosition();
    destination.z = 254;
    move(thing, destination, count);
}

void Game::rotate(const ThingPtr& thing)
{
    if (canAct() && thing)
        m_protocolGame->sendRotateItem(thing->getPosition(), thingIdOf(thing), stackPosOf(thing));
}

void Game::wrap(const ThingPtr& thing)
{
    if (canAct() && thing)
        m_protocolGame->sendWrapItem(thing->getPosition(), thingIdOf(thing), stackPosOf(thing));
}

void Game::use(const ThingPtr& thing)
{
    if (!canAct() || !thing)
        return;
    const Position position = usePositionOf(thing);
    const uint8_t stackPos = stackPosOf(thing);
    m_protocolGame->sendUseItem(position, thingIdOf(thing), stackPos, static_cast<uint8_t>(firstFreeContainerId()));
    g_lua.callGlobalField("g_game", "onUse", position, thingIdOf(thing), stackPos, 0);
}

void Game::useWith(const ItemPtr& item, const ThingPtr& target)
{
    if (!canAct() || !item || !target)
        return;
    const Position from = usePositionOf(item);
    const uint8_t stackPos = stackPosOf(item);
    if (target->isCreature())
        m_protocolGame->sendUseOnCreature(from, item->getId(), stackPos, std::static_pointer_cast<Creature>(target)->getCreatureId());
    else
        m_protocolGame->sendUseItemWith(from, item->getId(), stackPos, target->getPosition(), thingIdOf(target), stackPosOf(target));
    g_lua.callGlobalField("g_game", "onUseWith", from, item->getId(), target, stackPos);
}

void Game::useInventoryItem(uint16_t itemId)
{
    if (!canAct() || itemId == 0 || itemId >= g_things.getThingTypeCount(ThingCategoryItem))
        return;
    m_protocolGame->sendUseItem(InventoryPosition, itemId, 0, 0);
    g_lua.callGlobalField("g_game", "onUse", InventoryPosition, itemId, 0, 0);
}

void Game::useInventoryItemWith(uint16_t itemId, const ThingPtr& target)
{
    if (!canAct() || !target)
        return;
    if (m_clientVersion < 780) {
        if (const ItemPtr item = findItem(itemId, -1)) {
            useWith(item, target);
            return;
        }
    }
    if (target->isCreature())
        m_protocolGame->sendUseOnCreature(InventoryPosition, itemId, 0, std::static_pointer_cast<Creature>(target)->getCreatureId());
    else
        m_protocolGame->sendUseItemWith(InventoryPosition, itemId, 0, target->getPosition(), thingIdOf(target), stackPosOf(target));
    g_lua.callGlobalField("g_game", "onUseWith", InventoryPosition, itemId, target, 0);
}

int Game::open(const ItemPtr& item, const ContainerPtr& previousContainer)
{
    if (!canAct() || !item)
        return -1;
    const int id = previousContainer ? previousContainer->getId() : firstFreeContainerId();
    m_protocolGame->sendUseItem(item->getPosition(), item->getId(), stackPosOf(item), static_cast<uint8_t>(id));
    return id;
}

ItemPtr Game::findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const
{
    for (const auto& [id, container] : m_containers) {
        if (!container)
            continue;
        if (ItemPtr item = container->findItemById(itemId, subType, tier))
            return item;
    }
    return nullptr;
}

ItemPtr Game::findItem(uint16_t itemId, int subType) const
{
    if (m_localPlayer) {
        for (int slot = Kvc::InventorySlotOther; slot < LocalPlayer::InventorySlotCount; ++slot) {
            const ItemPtr item = m_localPlayer->getInventoryItem(static_cast<Kvc::InventorySlot>(slot));
            if (item && item->getId() == itemId && (subType == -1 || item->getSubType() == subType))
                return item;
        }
    }
    return findItemInContainers(itemId, subType, 0);
}

int Game::firstFreeContainerId() const
{
    int id = 0;
    while (getContainer(id))
        ++id;
    return id;
}

void Game::sendTyping(bool typing)
{
    if (canAct())
        m_protocolGame->sendTyping(typing);
}

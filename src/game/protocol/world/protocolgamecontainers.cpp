#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/world/inventorycountfold.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <algorithm>
#include <vector>

// Nothing reaches the model before the whole message is read, and no count
// is reserved for beyond what the bytes left can hold.

namespace {

constexpr uint16_t MaxInventoryEntries = 10000;

uint16_t readSlot(const InputMessagePtr& message)
{
    return g_game.getFeature(Kvc::GameContainerPagination) ? message->getU16() : message->getU8();
}

// Only a type with a classification tells its tiers apart. An id the
// registry does not know has none, and is not worth a log line each.
uint8_t keptTier(uint16_t itemId, uint8_t tier)
{
    if (!g_things.hasThingType(itemId, ThingCategoryItem))
        return 0;
    return g_things.getThingType(itemId, ThingCategoryItem)->getClassification() != 0 ? tier : 0;
}

} // namespace

void ProtocolGame::parseOpenContainer(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    const uint8_t containerId = message->getU8();
    const ItemPtr containerItem = getItem(message);
    const std::string name = message->getString();
    const uint8_t capacity = message->getU8();
    const bool hasParent = message->getU8() != 0;
    if (version >= 1281)
        skip(message, 1);

    bool unlocked = true;
    bool hasPages = false;
    uint16_t size = 0;
    uint16_t firstIndex = 0;
    if (g_game.getFeature(Kvc::GameContainerPagination)) {
        unlocked = message->getU8() != 0;
        hasPages = message->getU8() != 0;
        size = message->getU16();
        firstIndex = message->getU16();
    }

    const uint8_t itemCount = message->getU8();
    std::vector<ItemPtr> items;
    for (uint8_t i = 0; i < itemCount; ++i)
        items.push_back(getItem(message));

    if (g_game.getFeature(Kvc::GameContainerFilter)) {
        skip(message, 1);
        const uint8_t filters = message->getU8();
        for (uint8_t i = 0; i < filters; ++i) {
            skip(message, 1);
            message->getString();
        }
    }
    if (version >= 1340)
        skip(message, 2);

    g_game.processOpenContainer(containerId, containerItem, name, capacity, hasParent, items, unlocked, hasPages, size,
                                firstIndex);
}

void ProtocolGame::parseContainerAddItem(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    const uint16_t slot = g_game.getFeature(Kvc::GameContainerPagination) ? message->getU16() : 0;
    const ItemPtr item = getItem(message);
    g_game.processContainerAddItem(containerId, item, slot);
}

void ProtocolGame::parseContainerUpdateItem(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    const uint16_t slot = readSlot(message);
    const ItemPtr item = getItem(message);
    g_game.processContainerUpdateItem(containerId, slot, item);
}

void ProtocolGame::parseContainerRemoveItem(const InputMessagePtr& message)
{
    const uint8_t containerId = message->getU8();
    const uint16_t slot = readSlot(message);
    ItemPtr movedUp;
    if (g_game.getFeature(Kvc::GameContainerPagination)) {
        if (const uint16_t itemId = message->getU16(); itemId != 0)
            movedUp = getItem(message, itemId);
    }
    g_game.processContainerRemoveItem(containerId, slot, movedUp);
}

void ProtocolGame::parseSetInventory(const InputMessagePtr& message)
{
    const auto slot = static_cast<Kvc::InventorySlot>(message->getU8());
    const ItemPtr item = getItem(message);
    g_game.processInventoryChange(slot, item);
}

void ProtocolGame::parsePlayerInventory(const InputMessagePtr& message)
{
    const uint16_t protocolVersion = g_game.getProtocolVersion();
    const uint16_t count = message->getU16();
    if (count > MaxInventoryEntries) {
        g_logger.warning("[game_actionBar][parsePlayerInventory]: inventory size {} exceeds maximum allowed {}", count,
                         MaxInventoryEntries);
        // The entries are not read, so nothing after them can be.
        skipRest(message);
        return;
    }
    // An entry takes at least four bytes.
    InventoryCountFold fold;
    fold.reserve(std::min<size_t>(count, static_cast<size_t>(std::max(message->getUnreadSize(), 0)) / 4));
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint8_t tier = message->getU8();
        fold.add(itemId, keptTier(itemId, tier), InventoryCountFold::readCount(message, protocolVersion));
    }
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    if (!player)
        return;
    player->setInventoryItems(fold.take());
    g_lua.callGlobalField("g_game", "updateInventoryItems");
}

void ProtocolGame::parseSupplyStash(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<SupplyStashEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        entries.emplace_back(itemId, message->getU32());
    }
    if (g_game.getProtocolVersion() <= 1409)
        skip(message, 2);
    g_lua.callGlobalField("g_game", "onSupplyStashEnter", entries);
}

void ProtocolGame::parseLootContainers(const InputMessagePtr& message)
{
    const bool leading = message->getU8() != 0;
    const uint8_t count = message->getU8();
    const bool secondId = g_game.getClientVersion() >= 1332;
    std::vector<LootContainerEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t category = message->getU8();
        const uint16_t id = message->getU16();
        entries.emplace_back(category, id, secondId ? message->getU16() : uint16_t{ 0 });
    }
    g_lua.callGlobalField("g_game", "onQuickLootContainers", leading, entries);
}

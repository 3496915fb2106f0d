#include "game/creatures/localplayer.h"

#include "app/core/logger.h"
#include "game/objects/container.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"

void LocalPlayer::setInventoryItem(Kvc::InventorySlot slot, const ItemPtr& item)
{
    if (slot >= InventorySlotCount) {
        g_logger.traceError("invalid slot");
        return;
    }
    ItemPtr& stored = m_inventory[slot];
    if (item == stored)
        return;
    const ItemPtr old = std::exchange(stored, item);
    if (item)
        equipItemClock(slot, item);
    callLuaField<void>("onInventoryChange", slot, item, old);
}

// An item worn where it belongs counts down while its type says it expires.
void LocalPlayer::equipItemClock(Kvc::InventorySlot slot, const ItemPtr& item)
{
    if (!g_game.getFeature(Kvc::GameThingClock) || item->getDurationTime() == 0 || item->getClothSlot() != slot)
        return;
    item->setDurationRunning(item->hasExpire() || item->hasClockExpire());
}

bool LocalPlayer::hasEquippedItemId(uint16_t itemId, uint8_t tier) const
{
    if (itemId == 0)
        return false;
    for (const ItemPtr& item : m_inventory) {
        if (item && item->getId() == itemId && item->getTier() == tier)
            return true;
    }
    return false;
}

uint32_t LocalPlayer::getInventoryCount(uint16_t itemId, uint8_t tier) const
{
    if (itemId == 0)
        return 0;
    if (const auto it = m_inventoryItemCounts.find({ itemId, tier }); it != m_inventoryItemCounts.end())
        return it->second;
    const auto matches = [itemId, tier](const ItemPtr& item) {
        return item && static_cast<uint16_t>(item->getId()) == itemId && item->getTier() == tier;
    };
    uint32_t count = 0;
    for (const ItemPtr& item : m_inventory) {
        if (matches(item))
            count += static_cast<uint32_t>(item->getCount());
    }
    // Copies: a count that reaches a script may open or close containers.
    const auto containers = g_game.getContainers();
    for (const auto& [id, container] : containers) {
        if (!container)
            continue;
        const std::deque<ItemPtr> items = container->getItems();
        for (const ItemPtr& item : items) {
            if (matches(item))
                count += static_cast<uint32_t>(item->getCount());
        }
    }
    return count;
}

void LocalPlayer::setResourceBalance(Kvc::ResourceTypes_t type, uint64_t amount)
{
    const uint64_t old = getResourceBalance(type);
    if (amount == old)
        return;
    m_resourceBalances[type] = amount;
    g_lua.callGlobalField("g_game", "onResourcesBalanceChange", amount, old, type);
}

uint64_t LocalPlayer::getResourceBalance(Kvc::ResourceTypes_t type) const
{
    const auto it = m_resourceBalances.find(type);
    return it != m_resourceBalances.end() ? it->second : 0;
}

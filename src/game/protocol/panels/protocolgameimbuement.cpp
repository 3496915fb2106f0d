#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/things/types/thingtypemanager.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr uint16_t GroupNumbersFrom = 1510;

enum ImbuementWindowType : uint8_t {
    ImbuementWindowOpen = 0,
    ImbuementWindowItem = 1,
    ImbuementWindowScroll = 2,
};

const std::string& groupName(uint8_t group)
{
    static const std::array<std::string, 4> names{ "Basic", "Intricate", "Powerful", "Unknown" };
    return names[std::min<size_t>(group, names.size() - 1)];
}

ItemPtr makeItem(uint16_t id, uint16_t count)
{
    ItemPtr item = Item::create(id);
    item->setCount(count);
    return item;
}

// A uint32 count of (item id, count) pairs; never reserved.
std::vector<ItemPtr> readItemList(const InputMessagePtr& message)
{
    const uint32_t count = message->getU32();
    std::vector<ItemPtr> items;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = message->getU16();
        items.push_back(makeItem(id, message->getU16()));
    }
    return items;
}

} // namespace

Imbuement ProtocolGame::getImbuementInfo(const InputMessagePtr& message)
{
    const bool numberedGroups = g_game.getClientVersion() >= GroupNumbersFrom;
    Imbuement imbuement;
    imbuement.id = message->getU32();
    imbuement.name = message->getString();
    imbuement.description = message->getString();
    imbuement.group = numberedGroups ? groupName(message->getU8()) : message->getString();
    imbuement.imageId = message->getU16();
    imbuement.duration = message->getU32();
    if (!numberedGroups)
        imbuement.premiumOnly = message->getU8() != 0;
    const uint8_t sources = message->getU8();
    for (uint8_t i = 0; i < sources; ++i) {
        ImbuementSource& source = imbuement.sources.emplace_back();
        const uint16_t id = message->getU16();
        source.description = message->getString();
        source.item = makeItem(id, message->getU16());
    }
    imbuement.cost = message->getU32();
    if (numberedGroups) {
        imbuement.successRate = 100;
    } else {
        imbuement.successRate = message->getU8();
        imbuement.protectionCost = message->getU32();
    }
    return imbuement;
}

std::vector<Imbuement> ProtocolGame::getImbuementList(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<Imbuement> imbuements;
    for (uint16_t i = 0; i < count; ++i)
        imbuements.push_back(getImbuementInfo(message));
    return imbuements;
}

void ProtocolGame::parseImbuementWindow(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    if (version >= GroupNumbersFrom) {
        const uint8_t windowType = message->getU8();
        if (windowType > ImbuementWindowScroll) {
            // The window's layout is unknown, so what follows can't be read as opcodes.
            g_logger.warning("ProtocolGame::parseImbuementWindow: unexpected windowType {}", windowType);
            skipRest(message);
            return;
        }
        if (windowType == ImbuementWindowOpen) {
            message->getU8();
            const uint16_t first = message->getU16();
            const uint32_t second = message->getU32();
            g_lua.callGlobalField("g_game", "onOpenImbuementWindow", first, second);
            return;
        }
        if (windowType == ImbuementWindowScroll) {
            skip(message, 3);
            const std::vector<Imbuement> imbuements = getImbuementList(message);
            const std::vector<ItemPtr> items = readItemList(message);
            g_lua.callGlobalField("g_game", "onImbuementScroll", imbuements, items);
            return;
        }
        message->getU8();
    }

    const uint16_t itemId = message->getU16();
    uint8_t tier = 0;
    const ThingType* type =
        g_things.hasThingType(itemId, ThingCategoryItem) ? g_things.getRawThingType(itemId, ThingCategoryItem) : nullptr;
    if (!type && version >= GroupNumbersFrom)
        throw stdext::exception(
            stdext::format("ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id {}", itemId));
    if (type && type->getClassification() != 0)
        tier = message->getU8();

    const uint8_t slotCount = message->getU8();
    ImbuementActiveSlots activeSlots;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (message->getU8() != 1)
            continue;
        Imbuement imbuement = getImbuementInfo(message);
        const uint32_t first = message->getU32();
        const uint32_t second = message->getU32();
        activeSlots.emplace(slot, std::make_tuple(std::move(imbuement), first, second));
    }
    const std::vector<Imbuement> imbuements = getImbuementList(message);
    const std::vector<ItemPtr> items = readItemList(message);
    g_lua.callGlobalField("g_game", "onImbuementItem", itemId, tier, slotCount, activeSlots, imbuements, items);
}

void ProtocolGame::parseCloseImbuementWindow(const InputMessagePtr&)
{
    g_lua.callGlobalField("g_game", "onCloseImbuementWindow");
}

void ProtocolGame::parseImbuementDurations(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<ImbuementTrackerItem> entries;
    for (uint8_t i = 0; i < count; ++i) {
        ImbuementTrackerItem& entry = entries.emplace_back();
        entry.slot = message->getU8();
        entry.item = getItem(message);
        entry.totalSlots = message->getU8();
        for (uint8_t index = 0; index < entry.totalSlots; ++index) {
            if (message->getU8() == 0)
                continue;
            ImbuementTrackerSlot& slot = entry.slots[index];
            slot.name = message->getString();
            slot.iconId = message->getU16();
            slot.duration = message->getU32();
            slot.state = message->getU8() != 0;
        }
    }
    g_lua.callGlobalField("g_game", "onUpdateImbuementTracker", entries);
}

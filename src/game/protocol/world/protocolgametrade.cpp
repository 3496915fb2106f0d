#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/objects/item.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <limits>
#include <vector>

namespace {

// The server marks a way of trading that is not offered with all bits set.
uint32_t readPrice(const InputMessagePtr& message)
{
    const uint32_t price = message->getU32();
    return price == std::numeric_limits<uint32_t>::max() ? 0 : price;
}

ItemPtr itemOf(uint16_t itemId, uint16_t countOrSubType)
{
    const ItemPtr item = Item::create(itemId);
    item->setCountOrSubType(countOrSubType);
    item->refreshPatterns();
    return item;
}

} // namespace

std::pair<std::string, std::vector<ItemPtr>> ProtocolGame::getTradeItems(const InputMessagePtr& message)
{
    std::pair<std::string, std::vector<ItemPtr>> trade;
    trade.first = g_game.formatCreatureName(message->getString());
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i)
        trade.second.push_back(getItem(message));
    return trade;
}

void ProtocolGame::parseOwnTrade(const InputMessagePtr& message)
{
    const auto [name, items] = getTradeItems(message);
    g_game.processOwnTrade(name, items);
}

void ProtocolGame::parseCounterTrade(const InputMessagePtr& message)
{
    const auto [name, items] = getTradeItems(message);
    g_game.processCounterTrade(name, items);
}

void ProtocolGame::parseOpenNpcTrade(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    if (g_game.getFeature(Kvc::GameNameOnNpcTrade))
        message->getString();
    if (version >= 1281) {
        skip(message, 2);
        message->getString();
    }
    const uint16_t count = version >= 900 ? message->getU16() : message->getU8();
    std::vector<NpcTradeEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const ItemPtr item = itemOf(itemId, message->getU8());
        std::string name = message->getString();
        const uint32_t weight = message->getU32();
        const uint32_t buyPrice = readPrice(message);
        const uint32_t sellPrice = readPrice(message);
        entries.emplace_back(item, std::move(name), weight, buyPrice, sellPrice);
    }
    g_game.processOpenNpcTrade(entries);
}

void ProtocolGame::parseItemInfo(const InputMessagePtr& message)
{
    const bool wideCount = g_game.getFeature(Kvc::GameCountU16);
    const uint8_t count = message->getU8();
    std::vector<ItemInfoEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const ItemPtr item = itemOf(itemId, wideCount ? message->getU16() : message->getU8());
        entries.emplace_back(item, message->getString());
    }
    g_lua.callGlobalField("g_game", "onItemInfo", entries);
}

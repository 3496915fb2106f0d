#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

#include <limits>

namespace {

namespace clientop {
constexpr uint8_t UseStash = 0x28;
constexpr uint8_t InspectNpcTrade = 0x79;
constexpr uint8_t BuyItem = 0x7A;
constexpr uint8_t SellItem = 0x7B;
constexpr uint8_t CloseNpcTrade = 0x7C;
constexpr uint8_t RequestTrade = 0x7D;
constexpr uint8_t InspectTrade = 0x7E;
constexpr uint8_t AcceptTrade = 0x7F;
constexpr uint8_t RejectTrade = 0x80;
constexpr uint8_t CloseContainer = 0x87;
constexpr uint8_t UpContainer = 0x88;
constexpr uint8_t SendQuickLoot = 0x8F;
constexpr uint8_t LootContainer = 0x90;
constexpr uint8_t QuickLootBlackWhitelist = 0x91;
constexpr uint8_t RefreshContainer = 0xCA;
constexpr uint8_t BrowseField = 0xCB;
constexpr uint8_t SeekInContainer = 0xCC;
constexpr uint8_t RequestItemInfo = 0xF3;
}

constexpr uint8_t StashStowItem = 0;
constexpr uint8_t StashWithdraw = 3;
constexpr uint8_t QuickLootPositionOnly = 2;

}

void ProtocolGame::sendStashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t action)
{
    const auto message = requestOf(clientop::UseStash);
    message->addU8(action);
    addThing(message, position, itemId, stackPos);
    if (action == StashStowItem)
        message->addU32(count);
    send(message);
}

void ProtocolGame::sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    const auto message = requestOf(clientop::UseStash);
    message->addU8(StashWithdraw);
    message->addU16(itemId);
    message->addU32(count);
    message->addU8(stackPos);
    send(message);
}

void ProtocolGame::sendInspectNpcTrade(uint16_t itemId, uint16_t count)
{
    const auto message = requestOf(clientop::InspectNpcTrade);
    message->addU16(itemId);
    addCount(message, count, g_game.getFeature(Kvc::GameCountU16));
    send(message);
}

void ProtocolGame::sendBuyItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreCapacity, bool buyWithBackpack)
{
    const auto message = requestOf(clientop::BuyItem);
    message->addU16(itemId);
    message->addU8(subType);
    addCount(message, amount, g_game.getFeature(Kvc::GameDoubleShopSellAmount));
    message->addU8(ignoreCapacity ? 1 : 0);
    message->addU8(buyWithBackpack ? 1 : 0);
    send(message);
}

void ProtocolGame::sendSellItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreEquipped)
{
    const auto message = requestOf(clientop::SellItem);
    message->addU16(itemId);
    message->addU8(subType);
    addCount(message, amount, g_game.getFeature(Kvc::GameDoubleShopSellAmount));
    message->addU8(ignoreEquipped ? 1 : 0);
    send(message);
}

void ProtocolGame::sendCloseNpcTrade() { sendOpcode(clientop::CloseNpcTrade); }

void ProtocolGame::sendRequestTrade(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId)
{
    const auto message = requestOf(clientop::RequestTrade);
    addThing(message, position, itemId, stackPos);
    message->addU32(creatureId);
    send(message);
}

void ProtocolGame::sendInspectTrade(bool counterOffer, uint8_t index)
{
    const auto message = requestOf(clientop::InspectTrade);
    message->addU8(counterOffer ? 1 : 0);
    message->addU8(index);
    send(message);
}

void ProtocolGame::sendAcceptTrade() { sendOpcode(clientop::AcceptTrade); }
void ProtocolGame::sendRejectTrade() { sendOpcode(clientop::RejectTrade); }
void ProtocolGame::sendCloseContainer(uint8_t containerId) { sendU8Request(clientop::CloseContainer, containerId); }
void ProtocolGame::sendUpContainer(uint8_t containerId) { sendU8Request(clientop::UpContainer, containerId); }
void ProtocolGame::sendRefreshContainer(uint8_t containerId) { sendU8Request(clientop::RefreshContainer, containerId); }

void ProtocolGame::sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos)
{
    const auto message = requestOf(clientop::SendQuickLoot);
    if (g_game.getClientVersion() > 1331)
        message->addU8(variant);
    addPosition(message, position);
    if (variant != QuickLootPositionOnly) {
        message->addU16(itemId);
        message->addU8(stackPos);
    }
    send(message);
}

void ProtocolGame::sendLootContainer(uint8_t action, uint8_t category, const Position& position, uint16_t itemId, uint8_t stackPos,
                                     bool useMainAsFallback)
{
    const auto message = requestOf(clientop::LootContainer);
    message->addU8(action);
    switch (action) {
        case 0:
        case 4:
            message->addU8(category);
            addThing(message, position, itemId, stackPos);
            break;
        case 3: message->addU8(useMainAsFallback ? 1 : 0); break;
        case 1:
        case 2:
        case 5:
        case 6: message->addU8(category); break;
        default: break;
    }
    send(message);
}

void ProtocolGame::sendQuickLootBlackWhitelist(uint8_t filter, uint16_t /*size*/, const Ids& itemIds)
{
    // The count names the ids that follow, so the server never reads past them or stops short.
    if (itemIds.size() > std::numeric_limits<uint16_t>::max()) {
        g_logger.error("ProtocolGame::sendQuickLootBlackWhitelist: too many items");
        return;
    }
    const auto message = requestOf(clientop::QuickLootBlackWhitelist);
    message->addU8(filter);
    message->addU16(static_cast<uint16_t>(itemIds.size()));
    for (const uint16_t id : itemIds)
        message->addU16(id);
    send(message);
}

void ProtocolGame::sendBrowseField(const Position& position)
{
    if (!g_game.getFeature(Kvc::GameBrowseField))
        return;
    const auto message = requestOf(clientop::BrowseField);
    addPosition(message, position);
    send(message);
}

void ProtocolGame::sendSeekInContainer(uint8_t containerId, uint16_t index)
{
    if (!g_game.getFeature(Kvc::GameContainerPagination))
        return;
    const auto message = requestOf(clientop::SeekInContainer);
    message->addU8(containerId);
    message->addU16(index);
    if (g_game.getFeature(Kvc::GameContainerFilter))
        message->addU8(0);
    send(message);
}

void ProtocolGame::sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index)
{
    const auto message = requestOf(clientop::RequestItemInfo);
    message->addU8(subType);
    message->addU16(itemId);
    message->addU8(index);
    send(message);
}

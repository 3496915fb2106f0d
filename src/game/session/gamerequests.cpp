#include "game/session/game.h"

#include "app/core/logger.h"
#include "game/objects/container.h"
#include "game/creatures/creature.h"
#include "game/objects/item.h"
#include "game/things/types/thingtypemanager.h"
#include "game/luavalues/gameluavalues.h"
#include "script/luaglobalfield.h"

#include <algorithm>

namespace {

constexpr Position InvalidPosition(65535, 65535, 255);

uint8_t stackPosOf(const ThingPtr& thing)
{
    return static_cast<uint8_t>(thing->getStackPos());
}

// The server's difficulty for the board's 1-based choice.
uint32_t toServerDifficulty(uint32_t uiValue)
{
    if (uiValue == 0) {
        g_logger.warning("ToServerDifficulty received invalid UI difficulty 0");
        return 1;
    }
    return std::min<uint32_t>(uiValue - 1, 3);
}

// Only a name that is not empty goes out.
void requestNamed(void (GameProtocol::*send)(const std::string&), const std::string& name)
{
    if (!name.empty())
        g_game.request(send, name);
}

void requestForContainer(void (GameProtocol::*send)(uint8_t), const ContainerPtr& container)
{
    if (container)
        g_game.request(send, container->getId());
}

} // namespace

void Game::inspectNpcTrade(const ItemPtr& item)
{
    if (canAct() && item)
        m_protocolGame->sendInspectNpcTrade(item->getId(), static_cast<uint16_t>(item->getCount()));
}

// An amount beyond the widest field is sent as its maximum, not wrapped.
static uint16_t tradeAmountOf(int amount) { return static_cast<uint16_t>(std::clamp(amount, 0, 65535)); }

void Game::buyItem(const ItemPtr& item, int amount, bool ignoreCapacity, bool buyWithBackpack)
{
    if (canAct() && item)
        m_protocolGame->sendBuyItem(item->getId(), static_cast<uint8_t>(item->getCountOrSubType()), tradeAmountOf(amount),
                                    ignoreCapacity, buyWithBackpack);
}

void Game::sellItem(const ItemPtr& item, int amount, bool ignoreEquipped)
{
    if (canAct() && item)
        m_protocolGame->sendSellItem(item->getId(), static_cast<uint8_t>(item->getSubType()), tradeAmountOf(amount), ignoreEquipped);
}

void Game::requestItemInfo(const ItemPtr& item, uint8_t index)
{
    if (canAct() && item)
        m_protocolGame->sendRequestItemInfo(item->getId(), static_cast<uint8_t>(item->getSubType()), index);
}

void Game::requestTrade(const ItemPtr& item, const CreaturePtr& creature)
{
    if (canAct() && item && creature)
        m_protocolGame->sendRequestTrade(item->getPosition(), item->getId(), stackPosOf(item), creature->getCreatureId());
}

void Game::equipItem(const ItemPtr& item)
{
    if (!canAct() || !item)
        return;
    if (getFeature(Kvc::GameThingUpgradeClassification) && item->getClassification() != 0)
        m_protocolGame->sendEquipItemWithTier(item->getId(), item->getTier());
    else
        m_protocolGame->sendEquipItemWithCountOrSubType(item->getId(), static_cast<uint16_t>(item->getCountOrSubType()));
}

void Game::equipItemId(uint16_t itemId, uint8_t tier)
{
    if (!canAct())
        return;
    const bool classified = g_things.hasThingType(itemId, ThingCategoryItem) &&
                            g_things.getThingType(itemId, ThingCategoryItem)->getClassification() != 0;
    if (getFeature(Kvc::GameThingUpgradeClassification) && classified)
        m_protocolGame->sendEquipItemWithTier(itemId, tier);
    else
        m_protocolGame->sendEquipItemWithCountOrSubType(itemId, tier);
}

void Game::sendQuickLoot(uint8_t variant, const ItemPtr& item)
{
    if (!canAct())
        return;
    Position position(0, 0, 0);
    uint16_t itemId = 0;
    uint8_t stackPos = 0;
    if (item) {
        if (item->getPosition() != InvalidPosition)
            position = item->getPosition();
        itemId = item->getId();
        stackPos = stackPosOf(item);
    }
    m_protocolGame->sendQuickLoot(variant, position, itemId, stackPos);
}

void Game::leaveMarket()
{
    if (!canAct())
        return;
    m_protocolGame->sendMarketLeave();
    g_lua.callGlobalField("g_game", "onMarketLeave");
}

void Game::sendTaskBoardAction(uint8_t action, uint32_t first, uint32_t second)
{
    m_protocolGame->sendTaskBoardAction(action, first, second);
}

void Game::bountyTaskAction(uint8_t type, uint32_t value)
{
    if (!canAct())
        return;
    switch (type) {
        case 0: sendTaskBoardAction(3); break;
        case 1: sendTaskBoardAction(5, value); break;
        case 2: sendTaskBoardAction(6); break;
        case 3: sendTaskBoardAction(2, toServerDifficulty(value)); break;
        case 4: sendTaskBoardAction(0); break;
        case 5: sendTaskBoardAction(4); break;
        default: g_logger.warning("Unknown bounty task action type {}", type);
    }
}

void Game::weeklyTaskAction(uint8_t type, uint32_t value)
{
    if (!canAct())
        return;
    switch (type) {
        case 0: sendTaskBoardAction(9, toServerDifficulty(value)); break;
        case 1: sendTaskBoardAction(8, value); break;
        case 2: sendTaskBoardAction(1); break;
        default: g_logger.warning("Unknown weekly task action type {}", type);
    }
}

void Game::taskHuntingShopRequest()
{
    if (canAct())
        sendTaskBoardAction(10);
}

void Game::taskHuntingShopPurchase(uint32_t value)
{
    if (canAct())
        sendTaskBoardAction(11, value);
}

void Game::bountyTalismanUpgrade(uint8_t pathIndex)
{
    if (!canAct())
        return;
    if (pathIndex >= 4) {
        g_logger.warning("BountyTalismanUpgrade: invalid pathIndex {}", pathIndex);
        return;
    }
    sendTaskBoardAction(7, pathIndex);
}

void Game::bountyPreferredAction(uint8_t type, uint32_t first, uint32_t second)
{
    if (!canAct())
        return;
    switch (type) {
        case 0: sendTaskBoardAction(0); break;
        case 1:
        case 4:
        case 5:
            if (first != 0)
                sendTaskBoardAction(type == 1 ? 12 : type + 9, first);
            break;
        case 2:
        case 3:
            if (first != 0 && second != 0)
                sendTaskBoardAction(type + 13, first, second);
            break;
        default: g_logger.warning("Unknown bounty preferred action type {}", type);
    }
}

void Game::openParent(const ContainerPtr& container)
{
    requestForContainer(&GameProtocol::sendUpContainer, container);
}

void Game::close(const ContainerPtr& container)
{
    requestForContainer(&GameProtocol::sendCloseContainer, container);
}

void Game::refreshContainer(const ContainerPtr& container)
{
    requestForContainer(&GameProtocol::sendRefreshContainer, container);
}

void Game::openPrivateChannel(const std::string& name)
{
    requestNamed(&GameProtocol::sendOpenPrivateChannel, name);
}

void Game::inviteToOwnChannel(const std::string& name)
{
    requestNamed(&GameProtocol::sendInviteToOwnChannel, name);
}

void Game::excludeFromOwnChannel(const std::string& name)
{
    requestNamed(&GameProtocol::sendExcludeFromOwnChannel, name);
}

void Game::addVip(const std::string& name)
{
    requestNamed(&GameProtocol::sendAddVip, name);
}

void Game::soulsealFightAction(uint16_t value)
{
    if (value != 0)
        request(&GameProtocol::sendSoulSealsAction, value);
}

void Game::inspectCharacter(uint32_t playerId, uint8_t value)
{
    if (playerId != 0)
        request(&GameProtocol::sendInspectionCharacter, playerId, value);
}

void Game::sendExivaOptions(bool a, bool b, bool c, bool d, bool e, bool f, const std::vector<std::string>& g,
                            const std::vector<std::string>& h, const std::vector<std::string>& i,
                            const std::vector<std::string>& j)
{
    if (m_canExivaOptions)
        request(&GameProtocol::sendExivaOptions, a, b, c, d, e, f, g, h, i, j);
}

void Game::selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPos)
{
    request(&GameProtocol::sendImbuementWindowAction, uint8_t{ 1 }, itemId, position, stackPos);
}

void Game::selectImbuementScroll()
{
    request(&GameProtocol::sendImbuementWindowAction, uint8_t{ 2 }, uint16_t{ 0 }, InvalidPosition, uint8_t{ 0 });
}

void Game::sendPartyAnalyzerAction(uint8_t action)
{
    request(&GameProtocol::sendPartyAnalyzerAction, action, std::vector<std::pair<uint16_t, uint64_t>>{});
}

void Game::debugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    if (m_protocolGame)
        m_protocolGame->sendDebugReport(a, b, c, d);
}

#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/core/protocolgamewidths.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <vector>

using namespace protocolwidth;

void ProtocolGame::parsePlayerState(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    uint64_t states = 0;
    if (version <= 1280)
        states = u8OrU16(message, g_game.getFeature(Kvc::GamePlayerStateU16));
    else if (version <= 1404)
        states = message->getU32();
    else
        states = message->getU64();
    if (version >= 1281 && g_game.getFeature(Kvc::GamePlayerStateCounter))
        skip(message, 1);
    if (m_localPlayer)
        m_localPlayer->setStates(states);
}

void ProtocolGame::parseClearTarget(const InputMessagePtr& message)
{
    const uint32_t sequence = g_game.getFeature(Kvc::GameAttackSeq) ? message->getU32() : 0;
    g_game.processClearTarget(sequence);
}

void ProtocolGame::parsePlayerModes(const InputMessagePtr& message)
{
    auto fightMode = g_game.getFightMode();
    if (!g_game.getFeature(Kvc::GameTacticsWithoutFightMode))
        fightMode = static_cast<Kvc::FightModes>(message->getU8());
    const auto chaseMode = static_cast<Kvc::ChaseModes>(message->getU8());
    const bool safeFight = message->getU8() != 0;
    auto pvpMode = Kvc::PVPWhiteDove;
    if (g_game.getFeature(Kvc::GameTacticsWithoutFightMode) || g_game.getFeature(Kvc::GamePVPMode))
        pvpMode = static_cast<Kvc::PVPModes>(message->getU8());
    g_game.processPlayerModes(fightMode, chaseMode, safeFight, pvpMode);
}

void ProtocolGame::parsePlayerDataBasic(const InputMessagePtr& message)
{
    const bool premium = message->getU8() != 0;
    if (g_game.getFeature(Kvc::GamePremiumExpiration))
        skip(message, 4);
    const uint8_t vocation = message->getU8();
    if (g_game.getFeature(Kvc::GamePrey))
        skip(message, 1);
    const bool ushortSpell = g_game.getFeature(Kvc::GameUshortSpell);
    const uint16_t count = message->getU16();
    message->requireBytes(count * (ushortSpell ? 2u : 1u));
    std::vector<uint16_t> spells;
    spells.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        spells.push_back(u8OrU16(message, ushortSpell));
    if (g_game.getClientVersion() >= 1281)
        skip(message, 1);

    if (!m_localPlayer)
        return;
    m_localPlayer->setPremium(premium);
    m_localPlayer->setVocation(vocation);
    m_localPlayer->setSpells(spells);
}

void ProtocolGame::parsePlayerGoods(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    uint64_t money = 0;
    if (version <= 1280)
        money = u32OrU64(message, g_game.getFeature(Kvc::GameDoublePlayerGoodsMoney));
    else if (m_localPlayer)
        money = m_localPlayer->getTotalMoney();

    const uint16_t count = u8OrU16(message, version >= 1334);
    const bool wideAmount = g_game.getFeature(Kvc::GameDoubleShopSellAmount);
    message->requireBytes(count * (wideAmount ? 4u : 3u));
    PlayerGoods goods;
    goods.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint16_t amount = u8OrU16(message, wideAmount);
        goods.emplace_back(Item::create(itemId), amount);
    }
    g_game.processPlayerGoods(money, goods);
}

void ProtocolGame::parseSpecialContainer(const InputMessagePtr& message)
{
    const bool available = message->getU8() != 0;
    if (g_game.getProtocolVersion() >= 1220)
        skip(message, 1);
    if (m_localPlayer)
        m_localPlayer->setSupplyStashAvailable(available);
}

void ProtocolGame::parseDeleteInventory(const InputMessagePtr& message)
{
    const auto slot = static_cast<Kvc::InventorySlot>(message->getU8());
    g_game.processInventoryChange(slot, nullptr);
}

#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/luavalues/marketluavalues.h"
#include "game/protocol/core/itemclassification.h"
#include "game/protocol/panels/marketclock.h"
#include "game/protocol/core/protocolgamewidths.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <map>

// The market window: entering, browsing and one item's detail. From 1281
// prices are eight bytes and classified items carry a tier.

namespace {

constexpr uint16_t FirstWidePrices = 1281;

enum MarketRequest : uint16_t
{
    MyHistory = 1,
    MyOffers = 2,
    BrowseItem = 3,
    OldMyOffers = 0xFFFE,
    OldMyHistory = 0xFFFF,
};

uint8_t readTier(const InputMessagePtr& message, uint16_t itemId)
{
    return hasUpgradeClassification(itemId) ? message->getU8() : 0;
}

int detailSlots(uint16_t version)
{
    if (version <= 1099)
        return 15;
    if (version <= 1269)
        return 17;
    if (version <= 1281)
        return 22;
    if (version <= 1499)
        return 23;
    if (version <= 1509)
        return 25;
    return 26;
}

} // namespace

void ProtocolGame::parseMarketEnterOrOld(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= FirstWidePrices)
        parseMarketEnter(message);
    else
        parseMarketEnterOld(message);
}

void ProtocolGame::parseMarketEnterOld(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    const uint64_t value = version <= 980 ? message->getU32() : message->getU64();
    int vocation = -1;
    if (version <= 949)
        vocation = message->getU8();
    else if (m_localPlayer)
        vocation = m_localPlayer->getVocation();
    const uint8_t offers = message->getU8();
    std::vector<std::vector<uint16_t>> items;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint16_t itemCount = message->getU16();
        items.push_back({ itemId, itemCount });
    }
    g_lua.callGlobalField("g_game", "onMarketEnter", items, offers, value, vocation);
}

void ProtocolGame::parseMarketEnter(const InputMessagePtr& message)
{
    const uint8_t offers = message->getU8();
    std::vector<std::vector<uint16_t>> items;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint8_t tier = readTier(message, itemId);
        const uint16_t itemCount = message->getU16();
        items.push_back({ itemId, tier, itemCount });
    }
    g_lua.callGlobalField("g_game", "onMarketEnter", items, offers, -1, -1);
}

MarketOffer ProtocolGame::readMarketOffer(const InputMessagePtr& message, uint8_t action, uint16_t browseId)
{
    const bool wide = g_game.getClientVersion() >= FirstWidePrices;
    MarketOffer offer;
    offer.action = action;
    offer.browseId = browseId;
    offer.timestamp = message->getU32();
    offer.counter = message->getU16();
    const bool history = browseId == MyHistory || browseId == OldMyHistory;
    const bool own = history || browseId == MyOffers || browseId == OldMyOffers;
    if (own) {
        offer.itemId = message->getU16();
        if (wide)
            offer.tier = readTier(message, offer.itemId);
    } else {
        offer.itemId = browseId;
    }
    offer.amount = message->getU16();
    offer.price = protocolwidth::u32OrU64(message, wide);
    if (history)
        offer.state = message->getU8();
    else if (!own)
        offer.playerName = message->getString();
    g_lua.callGlobalField("g_game", "onMarketReadOffer", offer.action, offer.amount, offer.counter, offer.itemId,
                          offer.playerName, offer.price, offer.state, offer.timestamp, offer.browseId, offer.tier);
    return offer;
}

void ProtocolGame::parseMarketBrowse(const InputMessagePtr& message)
{
    uint16_t browseId = 0;
    if (g_game.getClientVersion() >= FirstWidePrices) {
        browseId = message->getU8();
        if (browseId == BrowseItem) {
            browseId = message->getU16();
            readTier(message, browseId);
        }
    } else {
        browseId = message->getU16();
    }
    // Offers are added as they are read: a count the bytes cannot hold
    // fails on a read, never on a reservation.
    std::vector<MarketOffer> offers;
    std::vector<std::string> names;
    for (const uint8_t action : { uint8_t{ 0 }, uint8_t{ 1 } }) {
        const uint32_t count = message->getU32();
        for (uint32_t i = 0; i < count; ++i) {
            MarketOffer offer = readMarketOffer(message, action, browseId);
            names.push_back(std::move(offer.playerName));
            offers.push_back(offer);
        }
    }
    g_lua.callGlobalField("g_game", "onMarketBrowse", offers, names);
}

std::vector<MarketStatistics> ProtocolGame::readMarketStatistics(const InputMessagePtr& message, uint8_t type,
                                                                 uint32_t time, bool widePrices)
{
    std::vector<MarketStatistics> rows;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        MarketStatistics& row = rows.emplace_back();
        row.time = time;
        row.type = type;
        row.transactions = message->getU32();
        row.totalPrice = protocolwidth::u32OrU64(message, widePrices);
        row.highestPrice = protocolwidth::u32OrU64(message, widePrices);
        row.lowestPrice = protocolwidth::u32OrU64(message, widePrices);
    }
    return rows;
}

void ProtocolGame::parseMarketDetail(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    const bool wide = version >= FirstWidePrices;
    const uint16_t itemId = message->getU16();
    const uint8_t tier = wide ? readTier(message, itemId) : 0;

    constexpr int AugmentSlot = 16;
    const bool augments = g_game.getFeature(Kvc::GameItemAugment);
    std::map<int, std::string> descriptions;
    const int slots = detailSlots(version);
    for (int slot = 1; slot <= slots; ++slot) {
        if (slot == AugmentSlot && !augments)
            continue;
        std::string text = message->getString();
        if (!text.empty())
            descriptions.emplace(slot, std::move(text));
    }

    const uint32_t time = MarketClock::statisticsTime();
    const std::vector<MarketStatistics> purchases = readMarketStatistics(message, 0, time, wide);
    const std::vector<MarketStatistics> sales = readMarketStatistics(message, 1, time, wide);
    g_lua.callGlobalField("g_game", "onMarketDetail", itemId, descriptions, purchases, sales, tier);
}

#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/luavalues/storeluavalues.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// One page of the store (0xFC). From 1291 the page has a header, priced
// sub-offers and a Home layout of its own; before, a flat list of offers.

namespace {

constexpr uint16_t FirstPagedLayout = 1291;

void readSubOffer(const InputMessagePtr& message, StoreSubOffer& offer)
{
    offer.id = message->getU32();
    offer.count = message->getU16();
    offer.price = message->getU32();
    offer.coinType = message->getU8();
    if (message->getU8() == 1) {
        offer.disabled = true;
        const uint8_t reasons = message->getU8();
        for (uint8_t i = 0; i < reasons; ++i) {
            if (g_game.getClientVersion() >= 1300)
                offer.reasonIdDisable = message->getU16();
            else
                message->getString();
        }
    }
    offer.state = message->getU8();
    if (offer.state == 2) {
        offer.validUntil = message->getU32();
        offer.basePrice = message->getU32();
    }
}

void readOffer(const InputMessagePtr& message, StoreOffer& offer)
{
    offer.name = message->getString();
    const uint8_t subCount = message->getU8();
    for (uint8_t i = 0; i < subCount; ++i)
        readSubOffer(message, offer.subOffers.emplace_back());
    offer.type = message->getU8();
    switch (offer.type) {
    case 0:
        offer.icon = message->getString();
        break;
    case 1:
        offer.mountId = message->getU16();
        break;
    case 2:
        offer.outfitId = message->getU16();
        break;
    case 3:
        offer.itemId = message->getU16();
        break;
    case 4:
        offer.sex = message->getU8();
        offer.maleOutfitId = message->getU16();
        offer.femaleOutfitId = message->getU16();
        break;
    default:
        break;
    }
    if (offer.type == 2 || offer.type == 4) {
        offer.outfitHead = message->getU8();
        offer.outfitBody = message->getU8();
        offer.outfitLegs = message->getU8();
        offer.outfitFeet = message->getU8();
    }
    offer.tryOnType = message->getU8();
    if (g_game.getClientVersion() >= 1311)
        offer.collection = message->getU16();
    else
        message->getString();
    offer.popularityScore = message->getU16();
    offer.stateNewUntil = message->getU32();
    offer.configurable = message->getU8() == 1;
    offer.productsCapacity = message->getU16();
    for (uint16_t i = 0; i < offer.productsCapacity; ++i) {
        message->getString();
        message->getU8();
        message->getU16();
    }
}

void readHomeOffer(const InputMessagePtr& message, StoreHomeOffer& offer)
{
    offer.name = message->getString();
    offer.unknownByte = message->getU8();
    offer.id = message->getU32();
    offer.unknownU16 = message->getU16();
    offer.price = message->getU32();
    offer.coinType = message->getU8();
    if (message->getU8() == 1) {
        message->getU8();
        if (g_game.getClientVersion() >= 1300)
            offer.disabledReasonIndex = message->getU16();
        else
            message->getString();
    }
    offer.unknownByte2 = message->getU8();
    offer.type = message->getU8();
    switch (offer.type) {
    case 0:
        offer.icon = message->getString();
        break;
    case 1:
        offer.mountClientId = message->getU16();
        break;
    case 2:
        offer.sexId = message->getU16();
        offer.lookHead = message->getU8();
        offer.lookBody = message->getU8();
        offer.lookLegs = message->getU8();
        offer.lookFeet = message->getU8();
        break;
    case 3:
        offer.itemType = message->getU16();
        break;
    default:
        break;
    }
    offer.tryOnType = message->getU8();
    offer.collection = message->getU16();
    offer.popularityScore = message->getU16();
    offer.stateNewUntil = message->getU32();
    offer.userConfiguration = message->getU8();
    offer.productsCapacity = message->getU16();
}

void readBanner(const InputMessagePtr& message, StoreBanner& banner)
{
    banner.image = message->getString();
    banner.bannerType = message->getU8();
    banner.offerId = message->getU32();
    banner.unknownByte1 = message->getU8();
    banner.unknownByte2 = message->getU8();
}

void readOlderOffer(const InputMessagePtr& message, StoreOffer& offer)
{
    const bool highlights = g_game.getFeature(Kvc::GameIngameStoreHighlights);
    offer.id = message->getU32();
    offer.name = message->getString();
    offer.description = message->getString();
    offer.price = message->getU32();
    offer.state = message->getU8();
    if (offer.state == 2 && highlights && g_game.getClientVersion() >= 1097) {
        offer.stateNewUntil = message->getU32();
        offer.basePrice = message->getU32();
    }
    offer.disabled = message->getU8() == 1;
    if (highlights && offer.disabled)
        offer.reasonIdDisable = message->getString();
    const uint8_t iconCount = message->getU8();
    for (uint8_t i = 0; i < iconCount; ++i)
        offer.icon = message->getString();
    const uint16_t subCount = message->getU16();
    for (uint16_t i = 0; i < subCount; ++i) {
        StoreSubOffer& sub = offer.subOffers.emplace_back();
        sub.name = message->getString();
        sub.description = message->getString();
        const uint8_t subIcons = message->getU8();
        for (uint8_t j = 0; j < subIcons; ++j)
            sub.icons.push_back(message->getString());
        sub.parent = message->getString();
    }
}

} // namespace

void ProtocolGame::parseStoreOffers(const InputMessagePtr& message)
{
    StoreData data;
    data.categoryName = message->getString();
    if (g_game.getClientVersion() < FirstPagedLayout) {
        data.flatLayout = true;
        const uint16_t count = message->getU16();
        for (uint16_t i = 0; i < count; ++i)
            readOlderOffer(message, data.offers.emplace_back());
        g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", data);
        return;
    }

    data.redirectId = message->getU32();
    message->getU8();
    const uint8_t filterCount = message->getU8();
    for (uint8_t i = 0; i < filterCount; ++i)
        data.menuFilter.push_back(message->getString());
    // A length past the end fails here rather than moving the position out.
    const uint16_t skipped = message->getU16();
    message->requireBytes(skipped);
    message->skipBytes(skipped);
    if (g_game.getClientVersion() >= 1310) {
        const uint16_t reasonCount = message->getU16();
        for (uint16_t i = 0; i < reasonCount; ++i)
            data.disableReasons.push_back(message->getString());
    }

    const uint16_t count = message->getU16();
    if (data.categoryName == "Home") {
        for (uint16_t i = 0; i < count; ++i)
            readHomeOffer(message, data.homeOffers.emplace_back());
        const uint8_t bannerCount = message->getU8();
        for (uint8_t i = 0; i < bannerCount; ++i)
            readBanner(message, data.banners.emplace_back());
        data.bannerDelay = message->getU8();
        g_lua.callGlobalField("g_game", "onParseStoreCreateHome", data);
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        readOffer(message, data.offers.emplace_back());
    if (data.categoryName == "Search")
        data.tooManyResults = message->getU8() == 1;
    g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", data);
}

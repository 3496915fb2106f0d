#include "game/luavalues/storeluavalues.h"

#include "game/session/game.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <cstddef>

using luavalue::setField;

namespace {

// Up to this version offers still carry the older page's fields.
constexpr uint16_t LastOlderOfferForm = 1309;

// Read at each conversion: the version may change between two pages.
bool olderOfferForm()
{
    return g_game.getClientVersion() <= LastOlderOfferForm;
}

// The keys a type adds after "type": an icon, a mount, an outfit and its
// colours, an item, both outfits with the sex and the colours.
constexpr int OfferTypeKeys[] = { 1, 1, 5, 1, 7 };
// A home offer's: an icon, a mount, the sex and the outfit, an item.
constexpr int HomeOfferTypeKeys[] = { 1, 1, 2, 1 };

template<size_t N>
int typeKeys(const int (&keys)[N], uint8_t type)
{
    return type < N ? keys[type] : 0;
}

} // namespace

int push_luavalue(const StoreCategory& category)
{
    const bool hasParent = !category.parent.empty();
    g_lua.createTable(0, hasParent ? 5 : 4);
    setField("name", category.name);
    if (hasParent)
        setField("parent", category.parent);
    setField("state", category.state);
    setField("icons", category.icons);
    // A child lists no children of its own, whatever it holds.
    if (hasParent)
        g_lua.createTable(0, 0);
    else
        push_luavalue(category.subCategories);
    g_lua.setField("subCategories");
    return 1;
}

int push_luavalue(const StoreHistoryEntry& entry)
{
    g_lua.createTable(5, 0);
    push_luavalue(entry.time);
    g_lua.rawSeti(1);
    push_luavalue(entry.kind);
    g_lua.rawSeti(2);
    push_luavalue(entry.amount);
    g_lua.rawSeti(3);
    push_luavalue(entry.extra);
    g_lua.rawSeti(4);
    push_luavalue(entry.description);
    g_lua.rawSeti(5);
    return 1;
}

int push_luavalue(const StoreSubOffer& offer)
{
    const bool older = olderOfferForm();
    const bool dated = offer.state == 2;
    g_lua.createTable(0, 6 + (offer.disabled ? 2 : 0) + (dated ? 2 : 0) + (older ? 4 : 0));
    setField("id", offer.id);
    setField("count", offer.count);
    setField("price", offer.price);
    setField("coinType", offer.coinType);
    setField("disabled", offer.disabled);
    if (offer.disabled) {
        setField("disabledReason", offer.disabledReason);
        setField("reasonIdDisable", offer.reasonIdDisable);
    }
    setField("state", offer.state);
    if (dated) {
        setField("validUntil", offer.validUntil);
        setField("basePrice", offer.basePrice);
    }
    if (older) {
        setField("name", offer.name);
        setField("description", offer.description);
        setField("icons", offer.icons);
        setField("parent", offer.parent);
    }
    return 1;
}

int push_luavalue(const StoreOffer& offer)
{
    const bool older = olderOfferForm();
    // "stateNewUntil" of the older keys is written again at the end: one key.
    const int versionKeys = older ? 6 + (offer.disabled ? 1 : 0) : 1;
    g_lua.createTable(0, 2 + versionKeys + 1 + typeKeys(OfferTypeKeys, offer.type) + 5);
    setField("name", offer.name);
    setField("subOffers", offer.subOffers);
    if (older) {
        setField("description", offer.description);
        setField("id", offer.id);
        setField("price", offer.price);
        setField("state", offer.state);
        setField("stateNewUntil", offer.stateNewUntil);
        setField("basePrice", offer.basePrice);
        setField("disabled", offer.disabled);
        if (offer.disabled)
            setField("reasonIdDisable", offer.reasonIdDisable);
    } else {
        setField("configurable", offer.configurable);
    }
    setField("type", offer.type);
    switch (offer.type) {
    case 0:
        setField("icon", offer.icon);
        break;
    case 1:
        setField("mountId", offer.mountId);
        break;
    case 2:
        setField("outfitId", offer.outfitId);
        break;
    case 3:
        setField("itemId", offer.itemId);
        break;
    case 4:
        setField("sex", offer.sex);
        setField("maleOutfitId", offer.maleOutfitId);
        setField("femaleOutfitId", offer.femaleOutfitId);
        break;
    default:
        break;
    }
    if (offer.type == 2 || offer.type == 4) {
        setField("outfitHead", offer.outfitHead);
        setField("outfitBody", offer.outfitBody);
        setField("outfitLegs", offer.outfitLegs);
        setField("outfitFeet", offer.outfitFeet);
    }
    setField("tryOnType", offer.tryOnType);
    setField("collection", offer.collection);
    setField("popularityScore", offer.popularityScore);
    setField("stateNewUntil", offer.stateNewUntil);
    setField("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreHomeOffer& offer)
{
    g_lua.createTable(0, 9 + typeKeys(HomeOfferTypeKeys, offer.type) + 6);
    setField("name", offer.name);
    setField("unknownByte", offer.unknownByte);
    setField("id", offer.id);
    setField("unknownU16", offer.unknownU16);
    setField("price", offer.price);
    setField("coinType", offer.coinType);
    setField("disabledReasonIndex", offer.disabledReasonIndex);
    setField("unknownByte2", offer.unknownByte2);
    setField("type", offer.type);
    switch (offer.type) {
    case 0:
        setField("icon", offer.icon);
        break;
    case 1:
        setField("mountClientId", offer.mountClientId);
        break;
    case 2:
        setField("sexId", offer.sexId);
        g_lua.createTable(0, 4);
        setField("lookHead", offer.lookHead);
        setField("lookBody", offer.lookBody);
        setField("lookLegs", offer.lookLegs);
        setField("lookFeet", offer.lookFeet);
        g_lua.setField("outfit");
        break;
    case 3:
        setField("itemType", offer.itemType);
        break;
    default:
        break;
    }
    setField("tryOnType", offer.tryOnType);
    setField("collection", offer.collection);
    setField("popularityScore", offer.popularityScore);
    setField("stateNewUntil", offer.stateNewUntil);
    setField("userConfiguration", offer.userConfiguration);
    setField("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreBanner& banner)
{
    g_lua.createTable(0, 5);
    setField("image", banner.image);
    setField("bannerType", banner.bannerType);
    setField("offerId", banner.offerId);
    setField("unknownByte1", banner.unknownByte1);
    setField("unknownByte2", banner.unknownByte2);
    return 1;
}

int push_luavalue(const StoreData& data)
{
    const bool home = !data.flatLayout && data.categoryName == "Home";
    const bool search = data.categoryName == "Search";
    g_lua.createTable(0, 5 + (home ? 2 : 0) + (search ? 1 : 0));
    setField("categoryName", data.categoryName);
    setField("redirectId", data.redirectId);
    setField("menuFilter", data.menuFilter);
    setField("disableReasons", data.disableReasons);
    if (home) {
        setField("offers", data.homeOffers);
        setField("banners", data.banners);
        setField("bannerDelay", data.bannerDelay);
    } else {
        setField("offers", data.offers);
    }
    if (search)
        setField("tooManyResults", data.tooManyResults);
    return 1;
}

#include "recordtabletest.h"

#include "game/base/gameconfig.h"
#include "game/luavalues/storeluavalues.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

// Store records at the last client version of the older offer form (1309)
// and the first of the newer (1310).

namespace {

class StoreTableTest : public RecordTableTest
{
protected:
    void TearDown() override
    {
        RecordTableTest::TearDown();
        g_gameConfig.setLastSupportedVersion(m_lastSupported);
    }

    // The store forms read the running game's version.
    void setClientVersion(uint16_t version)
    {
        g_gameConfig.setLastSupportedVersion(std::max<uint16_t>(m_lastSupported, 1400));
        g_game.setClientVersion(version);
    }

private:
    uint16_t m_lastSupported{ g_gameConfig.getLastSupportedVersion() };
};

StoreSubOffer subOffer(uint8_t state, bool disabled)
{
    StoreSubOffer offer;
    offer.id = 3000000000u;
    offer.count = 5;
    offer.price = 4294967295u;
    offer.coinType = 1;
    offer.disabled = disabled;
    offer.disabledReason = 2;
    offer.reasonIdDisable = 65535;
    offer.state = state;
    offer.validUntil = 2147483648u;
    offer.basePrice = 90;
    offer.name = "Pack";
    offer.description = "five";
    offer.icons = { "p.png" };
    offer.parent = "Potions";
    return offer;
}

StoreOffer offer(uint8_t type)
{
    StoreOffer offer;
    offer.name = "Thing";
    offer.id = 3000000000u;
    offer.description = "about";
    offer.price = 60;
    offer.state = 2;
    offer.basePrice = 80;
    offer.reasonIdDisable = "full";
    offer.type = type;
    offer.icon = "i.png";
    offer.mountId = 11;
    offer.itemId = 12;
    offer.outfitId = 13;
    offer.outfitHead = 1;
    offer.outfitBody = 2;
    offer.outfitLegs = 3;
    offer.outfitFeet = 4;
    offer.sex = 1;
    offer.maleOutfitId = 14;
    offer.femaleOutfitId = 15;
    offer.tryOnType = 1;
    offer.collection = 16;
    offer.popularityScore = 17;
    offer.stateNewUntil = 4294967295u;
    offer.configurable = true;
    offer.productsCapacity = 18;
    return offer;
}

StoreHomeOffer homeOffer(uint8_t type)
{
    StoreHomeOffer offer;
    offer.name = "Home thing";
    offer.unknownByte = 1;
    offer.id = 3000000000u;
    offer.unknownU16 = 2;
    offer.price = 4294967295u;
    offer.coinType = 3;
    offer.disabledReasonIndex = 4;
    offer.unknownByte2 = 5;
    offer.type = type;
    offer.icon = "h.png";
    offer.mountClientId = 6;
    offer.itemType = 7;
    offer.sexId = 8;
    offer.lookHead = 9;
    offer.lookBody = 10;
    offer.lookLegs = 11;
    offer.lookFeet = 12;
    offer.tryOnType = 13;
    offer.collection = 14;
    offer.popularityScore = 15;
    offer.stateNewUntil = 16;
    offer.userConfiguration = 17;
    offer.productsCapacity = 18;
    return offer;
}

// The keys every offer ends with, and the newer form's flag.
const std::string OfferTail =
    "tryOnType = 1, collection = 16, popularityScore = 17, stateNewUntil = 4294967295, productsCapacity = 18";
const std::string NewerOffer = R"(name = "Thing", subOffers = {}, configurable = true, )";

const std::string HomeHead = R"(name = "Home thing", unknownByte = 1, id = 3000000000, unknownU16 = 2,)"
                             " price = 4294967295, coinType = 3, disabledReasonIndex = 4, unknownByte2 = 5, ";
const std::string HomeTail =
    "tryOnType = 13, collection = 14, popularityScore = 15, stateNewUntil = 16, userConfiguration = 17, productsCapacity = 18";

TEST_F(StoreTableTest, Categories)
{
    StoreCategory grandchild{ "Deep", {}, 0, {}, "Small" };
    StoreCategory child{ "Small", { grandchild }, 1, { "s.png" }, "Potions" };
    StoreCategory top{ "Potions", { child }, 2, { "a.png", "b.png" }, "" };

    expectRows({
        { "a top category lists its children; a child lists none of its own", pushing(top), R"({name = "Potions", state = 2, icons = {"a.png", "b.png"},
                subCategories = {{name = "Small", parent = "Potions", state = 1, icons = {"s.png"}, subCategories = {}}}})" },
        { "a category without icons or children", pushing(StoreCategory{ "Empty", {}, 0, {}, "" }), R"({name = "Empty", state = 0, icons = {}, subCategories = {}})" },
    });
}

TEST_F(StoreTableTest, OffersByTypeAtTheNewerForm)
{
    setClientVersion(1310);
    expectRows({
        { "type 0: an icon", pushing(offer(0)), "{" + NewerOffer + R"(type = 0, icon = "i.png", )" + OfferTail + "}" },
        { "type 1: a mount", pushing(offer(1)), "{" + NewerOffer + "type = 1, mountId = 11, " + OfferTail + "}" },
        { "type 2: an outfit and its colours", pushing(offer(2)), "{" + NewerOffer +
                "type = 2, outfitId = 13, outfitHead = 1, outfitBody = 2, outfitLegs = 3, outfitFeet = 4, " + OfferTail +
                "}" },
        { "type 3: an item", pushing(offer(3)), "{" + NewerOffer + "type = 3, itemId = 12, " + OfferTail + "}" },
        { "type 4: both outfits and the colours", pushing(offer(4)), "{" + NewerOffer +
                "type = 4, sex = 1, maleOutfitId = 14, femaleOutfitId = 15, outfitHead = 1, outfitBody = 2,"
                " outfitLegs = 3, outfitFeet = 4, " +
                OfferTail + "}" },
        { "type 7: only the common keys", pushing(offer(7)), "{" + NewerOffer + "type = 7, " + OfferTail + "}" },
    });
}

TEST_F(StoreTableTest, OffersAtTheOlderForm)
{
    setClientVersion(1309);
    StoreOffer disabled = offer(7);
    disabled.disabled = true;
    StoreOffer withSubOffer = offer(1);
    withSubOffer.subOffers = { subOffer(0, false) };

    const std::string older = R"(name = "Thing", subOffers = {}, description = "about", id = 3000000000, price = 60,)"
                              " state = 2, basePrice = 80, ";
    expectRows({
        { "enabled: no reason; the date of being new held once", pushing(offer(7)), "{" + older + "disabled = false, type = 7, " + OfferTail + "}" },
        { "disabled: its reason as text", pushing(disabled), "{" + older + R"(disabled = true, reasonIdDisable = "full", type = 7, )" + OfferTail + "}" },
        { "a sub-offer in the older form", pushing(withSubOffer), R"({name = "Thing", subOffers = {{id = 3000000000, count = 5, price = 4294967295, coinType = 1,
                disabled = false, state = 0, name = "Pack", description = "five", icons = {"p.png"}, parent = "Potions"}},
                description = "about", id = 3000000000, price = 60, state = 2, basePrice = 80, disabled = false,
                type = 1, mountId = 11, )" +
                OfferTail + "}" },
    });
}

TEST_F(StoreTableTest, SubOffers)
{
    const std::string head = "id = 3000000000, count = 5, price = 4294967295, coinType = 1, ";
    const std::string reasons = "disabledReason = 2, reasonIdDisable = 65535, ";
    const std::string dated = "validUntil = 2147483648, basePrice = 90";
    const std::string older = R"(, name = "Pack", description = "five", icons = {"p.png"}, parent = "Potions")";

    setClientVersion(1310);
    expectRows({
        { "state 1, enabled", pushing(subOffer(1, false)), "{" + head + "disabled = false, state = 1}" },
        { "state 1, disabled: both reasons as integers", pushing(subOffer(1, true)), "{" + head + "disabled = true, " + reasons + "state = 1}" },
        { "state 2, enabled: the price's validity", pushing(subOffer(2, false)), "{" + head + "disabled = false, state = 2, " + dated + "}" },
        { "state 2, disabled", pushing(subOffer(2, true)), "{" + head + "disabled = true, " + reasons + "state = 2, " + dated + "}" },
    });
    setClientVersion(1309);
    expectRows({
        { "older form, state 1", pushing(subOffer(1, false)), "{" + head + "disabled = false, state = 1" + older + "}" },
        { "older form, state 2, disabled", pushing(subOffer(2, true)), "{" + head + "disabled = true, " + reasons + "state = 2, " + dated + older + "}" },
    });
}

TEST_F(StoreTableTest, HomeOffersAndBanners)
{
    expectRows({
        { "type 0: an icon", pushing(homeOffer(0)), "{" + HomeHead + R"(type = 0, icon = "h.png", )" + HomeTail + "}" },
        { "type 1: a mount", pushing(homeOffer(1)), "{" + HomeHead + "type = 1, mountClientId = 6, " + HomeTail + "}" },
        { "type 2: the sex and a nested outfit", pushing(homeOffer(2)), "{" + HomeHead + "type = 2, sexId = 8, outfit = {lookHead = 9, lookBody = 10, lookLegs = 11, lookFeet = 12}, " +
                HomeTail + "}" },
        { "type 3: an item", pushing(homeOffer(3)), "{" + HomeHead + "type = 3, itemType = 7, " + HomeTail + "}" },
        { "type 4: only the common keys", pushing(homeOffer(4)), "{" + HomeHead + "type = 4, " + HomeTail + "}" },
        { "banner", pushing(StoreBanner{ "b.png", 2, 3000000000u, 3, 4 }), R"({image = "b.png", bannerType = 2, offerId = 3000000000, unknownByte1 = 3, unknownByte2 = 4})" },
    });
}

StoreData page(std::string name)
{
    StoreData data;
    data.categoryName = std::move(name);
    data.redirectId = 4294967295u;
    data.menuFilter = { "all" };
    data.disableReasons = { "Too poor" };
    data.homeOffers = { homeOffer(4) };
    data.offers = { offer(7) };
    data.banners = { { "b.png", 1, 2, 3, 4 } };
    data.bannerDelay = 9;
    data.tooManyResults = false;
    return data;
}

TEST_F(StoreTableTest, PagesByName)
{
    setClientVersion(1310);
    const std::string head = R"(redirectId = 4294967295, menuFilter = {"all"}, disableReasons = {"Too poor"}, )";
    const std::string offers = "offers = {{" + NewerOffer + "type = 7, " + OfferTail + "}}";
    StoreData flatHome = page("Home");
    flatHome.flatLayout = true;
    StoreData emptySearch;
    emptySearch.categoryName = "Search";
    emptySearch.tooManyResults = true;

    expectRows({
        { "Home: home offers, banners and their delay", pushing(page("Home")), R"({categoryName = "Home", )" + head + "offers = {{" + HomeHead + "type = 4, " + HomeTail +
                R"(}}, banners = {{image = "b.png", bannerType = 1, offerId = 2, unknownByte1 = 3, unknownByte2 = 4}},
                bannerDelay = 9})" },
        { "home: an ordinary page", pushing(page("home")), R"({categoryName = "home", )" + head + offers + "}" },
        { "Search: whether there were too many results", pushing(page("Search")), R"({categoryName = "Search", )" + head + offers + ", tooManyResults = false}" },
        { "Search with nothing found", pushing(emptySearch), R"({categoryName = "Search", redirectId = 0, menuFilter = {}, disableReasons = {}, offers = {},
                tooManyResults = true})" },
        { "another name", pushing(page("Homes")), R"({categoryName = "Homes", )" + head + offers + "}" },
        { "Home of the older layout keeps its ordinary offers", pushing(flatHome), R"({categoryName = "Home", )" + head + offers + "}" },
    });
}

TEST_F(StoreTableTest, TheVersionIsReadAtEachConversion)
{
    const StoreData mounts = page("Mounts");
    const std::string head = R"(categoryName = "Mounts", redirectId = 4294967295, menuFilter = {"all"},)"
                             R"( disableReasons = {"Too poor"}, )";
    setClientVersion(1310);
    expectRows({ { "newer form", pushing(mounts), "{" + head + "offers = {{" + NewerOffer + "type = 7, " + OfferTail + "}}}" } });
    setClientVersion(1309);
    expectRows({ { "the same page in the older form", pushing(mounts),
                   "{" + head + R"(offers = {{name = "Thing", subOffers = {}, description = "about", id = 3000000000,)"
                                R"( price = 60, state = 2, basePrice = 80, disabled = false, type = 7, )" +
                       OfferTail + "}}}" } });
}

TEST_F(StoreTableTest, ALargePageAndTextsWithZeroBytes)
{
    setClientVersion(1310);
    StoreData data;
    data.categoryName = std::string("A\0B", 3);
    data.menuFilter = { std::string("x\0y", 3) };
    data.offers.assign(10000, offer(4));
    data.offers.back().name = std::string("last\0", 5);

    lua_State* L = g_lua.getCurrentState();
    const int top = lua_gettop(L);
    ASSERT_EQ(push_luavalue(data), 1);
    ASSERT_EQ(lua_gettop(L), top + 1);
    lua_setglobal(L, "page");
    EXPECT_EQ(runString(R"(return #page.categoryName .. " " .. #page.menuFilter[1] .. " " .. #page.offers .. " "
        .. #page.offers[10000].name .. " " .. page.offers[9999].femaleOutfitId)"),
              "3 3 10000 5 15");
    EXPECT_EQ(lua_gettop(L), top);
}

} // namespace

#include "../../scriptcompare.h"
#include "recordpushcompare.h"

#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/luavalues/storeluavalues.h"
#include "game/things/types/npcdata.h"
#include "script/api/records/thingdataconversions.h"
#include "script/luavaluecasts.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>
#include <vector>

// A store page of 200 offers with three sub-offers each, and 100 NPC sale
// records, beside hand-written lua_createtable/lua_setfield pushes of the
// same tables (recordpushcompare.h).

namespace {

constexpr int PushesPerRun = 50;

StoreData storePage()
{
    StoreData page;
    page.categoryName = "Mounts";
    page.redirectId = 7;
    page.menuFilter = { "all", "new" };
    page.disableReasons = { "Too poor" };
    for (int i = 0; i < 200; ++i) {
        StoreOffer& offer = page.offers.emplace_back();
        offer.name = "Offer " + std::to_string(i);
        offer.id = 1000u + static_cast<uint32_t>(i);
        offer.description = "A longer description of the offer";
        offer.price = 250;
        offer.type = static_cast<uint8_t>(i % 5);
        offer.icon = "icon.png";
        offer.outfitId = 130;
        offer.maleOutfitId = 128;
        offer.femaleOutfitId = 136;
        offer.stateNewUntil = 3000000000u;
        for (int j = 0; j < 3; ++j) {
            StoreSubOffer& sub = offer.subOffers.emplace_back();
            sub.id = offer.id * 10u + static_cast<uint32_t>(j);
            sub.count = static_cast<uint16_t>(j + 1);
            sub.price = 100u * static_cast<uint32_t>(j + 1);
            sub.disabled = j == 2;
            sub.state = static_cast<uint8_t>(j);
            sub.name = "Pack";
            sub.description = "of some";
            sub.icons = { "pack.png" };
        }
    }
    return page;
}

std::vector<NPCData> saleList()
{
    std::vector<NPCData> sales(100);
    for (size_t i = 0; i < sales.size(); ++i) {
        sales[i].name = "Trader " + std::to_string(i);
        sales[i].location = "Harbour";
        sales[i].salePrice = 3000000000u;
        sales[i].buyPrice = 25;
        sales[i].currencyObjectTypeId = 3031;
    }
    return sales;
}

// The hand-written side.
namespace reference {

using recordpush::setBoolean;
using recordpush::setInteger;
using recordpush::setNumber;
using recordpush::setString;

void setStrings(lua_State* L, const char* key, const std::vector<std::string>& values)
{
    lua_createtable(L, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushlstring(L, values[i].data(), values[i].size());
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_setfield(L, -2, key);
}

void subOffer(lua_State* L, const StoreSubOffer& sub, bool older)
{
    lua_createtable(L, 0, 14);
    setNumber(L, "id", sub.id);
    setInteger(L, "count", sub.count);
    setNumber(L, "price", sub.price);
    setInteger(L, "coinType", sub.coinType);
    setBoolean(L, "disabled", sub.disabled);
    if (sub.disabled) {
        setInteger(L, "disabledReason", sub.disabledReason);
        setInteger(L, "reasonIdDisable", sub.reasonIdDisable);
    }
    setInteger(L, "state", sub.state);
    if (sub.state == 2) {
        setNumber(L, "validUntil", sub.validUntil);
        setNumber(L, "basePrice", sub.basePrice);
    }
    if (older) {
        setString(L, "name", sub.name);
        setString(L, "description", sub.description);
        setStrings(L, "icons", sub.icons);
        setString(L, "parent", sub.parent);
    }
}

void offer(lua_State* L, const StoreOffer& offer, bool older)
{
    lua_createtable(L, 0, 24);
    setString(L, "name", offer.name);
    lua_createtable(L, static_cast<int>(offer.subOffers.size()), 0);
    for (size_t i = 0; i < offer.subOffers.size(); ++i) {
        subOffer(L, offer.subOffers[i], older);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_setfield(L, -2, "subOffers");
    if (older) {
        setString(L, "description", offer.description);
        setNumber(L, "id", offer.id);
        setNumber(L, "price", offer.price);
        setInteger(L, "state", offer.state);
        setNumber(L, "stateNewUntil", offer.stateNewUntil);
        setNumber(L, "basePrice", offer.basePrice);
        setBoolean(L, "disabled", offer.disabled);
        if (offer.disabled)
            setString(L, "reasonIdDisable", offer.reasonIdDisable);
    } else {
        setBoolean(L, "configurable", offer.configurable);
    }
    setInteger(L, "type", offer.type);
    switch (offer.type) {
    case 0:
        setString(L, "icon", offer.icon);
        break;
    case 1:
        setInteger(L, "mountId", offer.mountId);
        break;
    case 2:
        setInteger(L, "outfitId", offer.outfitId);
        break;
    case 3:
        setInteger(L, "itemId", offer.itemId);
        break;
    case 4:
        setInteger(L, "sex", offer.sex);
        setInteger(L, "maleOutfitId", offer.maleOutfitId);
        setInteger(L, "femaleOutfitId", offer.femaleOutfitId);
        break;
    default:
        break;
    }
    if (offer.type == 2 || offer.type == 4) {
        setInteger(L, "outfitHead", offer.outfitHead);
        setInteger(L, "outfitBody", offer.outfitBody);
        setInteger(L, "outfitLegs", offer.outfitLegs);
        setInteger(L, "outfitFeet", offer.outfitFeet);
    }
    setInteger(L, "tryOnType", offer.tryOnType);
    setInteger(L, "collection", offer.collection);
    setInteger(L, "popularityScore", offer.popularityScore);
    setNumber(L, "stateNewUntil", offer.stateNewUntil);
    setInteger(L, "productsCapacity", offer.productsCapacity);
}

// An ordinary page: the benchmark's page is neither "Home" nor "Search".
void page(lua_State* L, const StoreData& page)
{
    const bool older = g_game.getClientVersion() <= 1309;
    lua_createtable(L, 0, 5);
    setString(L, "categoryName", page.categoryName);
    setNumber(L, "redirectId", page.redirectId);
    setStrings(L, "menuFilter", page.menuFilter);
    setStrings(L, "disableReasons", page.disableReasons);
    lua_createtable(L, static_cast<int>(page.offers.size()), 0);
    for (size_t i = 0; i < page.offers.size(); ++i) {
        offer(L, page.offers[i], older);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_setfield(L, -2, "offers");
}

void sales(lua_State* L, const std::vector<NPCData>& sales)
{
    lua_createtable(L, static_cast<int>(sales.size()), 0);
    for (size_t i = 0; i < sales.size(); ++i) {
        const NPCData& sale = sales[i];
        lua_createtable(L, 0, 6);
        setString(L, "name", sale.name);
        setString(L, "location", sale.location);
        setNumber(L, "salePrice", sale.salePrice);
        setNumber(L, "buyPrice", sale.buyPrice);
        setNumber(L, "currencyObjectTypeId", sale.currencyObjectTypeId);
        setString(L, "currencyQuestFlagDisplayName", sale.currencyQuestFlagDisplayName);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
}

} // namespace reference

struct VersionedState : scriptcompare::ScriptState
{
    explicit VersionedState(uint16_t version)
    {
        g_gameConfig.setLastSupportedVersion(1400);
        g_game.setClientVersion(version);
    }
    ~VersionedState() { g_game.setClientVersion(0); }
    VersionedState(const VersionedState&) = delete;
    VersionedState& operator=(const VersionedState&) = delete;
};

} // namespace

// The argument is the client version: 1309 pushes the older offer form.
static void BM_StorePagePush(benchmark::State& state)
{
    VersionedState lua(static_cast<uint16_t>(state.range(0)));
    const StoreData page = storePage();
    lua_State* L = g_lua.getCurrentState();
    recordpush::compare(
        state, L, PushesPerRun, [&] { reference::page(L, page); }, [&] { push_luavalue(page); });
}
BENCHMARK(BM_StorePagePush)->Arg(1309)->Arg(1310)->Unit(benchmark::kMillisecond);

static void BM_NpcSaleListPush(benchmark::State& state)
{
    scriptcompare::ScriptState lua;
    const std::vector<NPCData> sales = saleList();
    lua_State* L = g_lua.getCurrentState();
    recordpush::compare(
        state, L, PushesPerRun, [&] { reference::sales(L, sales); }, [&] { push_luavalue(sales); });
}
BENCHMARK(BM_NpcSaleListPush)->Unit(benchmark::kMillisecond);

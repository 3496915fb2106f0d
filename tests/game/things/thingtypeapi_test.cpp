#include "game/kit/assetmessages.h"
#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"
#include "net/gamefeature.h"
#include "script/api/game/thingtypeapi.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>

using namespace qentest;

namespace {

// Every flag accessor of Part-table order, as scripts call them.
const char* const FlagNames = R"(flags = { "isGround", "isGroundBorder", "isOnBottom", "isOnTop", "isStackable", "isForceUse",
  "isMultiUse", "isWritable", "isChargeable", "isWritableOnce", "isFluidContainer", "isSplash", "isNotWalkable",
  "isNotMoveable", "blockProjectile", "isNotPathable", "isPickupable", "isHangable", "isHookSouth", "isHookEast",
  "isRotateable", "hasLight", "isDontHide", "isTranslucent", "hasDisplacement", "hasElevation", "isLyingCorpse",
  "isAnimateAlways", "hasMiniMapColor", "hasLensHelp", "isFullGround", "isIgnoreLook", "isCloth", "isMarketable",
  "isUsable", "isWrapable", "isUnwrapable", "hasWearOut", "hasClockExpire", "hasExpire", "hasExpireStop", "isPodium",
  "isTopEffect", "isAmmo", "isDualWield", "hasSkillWheelGem" }
function setFlags(t)
  local on = {}
  for _, name in ipairs(flags) do
    if t[name](t) then table.insert(on, name) end
  end
  return table.concat(on, ",")
end)";

class ThingTypeApiTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        script::registerThingTypeApi();
        ASSERT_EQ(run(FlagNames), "nil");
    }

    static std::string run(const std::string& code)
    {
        lua_State* L = g_lua.getCurrentState();
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        const char* text = lua_tostring(L, -1);
        std::string result = text ? text : (lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : "nil");
        lua_pop(L, 1);
        return result;
    }
    static std::string call(const ThingTypePtr& type, const std::string& code)
    {
        g_lua.pushObject(type);
        g_lua.setGlobal("t");
        return run(code);
    }

    // A record of the 860 layout, where attribute bytes are the attribute
    // numbers, with a payload of zeros where the attribute has one.
    ThingTypePtr withAttribute(int attr)
    {
        setVersion(860);
        std::string bytes(1, static_cast<char>(attr));
        switch (attr) {
            case ThingAttrLight:
            case ThingAttrDisplacement: bytes.append(4, '\0'); break;
            case ThingAttrMarket: bytes.append(12, '\0'); break;
            case ThingAttrGround: case ThingAttrWritable: case ThingAttrWritableOnce: case ThingAttrElevation:
            case ThingAttrMinimapColor: case ThingAttrLensHelp: case ThingAttrCloth: case ThingAttrDefaultAction:
                bytes.append(2, '\0');
                break;
            default: break;
        }
        DatRecord record = plainDatRecord(1);
        record.attributes = bytes;
        auto type = std::make_shared<ThingType>();
        type->unserialize(100, ThingCategoryItem, *streamOf(datRecord(record)));
        return type;
    }
    static ThingTypePtr withFlags(uint16_t id, const std::function<void(appearances::AppearanceFlags&)>& fill)
    {
        appearances::Appearance appearance;
        appearance.set_id(id);
        appearance.set_name("Coin");
        fill(*appearance.mutable_flags());
        auto type = std::make_shared<ThingType>();
        type->unserializeAppearance(id, ThingCategoryItem, appearance);
        return type;
    }
};

TEST_F(ThingTypeApiTest, EveryFlagAccessorReadsItsOwnBit)
{
    struct Case
    {
        const char* name;
        int bit;
        int attr; // -1: from an appearance
        std::function<void(appearances::AppearanceFlags&)> fill;
        bool scripted{ true };
    };
    const Case cases[] = {
        { "isGround", 0, ThingAttrGround, {} }, { "isGroundBorder", 1, ThingAttrGroundBorder, {} },
        { "isOnBottom", 2, ThingAttrOnBottom, {} }, { "isOnTop", 3, ThingAttrOnTop, {} },
        { "isContainer", 4, ThingAttrContainer, {}, false }, { "isStackable", 5, ThingAttrStackable, {} },
        { "isForceUse", 6, ThingAttrForceUse, {} }, { "isMultiUse", 7, ThingAttrMultiUse, {} },
        { "isWritable", 8, ThingAttrWritable, {} }, { "isChargeable", 9, ThingAttrChargeable, {} },
        { "isWritableOnce", 10, ThingAttrWritableOnce, {} }, { "isFluidContainer", 11, ThingAttrFluidContainer, {} },
        { "isSplash", 12, ThingAttrSplash, {} }, { "isNotWalkable", 13, ThingAttrNotWalkable, {} },
        { "isNotMoveable", 14, ThingAttrNotMoveable, {} }, { "blockProjectile", 15, ThingAttrBlockProjectile, {} },
        { "isNotPathable", 16, ThingAttrNotPathable, {} }, { "isPickupable", 17, ThingAttrPickupable, {} },
        { "isHangable", 18, ThingAttrHangable, {} }, { "isHookSouth", 19, ThingAttrHookSouth, {} },
        { "isHookEast", 20, ThingAttrHookEast, {} }, { "isRotateable", 21, ThingAttrRotateable, {} },
        { "hasLight", 22, ThingAttrLight, {} }, { "isDontHide", 23, ThingAttrDontHide, {} },
        { "isTranslucent", 24, ThingAttrTranslucent, {} }, { "hasDisplacement", 25, ThingAttrDisplacement, {} },
        { "hasElevation", 26, ThingAttrElevation, {} }, { "isLyingCorpse", 27, ThingAttrLyingCorpse, {} },
        { "isAnimateAlways", 28, ThingAttrAnimateAlways, {} }, { "hasMiniMapColor", 29, ThingAttrMinimapColor, {} },
        { "hasLensHelp", 30, ThingAttrLensHelp, {} }, { "isFullGround", 31, ThingAttrFullGround, {} },
        { "isIgnoreLook", 32, ThingAttrLook, {} }, { "isCloth", 33, ThingAttrCloth, {} },
        { "isMarketable", 34, ThingAttrMarket, {} }, { "isUsable", 35, ThingAttrUsable, {} },
        { "isWrapable", 36, ThingAttrWrapable, {} }, { "isUnwrapable", 37, ThingAttrUnwrapable, {} },
        { "hasWearOut", 38, ThingAttrWearOut, {} }, { "hasClockExpire", 39, ThingAttrClockExpire, {} },
        { "hasExpire", 40, ThingAttrExpire, {} }, { "hasExpireStop", 41, ThingAttrExpireStop, {} },
        { "isPodium", 42, ThingAttrPodium, {} }, { "isTopEffect", 43, ThingAttrTopEffect, {} },
        { "isAmmo", 47, -1, [](auto& f) { f.set_ammo(true); } },
        { "hasFloorChange", 48, ThingAttrFloorChange, {}, false },
        { "isDualWield", 49, -1, [](auto& f) { f.set_dual_wielding(true); } },
        { "hasSkillWheelGem", 50, -1, [](auto& f) { f.mutable_skillwheel_gem()->set_gem_quality_id(1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThingTypePtr type = c.attr >= 0 ? withAttribute(c.attr) : withFlags(100, c.fill);
        ASSERT_EQ(type->getFlags(), uint64_t{ 1 } << c.bit);
        EXPECT_EQ(call(type, "return setFlags(t)"), c.scripted ? c.name : "");
    }
    const ThingTypePtr container = withAttribute(ThingAttrContainer);
    EXPECT_TRUE(container->isContainer());
    EXPECT_FALSE(container->hasFloorChange());
    EXPECT_TRUE(withAttribute(ThingAttrFloorChange)->hasFloorChange());
}

TEST_F(ThingTypeApiTest, ValuesReachScriptsInTheirShapes)
{
    const auto fresh = std::make_shared<ThingType>();
    EXPECT_EQ(call(fresh, "return t:getWidth() .. ' ' .. t:getHeight() .. ' ' .. t:getCategory()"), "-1 -1 4");
    EXPECT_EQ(call(fresh, "return t:hasAttribute(255)"), "false");

    setVersion(772);
    DatRecord record = plainDatRecord(7);
    record.attributes = std::string("\x15\x07\x00\xd7\x00\x18\x04\x00\x06\x00", 10);
    record.groups.front().patternX = 2;
    record.groups.front().sprites = { 7, 9 };
    auto lamp = std::make_shared<ThingType>();
    lamp->unserialize(100, ThingCategoryItem, *streamOf(datRecord(record)));
    EXPECT_EQ(call(lamp, "local l = t:getLight() return l.intensity .. ' ' .. l.color"), "7 215");
    EXPECT_EQ(call(lamp, "local d = t:getDisplacement() return d.x .. ' ' .. d.y .. ' ' .. t:getDisplacementX() .. t:getDisplacementY()"),
              "4 6 46");
    EXPECT_EQ(call(lamp, "local s = t:getSize() return s.width .. 'x' .. s.height"), "1x1");
    EXPECT_EQ(call(lamp, "return table.concat(t:getSprites(), ',')"), "7,9");
    EXPECT_EQ(call(lamp, "return t:getNumPatternX() .. t:getLayers() .. t:getAnimationPhases() .. t:getId()"), "211100");
    EXPECT_EQ(call(lamp, "return t:getDefaultAction() .. '[' .. t:getName() .. '][' .. t:getDescription() .. ']'"), "0[][]");
}

TEST_F(ThingTypeApiTest, WritableOnceAttributeAndAccessorAgree)
{
    for (const int attr : { int{ ThingAttrWritableOnce }, int{ ThingAttrWritable }, int{ ThingAttrGround } }) {
        SCOPED_TRACE(attr);
        const ThingTypePtr type = withAttribute(attr);
        EXPECT_EQ(call(type, "return tostring(t:hasAttribute(9) == t:isWritableOnce())"), "true");
        EXPECT_EQ(type->hasAttribute(ThingAttrWritableOnce), type->isWritableOnce());
        EXPECT_EQ(call(type, "return t:hasAttribute(255)"), "false");
    }
}

TEST_F(ThingTypeApiTest, MarketAndSaleRecordsAreTablesOfTheirKeys)
{
    const ThingTypePtr type = withFlags(100, [](appearances::AppearanceFlags& f) {
        auto* market = f.mutable_market();
        market->set_category(appearances::ITEM_CATEGORY_AXES);
        market->set_trade_as_object_id(101);
        market->set_show_as_object_id(102);
        market->set_minimum_level(8);
        market->add_restrict_to_profession(static_cast<appearances::PLAYER_PROFESSION>(2));
        auto* npc = f.add_npcsaledata();
        npc->set_name("Bob");
        npc->set_location("Town");
        npc->set_sale_price(5);
        npc->set_buy_price(7);
        npc->set_currency_object_type_id(3);
        npc->set_currency_quest_flag_display_name("Gold");
    });
    const char* keys = R"(
        local function keys(record)
          local out = {}
          for key, value in pairs(record) do table.insert(out, key .. '=' .. tostring(value)) end
          table.sort(out)
          return table.concat(out, ' ')
        end
        return keys(t:getMarketData()) .. ' | ' .. #t:getNpcSaleData() .. ' ' .. keys(t:getNpcSaleData()[1]))";
    EXPECT_EQ(call(type, keys), "category=17 name=Coin requiredLevel=8 restrictVocation=2 showAs=102 tradeAs=101 | 1 "
                                "buyPrice=7 currencyObjectTypeId=3 currencyQuestFlagDisplayName=Gold location=Town name=Bob salePrice=5");
}

TEST_F(ThingTypeApiTest, MeanPriceOfCoinsAndSaleRecords)
{
    const auto sales = [](std::vector<uint32_t> prices) {
        return [prices](appearances::AppearanceFlags& f) {
            for (uint32_t price : prices)
                f.add_npcsaledata()->set_buy_price(price);
        };
    };
    struct Case
    {
        uint16_t id;
        std::function<void(appearances::AppearanceFlags&)> fill;
        int price;
    };
    const Case cases[] = {
        { 3043, sales({ 5 }), 10000 }, { 3031, {}, 1 }, { 3035, sales({ 5, 6 }), 100 },
        { 200, sales({ 10, 15 }), 12 }, { 201, {}, 0 },
        // The sum passes 32 bits, the mean does not.
        { 202, sales({ 3000000000u, 3000000000u, 0 }), 2000000000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(withFlags(c.id, c.fill ? c.fill : [](appearances::AppearanceFlags&) {})->getMeanPrice(), c.price);
    }
}

}

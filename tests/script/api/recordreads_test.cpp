#include "recordtabletest.h"

#include "game/luavalues/gameluavalues.h"
#include "game/things/types/marketdata.h"
#include "game/things/types/npcdata.h"
#include "game/records/wheelgemdata.h"
#include "script/api/records/thingdataconversions.h"

#include <lua.hpp>

#include <string>
#include <vector>

// The reading directions: tables back to records, and what they make of
// values that are no tables or keys of the wrong type.

namespace {

class RecordReadTest : public RecordTableTest
{
protected:
    // Reads the value of the expression into out; the stack must end as it began.
    template<typename Record>
    bool read(const std::string& expression, Record& out)
    {
        lua_State* L = g_lua.getCurrentState();
        const int top = lua_gettop(L);
        EXPECT_EQ(run("return " + expression), 1) << expression;
        const int before = lua_gettop(L);
        const bool result = luavalue_cast(-1, out);
        EXPECT_EQ(lua_gettop(L), before) << expression;
        lua_settop(L, top);
        return result;
    }

    // A record pushed and read back.
    template<typename Record>
    Record roundTrip(const Record& record)
    {
        push_luavalue(record);
        Record back{};
        EXPECT_TRUE(luavalue_cast(-1, back));
        g_lua.pop();
        return back;
    }
};

MarketData someMarket()
{
    MarketData market;
    market.category = 4;
    market.name = "Axe";
    market.requiredLevel = 65535;
    market.restrictVocation = 3;
    market.showAs = 7;
    market.tradeAs = 8;
    return market;
}

TEST_F(RecordReadTest, OwnPushesReadBack)
{
    const Game::UnjustifiedPoints points{ 1, 2, 3, 4, 5, 6, 255 };
    EXPECT_EQ(roundTrip(points), points);
    const WheelGemData gem{ 65535, 1, 2, 3, 4, 5, 255 };
    EXPECT_EQ(roundTrip(gem), gem);
    MarketData market = someMarket();
    market.name = std::string("A\0xe", 4);
    EXPECT_EQ(roundTrip(market), market);
}

TEST_F(RecordReadTest, ValuesThatAreNoTablesLeaveTheRecord)
{
    for (const char* value : { "nil", "5", "'category'", "true", "function() end" }) {
        MarketData market = someMarket();
        EXPECT_FALSE(read(value, market)) << value;
        EXPECT_EQ(market, someMarket()) << value;

        Game::UnjustifiedPoints points{ 9, 9, 9, 9, 9, 9, 9 };
        EXPECT_FALSE(read(value, points)) << value;
        EXPECT_EQ(points, (Game::UnjustifiedPoints{ 9, 9, 9, 9, 9, 9, 9 })) << value;

        WheelGemData gem{ 9, 1, 9, 9, 9, 9, 9 };
        EXPECT_FALSE(read(value, gem)) << value;
        EXPECT_EQ(gem, (WheelGemData{ 9, 1, 9, 9, 9, 9, 9 })) << value;

        std::vector<NPCData> sales(1);
        EXPECT_FALSE(read(value, sales)) << value;
        EXPECT_EQ(sales.size(), 1u) << value;
    }
}

TEST_F(RecordReadTest, MissingAndMistypedKeysReadZeroOrEmpty)
{
    MarketData market = someMarket();
    ASSERT_TRUE(read("{category = 'x', name = 12, requiredLevel = '20', restrictVocation = true, showAs = {}, tradeAs = 2^32 + 9}", market));
    EXPECT_EQ(market.category, 0);
    EXPECT_EQ(market.name, "12");
    EXPECT_EQ(market.requiredLevel, 20);
    EXPECT_EQ(market.restrictVocation, 0);
    EXPECT_EQ(market.showAs, 0);
    EXPECT_EQ(market.tradeAs, 9);

    ASSERT_TRUE(read("{name = {}}", market));
    EXPECT_EQ(market, MarketData{});

    WheelGemData gem{ 9, 1, 9, 9, 9, 9, 9 };
    ASSERT_TRUE(read("{gemID = 70000, locked = true, gemType = '3'}", gem));
    EXPECT_EQ(gem, (WheelGemData{ 70000 - 65536, 0, 0, 3, 0, 0, 0 }));

    Game::UnjustifiedPoints points{ 9, 9, 9, 9, 9, 9, 9 };
    ASSERT_TRUE(read("{killsDay = 300, skullTime = -1}", points));
    EXPECT_EQ(points, (Game::UnjustifiedPoints{ 44, 0, 0, 0, 0, 0, 255 }));
}

TEST_F(RecordReadTest, SaleListsAppendOneRecordPerTable)
{
    std::vector<NPCData> sales(1);
    sales[0].name = "kept";
    ASSERT_TRUE(read("{{name = 'a'}, 5, {name = 'b'}}", sales));
    ASSERT_EQ(sales.size(), 3u);
    EXPECT_EQ(sales[0].name, "kept");
    EXPECT_EQ(sales[1].name, "a");
    EXPECT_EQ(sales[2].name, "b");
    for (size_t i = 1; i < sales.size(); ++i) {
        EXPECT_EQ(sales[i].location, "");
        EXPECT_EQ(sales[i].salePrice, 0u);
        EXPECT_EQ(sales[i].buyPrice, 0u);
        EXPECT_EQ(sales[i].currencyObjectTypeId, 0u);
        EXPECT_EQ(sales[i].currencyQuestFlagDisplayName, "");
    }

    ASSERT_TRUE(read("{5, 'x', true, function() end}", sales));
    EXPECT_EQ(sales.size(), 3u);

    std::vector<NPCData> priced;
    ASSERT_TRUE(read("{{name = 'a\\0b', location = 'P', salePrice = 4294967295, buyPrice = 3000000000,"
                     " currencyObjectTypeId = '7', currencyQuestFlagDisplayName = 'q\\0'}}",
                     priced));
    ASSERT_EQ(priced.size(), 1u);
    EXPECT_EQ(priced[0].name, std::string("a\0b", 3));
    EXPECT_EQ(priced[0].salePrice, 4294967295u);
    EXPECT_EQ(priced[0].buyPrice, 3000000000u);
    EXPECT_EQ(priced[0].currencyObjectTypeId, 7u);
    EXPECT_EQ(priced[0].currencyQuestFlagDisplayName, std::string("q\0", 2));
}

} // namespace

#include "recordtabletest.h"

#include "game/luavalues/chatluavalues.h"
#include "game/luavalues/dailyrewardluavalues.h"
#include "game/luavalues/gameluavalues.h"
#include "game/luavalues/questluavalues.h"
#include "game/things/types/marketdata.h"
#include "game/things/types/npcdata.h"
#include "game/luavalues/trackerluavalues.h"
#include "game/records/wheelgemdata.h"
#include "script/api/records/thingdataconversions.h"

#include <string>
#include <vector>

// Trade, account and reward records as the modules read them. 32-bit fields
// of 2^31 and more must arrive positive, 64-bit ones whole.

namespace {

class TradeTableTest : public RecordTableTest
{};

NPCData sale(std::string name, uint32_t salePrice, uint32_t buyPrice)
{
    NPCData data;
    data.name = std::move(name);
    data.location = "Port";
    data.salePrice = salePrice;
    data.buyPrice = buyPrice;
    data.currencyObjectTypeId = 2147483648u;
    data.currencyQuestFlagDisplayName = "Tokens";
    return data;
}

DailyRewardDay rewardDay()
{
    DailyRewardDay day;
    day.redeemMode = 1;
    day.itemsToSelect = 2;
    day.selectableItems.push_back({ 3031, "gold", 3000000000u });
    day.bundleItems.push_back({ 2, 3035, "platinum", 5 });
    return day;
}

TEST_F(TradeTableTest, ThingTypeRecords)
{
    MarketData market;
    market.category = 3;
    market.name = std::string("Sword\0x", 7);
    market.requiredLevel = 65535;
    market.restrictVocation = 5;
    market.showAs = 100;
    market.tradeAs = 101;

    expectRows({
        { "market record, a name holding a zero byte", pushing(market), R"({category = 3, name = "Sword\0x", requiredLevel = 65535, restrictVocation = 5, showAs = 100, tradeAs = 101})" },
        { "sale list: prices of 2^31 and more positive", pushing(std::vector<NPCData>{ sale("Ann", 4294967295u, 3000000000u), sale("Bo", 0, 1) }), R"({{name = "Ann", location = "Port", salePrice = 4294967295, buyPrice = 3000000000,
                 currencyObjectTypeId = 2147483648, currencyQuestFlagDisplayName = "Tokens"},
                {name = "Bo", location = "Port", salePrice = 0, buyPrice = 1,
                 currencyObjectTypeId = 2147483648, currencyQuestFlagDisplayName = "Tokens"}})" },
        { "empty sale list", pushing(std::vector<NPCData>{}), "{}" },
    });
}

TEST_F(TradeTableTest, AccountRecords)
{
    const Game::UnjustifiedPoints points{ 1, 2, 3, 4, 5, 6, 255 };
    NpcChatWindowData window;
    window.npcIds = { 4294967295u, 3000000000u, 7 };
    window.buttons = { { 65535, "yes" }, { 2, "" } };
    BlessDialogData bless;
    bless.totalBless = 8;
    bless.blesses = { { 65535, 2, 1 } };
    bless.premium = 1;
    bless.promotion = 2;
    bless.pvpMinXpLoss = 3;
    bless.pvpMaxXpLoss = 4;
    bless.pveExpLoss = 5;
    bless.equipPvpLoss = 6;
    bless.equipPveLoss = 7;
    bless.skull = 8;
    bless.aol = 9;
    bless.logs = { { 3000000000u, 1, "bought" } };
    WheelGemData gem{ 65535, 1, 2, 3, 4, 5, 6 };

    expectRows({
        { "unjustified points", pushing(points), "{killsDay = 1, killsDayRemaining = 2, killsWeek = 3, killsWeekRemaining = 4, killsMonth = 5,"
            " killsMonthRemaining = 6, skullTime = 255}" },
        { "chat window: ids of 2^31 and more positive", pushing(window), R"({npcIds = {4294967295, 3000000000, 7}, buttons = {{id = 65535, text = "yes"}, {id = 2, text = ""}}})" },
        { "chat window without ids or buttons", pushing(NpcChatWindowData{}), "{npcIds = {}, buttons = {}}" },
        { "chat button", pushing(NpcChatButton{ 9, "bye" }), R"({id = 9, text = "bye"})" },
        { "bless dialog", pushing(bless), R"({totalBless = 8, blesses = {{blessBitwise = 65535, playerBlessCount = 2, store = 1}}, premium = 1,
                promotion = 2, pvpMinXpLoss = 3, pvpMaxXpLoss = 4, pveExpLoss = 5, equipPvpLoss = 6, equipPveLoss = 7,
                skull = 8, aol = 9, logs = {{timestamp = 3000000000, colorMessage = 1, historyMessage = "bought"}}})" },
        { "bless dialog without blesses or logs", pushing(BlessDialogData{}), "{totalBless = 0, blesses = {}, premium = 0, promotion = 0, pvpMinXpLoss = 0, pvpMaxXpLoss = 0,"
            " pveExpLoss = 0, equipPvpLoss = 0, equipPveLoss = 0, skull = 0, aol = 0, logs = {}}" },
        { "bless entry", pushing(BlessEntry{ 4, 1, 0 }), "{blessBitwise = 4, playerBlessCount = 1, store = 0}" },
        { "bless log entry", pushing(BlessLogEntry{ 4294967295u, 2, "x" }), R"({timestamp = 4294967295, colorMessage = 2, historyMessage = "x"})" },
        { "wheel gem: locked is the integer 1", pushing(gem), "{gemID = 65535, locked = 1, gemDomain = 2, gemType = 3, lesserBonus = 4, regularBonus = 5, supremeBonus = 6}" },
    });
}

TEST_F(TradeTableTest, RewardRecords)
{
    DailyRewardData reward;
    reward.days = 7;
    reward.freeRewards = { rewardDay() };
    reward.bonuses = { { "XP", 255 } };
    reward.maxUnlockableDragons = 3;
    PartyMemberData member{ 4294967295u, 1, (uint64_t{ 1 } << 32) + 5, uint64_t{ 1 } << 53, 0, 3000000000u };

    const std::string day =
        R"({redeemMode = 1, itemsToSelect = 2, selectableItems = {{itemId = 3031, name = "gold", weight = 3000000000}},
            bundleItems = {{bundleType = 2, itemId = 3035, name = "platinum", count = 5}}})";
    expectRows({
        { "daily reward, premium list empty", pushing(reward), "{days = 7, freeRewards = {" + day + "}, premiumRewards = {}, bonuses = {{name = \"XP\", id = 255}},"
            " maxUnlockableDragons = 3}" },
        { "daily reward without days or bonuses", pushing(DailyRewardData{}), "{days = 0, freeRewards = {}, premiumRewards = {}, bonuses = {}, maxUnlockableDragons = 0}" },
        { "reward day", pushing(rewardDay()), day },
        { "reward day without items", pushing(DailyRewardDay{}), "{redeemMode = 0, itemsToSelect = 0, selectableItems = {}, bundleItems = {}}" },
        { "reward item", pushing(DailyRewardItem{ 1, "a", 2 }), R"({itemId = 1, name = "a", weight = 2})" },
        { "reward bundle item", pushing(DailyRewardBundleItem{ 1, 2, "b", 3 }), R"({bundleType = 1, itemId = 2, name = "b", count = 3})" },
        { "reward bonus", pushing(DailyRewardBonus{ "c", 4 }), R"({name = "c", id = 4})" },
        { "party member: loot of 2^32 + 5 exact", pushing(member), "{memberID = 4294967295, highlight = 1, loot = 2^32 + 5, supply = 2^53, damage = 0, healing = 3000000000}" },
        { "party member name", pushing(PartyMemberName{ 3000000000u, "Zed" }), R"({memberID = 3000000000, memberName = "Zed"})" },
    });
}

} // namespace

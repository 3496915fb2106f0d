#include "game/luavalues/dailyrewardluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const DailyRewardItem& item)
{
    g_lua.createTable(0, 3);
    setField("itemId", item.itemId);
    setField("name", item.name);
    setField("weight", item.weight);
    return 1;
}

int push_luavalue(const DailyRewardBundleItem& bundle)
{
    g_lua.createTable(0, 4);
    setField("bundleType", bundle.bundleType);
    setField("itemId", bundle.itemId);
    setField("name", bundle.name);
    setField("count", bundle.count);
    return 1;
}

int push_luavalue(const DailyRewardDay& day)
{
    g_lua.createTable(0, 4);
    setField("redeemMode", day.redeemMode);
    setField("itemsToSelect", day.itemsToSelect);
    setField("selectableItems", day.selectableItems);
    setField("bundleItems", day.bundleItems);
    return 1;
}

int push_luavalue(const DailyRewardBonus& bonus)
{
    g_lua.createTable(0, 2);
    setField("name", bonus.name);
    setField("id", bonus.id);
    return 1;
}

int push_luavalue(const DailyRewardData& data)
{
    g_lua.createTable(0, 5);
    setField("days", data.days);
    setField("freeRewards", data.freeRewards);
    setField("premiumRewards", data.premiumRewards);
    setField("bonuses", data.bonuses);
    setField("maxUnlockableDragons", data.maxUnlockableDragons);
    return 1;
}

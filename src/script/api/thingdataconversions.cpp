#include "script/api/thingdataconversions.h"

#include "game/things/marketdata.h"
#include "game/things/npcdata.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const MarketData& data)
{
    g_lua.createTable(0, 6);
    setField("category", data.category);
    setField("name", data.name);
    setField("requiredLevel", data.requiredLevel);
    setField("restrictVocation", data.restrictVocation);
    setField("showAs", data.showAs);
    setField("tradeAs", data.tradeAs);
    return 1;
}

int push_luavalue(const NPCData& data)
{
    g_lua.createTable(0, 6);
    setField("name", data.name);
    setField("location", data.location);
    setField("salePrice", data.salePrice);
    setField("buyPrice", data.buyPrice);
    setField("currencyObjectTypeId", data.currencyObjectTypeId);
    setField("currencyQuestFlagDisplayName", data.currencyQuestFlagDisplayName);
    return 1;
}

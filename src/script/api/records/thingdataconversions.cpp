#include "script/api/records/thingdataconversions.h"

#include "game/things/types/marketdata.h"
#include "game/things/types/npcdata.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::intField;
using luavalue::setField;

namespace {

// A field as text, whole (zero bytes included); what is no text or number
// reads empty.
std::string textField(int table, const char* key)
{
    g_lua.getField(key, table);
    std::string text;
    luavalue_cast(-1, text);
    g_lua.pop();
    return text;
}

void readSale(int table, NPCData& out)
{
    out.name = textField(table, "name");
    out.location = textField(table, "location");
    out.salePrice = static_cast<uint32_t>(intField(table, "salePrice"));
    out.buyPrice = static_cast<uint32_t>(intField(table, "buyPrice"));
    out.currencyObjectTypeId = static_cast<uint32_t>(intField(table, "currencyObjectTypeId"));
    out.currencyQuestFlagDisplayName = textField(table, "currencyQuestFlagDisplayName");
}

} // namespace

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

bool luavalue_cast(int index, MarketData& out)
{
    if (!g_lua.isTable(index) || !luavalue::hasStackRoom(2))
        return false;
    index = luavalue::absoluteIndex(index);
    out.category = static_cast<uint8_t>(intField(index, "category"));
    out.name = textField(index, "name");
    out.requiredLevel = static_cast<uint16_t>(intField(index, "requiredLevel"));
    out.restrictVocation = static_cast<uint16_t>(intField(index, "restrictVocation"));
    out.showAs = static_cast<uint16_t>(intField(index, "showAs"));
    out.tradeAs = static_cast<uint16_t>(intField(index, "tradeAs"));
    return true;
}

bool luavalue_cast(int index, std::vector<NPCData>& out)
{
    if (!g_lua.isTable(index) || !luavalue::hasStackRoom(4))
        return false;
    index = luavalue::absoluteIndex(index);
    g_lua.pushNil();
    while (g_lua.next(index)) {
        if (g_lua.isTable(-1))
            readSale(luavalue::absoluteIndex(-1), out.emplace_back());
        g_lua.pop();
    }
    return true;
}

#include "game/luavalues/marketluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace {

template<typename... T>
void pushArray(const T&... values)
{
    g_lua.createTable(sizeof...(T), 0);
    int index = 0;
    ((push_luavalue(values), g_lua.rawSeti(++index)), ...);
}

} // namespace

int push_luavalue(const MarketOffer& offer)
{
    pushArray(offer.action, offer.amount, offer.counter, offer.itemId, offer.price, offer.state, offer.timestamp,
              offer.browseId, offer.tier);
    return 1;
}

int push_luavalue(const MarketStatistics& row)
{
    pushArray(row.time, row.type, row.transactions, row.totalPrice, row.highestPrice, row.lowestPrice);
    return 1;
}

#include "game/luavalues/trackerluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const PartyMemberData& data)
{
    g_lua.createTable(0, 6);
    setField("memberID", data.memberID);
    setField("highlight", data.highlight);
    setField("loot", data.loot);
    setField("supply", data.supply);
    setField("damage", data.damage);
    setField("healing", data.healing);
    return 1;
}

int push_luavalue(const PartyMemberName& name)
{
    g_lua.createTable(0, 2);
    setField("memberID", name.memberID);
    setField("memberName", name.memberName);
    return 1;
}

int push_luavalue(const BossCooldownEntry& entry)
{
    g_lua.createTable(0, 2);
    setField("bossRaceId", entry.bossRaceId);
    setField("cooldownTime", entry.cooldownTime);
    return 1;
}

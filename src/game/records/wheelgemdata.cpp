#include "game/records/wheelgemdata.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

int push_luavalue(const WheelGemData& gem)
{
    using luavalue::setField;
    g_lua.createTable(0, 7);
    setField("gemID", gem.gemID);
    setField("locked", gem.locked);
    setField("gemDomain", gem.gemDomain);
    setField("gemType", gem.gemType);
    setField("lesserBonus", gem.lesserBonus);
    setField("regularBonus", gem.regularBonus);
    setField("supremeBonus", gem.supremeBonus);
    return 1;
}

bool luavalue_cast(int index, WheelGemData& out)
{
    using luavalue::intField;
    if (!g_lua.isTable(index) || !luavalue::hasStackRoom(1))
        return false;
    index = luavalue::absoluteIndex(index);
    out.gemID = static_cast<uint16_t>(intField(index, "gemID"));
    out.locked = static_cast<uint8_t>(intField(index, "locked"));
    out.gemDomain = static_cast<uint8_t>(intField(index, "gemDomain"));
    out.gemType = static_cast<uint8_t>(intField(index, "gemType"));
    out.lesserBonus = static_cast<uint8_t>(intField(index, "lesserBonus"));
    out.regularBonus = static_cast<uint8_t>(intField(index, "regularBonus"));
    out.supremeBonus = static_cast<uint8_t>(intField(index, "supremeBonus"));
    return true;
}

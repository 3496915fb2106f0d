#include "game/wheelgemdata.h"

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

#include "game/gameluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace {

int32_t integerField(int table, const char* key)
{
    g_lua.getField(key, table);
    int32_t value = 0;
    if (!luavalue::castInt(-1, value))
        value = 0;
    g_lua.pop();
    return value;
}

} // namespace

int push_luavalue(const Position& position)
{
    if (position == Position()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    g_lua.pushInteger(position.x);
    g_lua.setField("x");
    g_lua.pushInteger(position.y);
    g_lua.setField("y");
    g_lua.pushInteger(position.z);
    g_lua.setField("z");
    return 1;
}

bool luavalue_cast(int index, Position& out)
{
    if (!g_lua.isTable(index))
        return false;
    index = luavalue::absoluteIndex(index);
    out.x = integerField(index, "x");
    out.y = integerField(index, "y");
    out.z = static_cast<uint8_t>(integerField(index, "z"));
    return true;
}

#include "game/luavalues/chatluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const NpcChatButton& button)
{
    g_lua.createTable(0, 2);
    setField("id", button.id);
    setField("text", button.text);
    return 1;
}

int push_luavalue(const NpcChatWindowData& data)
{
    g_lua.createTable(0, 2);
    setField("npcIds", data.npcIds);
    setField("buttons", data.buttons);
    return 1;
}

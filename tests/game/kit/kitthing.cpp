#include "game/kit/kitthing.h"

#include "script/luainterface.h"

void KitThing::registerKitThing()
{
    g_lua.registerClass("KitThing", "Thing");
}

#include "gamescript.h"

#include "kitthing.h"

#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luaexception.h"
#include "script/luainterface.h"
#include "script/scriptthread.h"

namespace qentest {

GameScript::GameScript()
{
    // A fixture may have opened a state already; a second init would leak it.
    g_lua.terminate();
    g_lua.init();
    script::registerFrameworkApi();
    script::registerGameApi();
    KitThing::registerKitThing();
}

GameScript::~GameScript()
{
    g_scriptThread.clear();
    g_lua.terminate();
}

std::string GameScript::run(const std::string& code)
{
    try {
        g_lua.loadBuffer(code, "=test");
        g_lua.safeCall(0, 0);
        return {};
    } catch (const LuaException& e) {
        return e.what();
    }
}

std::string GameScript::eval(const std::string& expression)
{
    try {
        g_lua.loadBuffer("return tostring(" + expression + ")", "=test");
        g_lua.safeCall(0, 1);
        return g_lua.popString();
    } catch (const LuaException& e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace qentest

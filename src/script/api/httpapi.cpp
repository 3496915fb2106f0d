#include "script/api/httpapi.h"

#include "net/http/http.h"
#include "script/luainterface.h"

namespace script {
namespace {

template<typename F>
void bindHttp(std::string_view name, F&& function)
{
    g_lua.bindSingletonFunction("g_http", name, std::forward<F>(function));
}

int pushInt(LuaInterface* lua, int value)
{
    lua->pushInteger(value);
    return 1;
}

int pushBool(LuaInterface* lua, bool value)
{
    lua->pushBoolean(value);
    return 1;
}

}

void registerHttpApi()
{
    g_lua.registerSingletonClass("g_http");
    bindHttp("setUserAgent", [](LuaInterface* lua) { g_http.setUserAgent(lua->toString(1)); return 0; });
    bindHttp("setEnableTimeOutOnReadWrite", [](LuaInterface* lua) {
        g_http.setEnableTimeOutOnReadWrite(lua->toBoolean(1));
        return 0;
    });
    bindHttp("addCustomHeader", [](LuaInterface* lua) {
        g_http.addCustomHeader(lua->toString(1), lua->toString(2));
        return 0;
    });
    bindHttp("removeCustomHeader", [](LuaInterface* lua) { g_http.removeCustomHeader(lua->toString(1)); return 0; });
    bindHttp("get", [](LuaInterface* lua) { return pushInt(lua, g_http.get(lua->toString(1), lua->toInteger(2))); });
    bindHttp("post", [](LuaInterface* lua) {
        return pushInt(lua, g_http.post(lua->toString(1), lua->toString(2), lua->toInteger(3), lua->toBoolean(4),
                                        lua->toBoolean(5)));
    });
    bindHttp("download", [](LuaInterface* lua) {
        return pushInt(lua, g_http.download(lua->toString(1), lua->toString(2), lua->toInteger(3)));
    });
    bindHttp("downloadMax", [](LuaInterface* lua) {
        return pushInt(lua, g_http.downloadMax(lua->toString(1), lua->toString(2), lua->toInteger(3), lua->toInteger(4)));
    });
    bindHttp("ws", [](LuaInterface* lua) { return pushInt(lua, g_http.ws(lua->toString(1), lua->toInteger(2))); });
    bindHttp("wsSend", [](LuaInterface* lua) {
        return pushBool(lua, g_http.wsSend(lua->toInteger(1), lua->toString(2)));
    });
    bindHttp("wsClose", [](LuaInterface* lua) { return pushBool(lua, g_http.wsClose(lua->toInteger(1))); });
    bindHttp("cancel", [](LuaInterface* lua) { return pushBool(lua, g_http.cancel(lua->toInteger(1))); });
}

}

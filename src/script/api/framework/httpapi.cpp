#include "script/api/framework/httpapi.h"

#include "net/http/http.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>

namespace script {

void registerHttpApi()
{
    using Text = const std::string&;
    g_lua.registerSingletonClass("g_http");
    g_lua.bindSingletonFunction<void(Text)>("g_http", "setUserAgent", &Http::setUserAgent, &g_http);
    g_lua.bindSingletonFunction<void(bool)>("g_http", "setEnableTimeOutOnReadWrite", &Http::setEnableTimeOutOnReadWrite, &g_http);
    g_lua.bindSingletonFunction<void(Text, Text)>("g_http", "addCustomHeader", &Http::addCustomHeader, &g_http);
    g_lua.bindSingletonFunction<void(Text)>("g_http", "removeCustomHeader", &Http::removeCustomHeader, &g_http);
    g_lua.bindSingletonFunction<int(Text, int)>("g_http", "get", &Http::get, &g_http);
    g_lua.bindSingletonFunction<int(Text, Text, int, bool, bool)>("g_http", "post", &Http::post, &g_http);
    g_lua.bindSingletonFunction<int(Text, Text, int)>("g_http", "download", &Http::download, &g_http);
    g_lua.bindSingletonFunction<int(Text, Text, int, int)>("g_http", "downloadMax", &Http::downloadMax, &g_http);
    g_lua.bindSingletonFunction<int(Text, int)>("g_http", "ws", &Http::ws, &g_http);
    g_lua.bindSingletonFunction<bool(int, Text)>("g_http", "wsSend", &Http::wsSend, &g_http);
    g_lua.bindSingletonFunction<bool(int)>("g_http", "wsClose", &Http::wsClose, &g_http);
    g_lua.bindSingletonFunction<bool(int)>("g_http", "cancel", &Http::cancel, &g_http);
}

}

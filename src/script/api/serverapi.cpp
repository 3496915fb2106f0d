#include "net/server.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

namespace script {

void registerServerApi()
{
    g_lua.registerClass("Server");
    g_lua.bindSingletonFunction("Server", "create", [](LuaInterface* lua) {
        const double number = lua->toNumber(-1);
        // Out-of-range ports are refused by create; keep the cast defined.
        const int64_t port = number >= -1e9 && number <= 1e9 ? static_cast<int64_t>(number) : -1;
        lua->pop(lua->stackSize());
        const ServerPtr server = Server::create(port);
        if (server)
            lua->pushObject(server);
        else
            lua->pushNil();
        return 1;
    });
    g_lua.bindClassMemberFunction<Server, void()>("acceptNext", &Server::acceptNext);
    g_lua.bindClassMemberFunction<Server, void()>("close", &Server::close);
    g_lua.bindClassMemberFunction<Server, bool() const>("isOpen", &Server::isOpen);
}

}

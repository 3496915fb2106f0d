#include "net/server.h"
#include "script/api/networkapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

namespace script {

void registerServerApi()
{
    g_lua.registerClass("Server");
    // Logs and gives nil when the port cannot be listened on.
    g_lua.bindClassStaticFunction<Server, ServerPtr(int64_t)>("create", &Server::create);
    g_lua.bindClassMemberFunction<Server, void()>("close", &Server::close);
    g_lua.bindClassMemberFunction<Server, bool() const>("isOpen", &Server::isOpen);
    g_lua.bindClassMemberFunction<Server, void()>("acceptNext", &Server::acceptNext);
}

}

#include "net/server.h"
#include "script/api/framework/networkapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

namespace script {
namespace {

// The port as scripts give it, 32 bits; the engine refuses what is no port.
ServerPtr createServer(int port) { return Server::create(port); }

}

void registerServerApi()
{
    g_lua.registerClass("Server");
    // Logs and gives nil when the port cannot be listened on.
    g_lua.bindClassStaticFunction<Server, ServerPtr(int)>("create", &createServer);
    g_lua.bindClassMemberFunction<Server, void()>("close", &Server::close);
    g_lua.bindClassMemberFunction<Server, bool() const>("isOpen", &Server::isOpen);
    g_lua.bindClassMemberFunction<Server, void()>("acceptNext", &Server::acceptNext);
}

}

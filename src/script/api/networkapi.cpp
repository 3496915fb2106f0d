#include "script/api/networkapi.h"

#include "net/connection.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

namespace script {

void registerMessageApi();

void registerNetworkApi()
{
    g_lua.registerClass("Connection");
    g_lua.bindClassMemberFunction<Connection, uint32_t()>("getIp", &Connection::getIp);
    registerMessageApi();
}

}

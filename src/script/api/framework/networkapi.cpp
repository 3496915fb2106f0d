#include "script/api/framework/networkapi.h"

#include "net/connection.h"
#include "script/api/framework/protocolapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

namespace script {

void registerConnectionApi()
{
    g_lua.registerClass("Connection");
    // Unsigned, as stringtoip and iptostring carry addresses.
    g_lua.bindClassMemberFunction<Connection, int()>("getIp", &Connection::getIp);
}

void registerNetworkApi()
{
    registerServerApi();
    registerConnectionApi();
    registerProtocolApi();
    registerMessageApi();
}

}

#include "script/api/game/gameapi.h"

#include "game/protocol/core/protocolgame.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <memory>
#include <string>

namespace script {
namespace {

ProtocolGamePtr createProtocolGame() { return std::make_shared<ProtocolGame>(); }

}

void registerProtocolGameApi()
{
    g_lua.registerClass("ProtocolGame", "Protocol");
    g_lua.bindClassStaticFunction<ProtocolGame, ProtocolGamePtr()>("create", &createProtocolGame);
    g_lua.bindClassMemberFunction<ProtocolGame, void(uint8_t, const std::string&)>("sendExtendedOpcode",
                                                                                  &ProtocolGame::sendExtendedOpcode);
}

}

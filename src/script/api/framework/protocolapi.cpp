#include "script/api/framework/protocolapi.h"

#include "net/connection.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <memory>
#include <string_view>
#include <vector>

namespace script {
namespace {

ProtocolPtr createProtocol() { return std::make_shared<Protocol>(); }

}

void registerProtocolApi()
{
    g_lua.registerClass("Protocol");
    g_lua.bindClassStaticFunction<Protocol, ProtocolPtr()>("create", &createProtocol);
    g_lua.bindClassMemberFunction<Protocol, void(std::string_view, uint16_t)>("connect", &Protocol::connect);
    g_lua.bindClassMemberFunction<Protocol, void()>("disconnect", &Protocol::disconnect);
    g_lua.bindClassMemberFunction<Protocol, bool() const>("isConnected", &Protocol::isConnected);
    g_lua.bindClassMemberFunction<Protocol, bool() const>("isConnecting", &Protocol::isConnecting);
    g_lua.bindClassMemberFunction<Protocol, const ConnectionPtr&() const>("getConnection", &Protocol::getConnection);
    g_lua.bindClassMemberFunction<Protocol, void(const ConnectionPtr&)>("setConnection", &Protocol::setConnection);
    // Virtual: a derived protocol's own versions run.
    g_lua.bindClassMemberFunction<Protocol, void(const OutputMessagePtr&, bool)>("send", &Protocol::send);
    g_lua.bindClassMemberFunction<Protocol, void()>("recv", &Protocol::recv);
    g_lua.bindClassMemberFunction<Protocol, void(uint32_t, uint32_t, uint32_t, uint32_t)>("setXteaKey", &Protocol::setXteaKey);
    g_lua.bindClassMemberFunction<Protocol, std::vector<uint32_t>() const>("getXteaKey", &Protocol::getXteaKey);
    g_lua.bindClassMemberFunction<Protocol, void()>("generateXteaKey", &Protocol::generateXteaKey);
    g_lua.bindClassMemberFunction<Protocol, void()>("enableXteaEncryption", &Protocol::enableXteaEncryption);
    g_lua.bindClassMemberFunction<Protocol, void()>("enabledSequencedPackets", &Protocol::enabledSequencedPackets);
    g_lua.bindClassMemberFunction<Protocol, void()>("enableChecksum", &Protocol::enableChecksum);
}

}

#include "protocol_support.h"

#include "net/connection.h"
#include "script/api/framework/networkapi.h"
#include "script/api/framework/protocolapi.h"
#include "script/api/framework/proxyapi.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

using nettest::FakeProxyManager;
using nettest::packetOf;

namespace {

class ProtocolScriptTest : public nettest::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        script::registerNetworkApi();
        script::registerProtocolApi();
        script::registerProxyApi();
    }
};

TEST_F(ProtocolScriptTest, ScriptSubclassGetsTheEventsAsMethods)
{
    FakeProxyManager proxies;
    ASSERT_EQ(run(R"(
        Login = {}
        events = {}
        function Login:onConnect() table.insert(events, 'connect ' .. tostring(self == login)) end
        function Login:onRecv(msg) table.insert(events, 'recv ' .. tostring(self == login) .. ' ' .. msg:getU8() .. ' ' .. msg:getU16()) end
        function Login:onError(text, code) table.insert(events, 'error ' .. tostring(self == login) .. ' ' .. text .. ' ' .. code) end
        function Login.create()
            local protocol = Protocol.create()
            protocol.kind = 'login' -- makes the field table
            setmetatable(protocol:getFieldsTable(), { __index = Login })
            return protocol
        end
        login = Login.create()
        login:connect('proxy', 7171)
    )"), 0) << g_lua.popString();
    ASSERT_EQ(proxies.sessions.size(), 1u);
    proxies.sessions[0].onPacket(packetOf(std::string("\x03\x00\x07\x02\x01", 5)));
    Connection::poll();
    proxies.sessions[0].onError(boost::asio::error::eof);
    Connection::poll();
    EXPECT_EQ(runString("return table.concat(events, '|')"), "connect true|recv true 7 258|error true End of file 2");
    EXPECT_EQ(runString("return tostring(login:isConnected())"), "false");
}

TEST_F(ProtocolScriptTest, AccessorsFromScripts)
{
    FakeProxyManager proxies;
    const char* cases[][2] = {
        { "local p = Protocol.create() return table.concat({ tostring(p:isConnected()), tostring(p:isConnecting()), "
          "tostring(p:getConnection()) }, ' ')",
          "false false nil" },
        { "return table.concat(Protocol.create():getXteaKey(), ' ')", "0 0 0 0" },
        { "local p = Protocol.create() p:setXteaKey(1, 2, 4294967295, 4) return table.concat(p:getXteaKey(), ' ')", "1 2 4294967295 4" },
        { "local p = Protocol.create() p:generateXteaKey() return #p:getXteaKey()", "4" },
        { "local m = InputMessage.create() m:setBuffer('\\1') local ok, e = pcall(function() return m:peekU16() end) "
          "return tostring(ok) .. ' ' .. tostring(string.find(e, 'InputMessage eof reached', 1, true) ~= nil) .. ' ' .. m:getReadSize()",
          "false true 0" },
        { "local m = InputMessage.create() local a = m:eof() m:setBuffer('ab') local b = m:eof() m:getU8() local c = m:eof() m:getU8() "
          "return table.concat({ tostring(a), tostring(b), tostring(c), tostring(m:eof()) }, ' ')",
          "true false false true" },
        { "local m = InputMessage.create() m:setBuffer('body') m:getU8() return #m:getBuffer() .. ' ' .. m:getBuffer()", "4 body" },
        { "g_proxy.setMaxActiveProxies(0) return 'done'", "done" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(runString(c[0]), c[1]);
    }
    EXPECT_EQ(g_proxy.getMaxActiveProxies(), 1);
    run("g_proxy.setMaxActiveProxies(-5)");
    EXPECT_EQ(g_proxy.getMaxActiveProxies(), 1);
    run("g_proxy.setMaxActiveProxies(4)");
    EXPECT_EQ(g_proxy.getMaxActiveProxies(), 4);
    g_proxy.setMaxActiveProxies(2);
}

TEST_F(ProtocolScriptTest, InputBufferStartsAtTheFrameHeader)
{
    FakeProxyManager proxies;
    ASSERT_EQ(run(R"(
        protocol = Protocol.create()
        protocol.onRecv = function(self, msg) seen = { msg:getBuffer(), msg:getReadSize(), msg:getUnreadSize() } end
        protocol:connect('proxy', 1)
    )"), 0);
    proxies.sessions[0].onPacket(packetOf(std::string("\x02\x00hi", 4)));
    Connection::poll();
    EXPECT_EQ(runString("return table.concat(seen, ' ')"), std::string("\x02\x00hi 2 2", 8));
}

}

#include "script/api/framework/loginapi.h"
#include "script/api/framework/networkapi.h"

#include "net/connection.h"
#include "net/gamehook.h"
#include "script/luatest.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

class NetworkApiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerLoginApi();
        script::registerNetworkApi();
        g_gameHook.setClientVersion(1098);
    }
    void TearDown() override
    {
        Connection::poll();
        g_gameHook.setClientVersion(0);
        LuaTest::TearDown();
    }
};

TEST_F(NetworkApiTest, MessagesBuiltAndReadFromScripts)
{
    EXPECT_EQ(runString(R"(
        local out = OutputMessage.create()
        out:addU8(1)
        out:addU16(515)
        out:addU32(67305985)
        out:addString('hey')
        out:addPaddingBytes(2, 255)
        local size = out:getMessageSize()
        local pos = out:getWritePos()
        local msg = InputMessage.create()
        msg:setBuffer(out:getBuffer())
        return table.concat({ size, pos, msg:getU8(), msg:peekU16(), msg:getU16(), msg:getU32(), msg:getString(),
                              msg:getUnreadSize(), tostring(msg:eof()), msg:getU8(), msg:getU8(), tostring(msg:eof()) }, ' ')
    )"),
              "14 22 1 515 515 67305985 hey 2 false 255 255 true");
}

TEST_F(NetworkApiTest, MessageFailuresBecomeScriptErrors)
{
    const std::string error = runString("return select(2, pcall(function() InputMessage.create():getU8() end))");
    EXPECT_EQ(error.rfind("C++ call failed: InputMessage eof reached", 0), 0u) << error;
}

TEST_F(NetworkApiTest, ConnectionIpOfAnIdleConnection)
{
    auto connection = std::make_shared<Connection>();
    g_lua.pushObject(connection);
    g_lua.setGlobal("connection");
    EXPECT_EQ(runString("return tostring(connection:getIp())"), "0");
}

TEST_F(NetworkApiTest, AShortWrittenBackAndAnOverreadThatChangesNothing)
{
    run("msg = OutputMessage.create() msg:addU16(0x1234) "
        "input = InputMessage.create() input:setBuffer(msg:getBuffer())");
    EXPECT_EQ(runString("return string.format('%x %d %d', input:peekU16(), msg:getMessageSize(), input:getMessageSize())"), "1234 2 2");
    // Four bytes asked of two: a script error, and the message reads as before.
    const std::string error = runString("local ok, e = pcall(input.getU32, input) return tostring(ok) .. ' ' .. e");
    EXPECT_EQ(error.rfind("false C++ call failed: InputMessage eof reached", 0), 0u) << error;
    EXPECT_EQ(g_lua.stackSize(), 0);
    EXPECT_EQ(runString("return string.format('%d %x %d %s', input:getReadSize(), input:getU16(), input:getUnreadSize(), "
                        "tostring(input:eof()))"),
              "0 1234 0 true");
}

TEST_F(NetworkApiTest, ObjectArgumentsOfTheWrongKind)
{
    run("msg = InputMessage.create() msg:setBuffer('ab')");
    const char* cases[][2] = {
        // Not an engine object at all: the cast error, the message untouched.
        { "return select(2, pcall(InputMessage.getU8, newproxy(true)))",
          "attempt to cast a 'userdata' lua value to 'std::shared_ptr<InputMessage>'" },
        { "return select(2, pcall(InputMessage.getU8, {}))", "attempt to cast a 'table' lua value to 'std::shared_ptr<InputMessage>'" },
        { "return select(2, pcall(Protocol.send, Protocol.create(), 'bytes'))",
          "attempt to cast a 'string' lua value to 'std::shared_ptr<OutputMessage>'" },
        // An object of another class or nil in the object's place: skipped with a warning.
        { "return tostring(InputMessage.getU8(OutputMessage.create()))", "0" },
        { "return tostring(InputMessage.getU16())", "0" },
        // Nothing to send: nothing happens.
        { "local p = Protocol.create() p:send(nil) Protocol.send(p, InputMessage.create()) return 'sent nothing'", "sent nothing" },
        { "local p = Protocol.create() p:setConnection(nil) return tostring(p:getConnection())", "nil" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const std::string result = runString(c[0]);
        EXPECT_NE(result.find(c[1]), std::string::npos) << result;
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    EXPECT_EQ(runString("return msg:getReadSize() .. ' ' .. msg:getU16()"), "0 25185");
}

TEST_F(NetworkApiTest, FactoriesMakeObjectsOfTheirClass)
{
    EXPECT_EQ(runString("return table.concat({ InputMessage.create(1, 2):getClassName(), OutputMessage.create():getClassName(), "
                        "Protocol.create():getClassName(), LoginHttp.create():getClassName(), "
                        "tostring(InputMessage.create() == InputMessage.create()) }, ' ')"),
              "InputMessage OutputMessage Protocol LoginHttp false");
    std::string result;
    std::string logged;
    {
        LogCapture log;
        result = runString("return tostring(Server.create(70000)) .. ' ' .. select(2, pcall(Server.create, {}))");
        logged = log.text();
    }
    EXPECT_EQ(result.rfind("nil C++ call failed: LUA ERROR: attempt to cast a 'table' lua value to 'int'", 0), 0u) << result;
    EXPECT_NE(logged.find("Failed to initialize server: port 70000 is outside 0 to 65535"), std::string::npos) << logged;
}

TEST_F(NetworkApiTest, ProtocolConnectsToALoopbackAcceptor)
{
    namespace ip = boost::asio::ip;
    ip::tcp::acceptor acceptor(Connection::getContext(), ip::tcp::endpoint(ip::address_v4::loopback(), 0));
    ip::tcp::socket peer(Connection::getContext());
    bool accepted = false;
    acceptor.async_accept(peer, [&](const boost::system::error_code& error) { accepted = !error; });
    g_lua.pushInteger(acceptor.local_endpoint().port());
    g_lua.setGlobal("port");

    run(R"(
        events = {}
        protocol = Protocol.create()
        protocol.onConnect = function(self) table.insert(events, 'connect ' .. tostring(self == protocol)) end
        protocol:connect('127.0.0.1', port)
    )");
    EXPECT_EQ(runString("return tostring(protocol:isConnecting()) .. ' ' .. tostring(protocol:getConnection() ~= nil)"), "true true");
    for (int i = 0; i < 2000 && !(accepted && runString("return tostring(protocol:isConnected())") == "true"); ++i) {
        Connection::poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(runString("return table.concat(events, '|') .. ' ' .. tostring(protocol:isConnected())"), "connect true true");
    EXPECT_EQ(runString("return protocol:getConnection():getClassName()"), "Connection");
    run("protocol:disconnect()");
    boost::system::error_code ignored;
    peer.close(ignored);
    acceptor.close(ignored);
    Connection::poll();
}

}

#include "script/api/networkapi.h"

#include "net/connection.h"
#include "net/gamehook.h"
#include "script/luatest.h"

#include <memory>
#include <string>

namespace {

class NetworkApiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerNetworkApi();
        g_gameHook.setClientVersion(1098);
    }
    void TearDown() override
    {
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

}

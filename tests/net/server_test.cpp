#include "protocol_support.h"

#include "net/connection.h"
#include "net/server.h"
#include "script/api/framework/networkapi.h"
#include "script/api/framework/protocolapi.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <cerrno>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

using nettest::pollUntil;

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class ServerTest : public nettest::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        script::registerNetworkApi();
        script::registerProtocolApi();
        ASSERT_EQ(run(R"(
            accepted = {}
            server = Server.create(0)
            server.onAccept = function(self, connection, text, code)
                table.insert(accepted, { self = self, connection = connection, text = text, code = code })
            end
        )"), 0) << g_lua.popString();
        g_lua.getGlobal("server");
        server = std::dynamic_pointer_cast<Server>(g_lua.popObject());
        ASSERT_TRUE(server);
    }
    void TearDown() override
    {
        server.reset();
        run("server = nil accepted = nil collectgarbage()");
        ProtocolTest::TearDown();
    }

    tcp::socket connectClient()
    {
        tcp::socket client(Connection::getContext());
        client.connect(tcp::endpoint(asio::ip::address_v4::loopback(), server->getLocalPort()));
        return client;
    }
    int acceptedCount() { return std::stoi(runString("return tostring(#accepted)")); }

    ServerPtr server;
};

TEST_F(ServerTest, EachAcceptNextTakesOneClient)
{
    run("server:acceptNext() server:acceptNext()");
    auto first = connectClient();
    auto second = connectClient();
    ASSERT_TRUE(pollUntil([&] { return acceptedCount() == 2; }));
    EXPECT_EQ(runString(R"(
        local a, b = accepted[1], accepted[2]
        return table.concat({ tostring(a.self == server), a.code, b.code, a.text, tostring(a.connection ~= b.connection),
                              tostring(a.connection:getIp()), tostring(server:isOpen()) }, ' ')
    )"),
              "true 0 0 Success true 16777343 true");

    auto third = connectClient();
    nettest::pollFor(std::chrono::milliseconds(20));
    EXPECT_EQ(acceptedCount(), 2); // nothing accepts on its own
}

TEST_F(ServerTest, AcceptedConnectionIsReadByAProtocol)
{
    ASSERT_EQ(run(R"(
        server.onAccept = function(self, connection, text, code)
            reader = Protocol.create()
            reader:setConnection(connection)
            reader.onRecv = function(protocol, msg) got = msg:getString() end
            reader:recv()
        end
        server:acceptNext()
    )"), 0) << g_lua.popString();
    auto client = connectClient();
    asio::write(client, asio::buffer(std::string("\x05\x00\x03\x00" "abc", 7)));
    ASSERT_TRUE(pollUntil([&] { return runString("return tostring(got)") == "abc"; }));
    run("reader:disconnect() reader = nil");
}

TEST_F(ServerTest, CloseCancelsThePendingAcceptAndRefusesLaterOnes)
{
    run("server:acceptNext()");
    run("server:close()");
    EXPECT_EQ(runString("return tostring(server:isOpen())"), "false");
    ASSERT_TRUE(pollUntil([&] { return acceptedCount() == 1; }));
    EXPECT_EQ(runString("local a = accepted[1] return a.code .. ' ' .. tostring(a.connection:getIp())"), std::to_string(ECANCELED) + " 0");

    run("server:acceptNext()");
    EXPECT_EQ(acceptedCount(), 1); // reported at the next poll
    Connection::poll();
    ASSERT_EQ(acceptedCount(), 2);
    EXPECT_EQ(runString("return tostring(accepted[2].code)"), std::to_string(EBADF));

    const std::string error = runString("return select(2, pcall(function() server:close() end))");
    EXPECT_NE(error.find("cancel"), std::string::npos) << error;
}

TEST_F(ServerTest, PortsThatCannotBeListenedOnGiveNil)
{
    const std::string taken = std::to_string(server->getLocalPort());
    const std::string inUse = std::error_code(EADDRINUSE, std::system_category()).message();
    const std::pair<std::string, std::string> cases[] = {
        { taken, "Failed to initialize server: bind: " + inUse },
        { "65536", "Failed to initialize server: port 65536 is outside 0 to 65535" },
        { "-1", "Failed to initialize server: port -1 is outside 0 to 65535" },
    };
    for (const auto& [port, message] : cases) {
        SCOPED_TRACE(port);
        nettest::LogCapture log;
        EXPECT_EQ(runString("return tostring(Server.create(" + port + "))"), "nil");
        std::vector<std::string> failures;
        for (const auto& line : log.lines())
            if (line.find("Failed to initialize server: ") != std::string::npos)
                failures.push_back(line);
        ASSERT_EQ(failures.size(), 1u);
        // The system's text alone: no library source location or code suffix.
        EXPECT_TRUE(failures[0].ends_with(message)) << failures[0];
    }
}

}

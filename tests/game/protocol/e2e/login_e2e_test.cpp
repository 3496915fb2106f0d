#include "game/protocol/e2e/loopbackgametest.h"
#include "game/kit/servermessagebuilder.h"
#include "game/server/peer/loopbackserver.h"
#include "waitlimit.h"

#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "game/session/game.h"
#include "net/connection.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace qentest {
namespace {

using ProtocolLoginE2e = LoopbackGameTest;

TEST_F(ProtocolLoginE2e, AccountLoginThenTheGame)
{
    ASSERT_EQ(m_script.run("ACCOUNT, PASSWORD, PORT = " + std::to_string(world::AccountNumber) + ", '" + world::Password + "', " +
                           std::to_string(server->port())),
              "");
    ASSERT_EQ(m_script.run(R"(
        characters = {}
        local protocol = Protocol.create()
        protocol.onConnect = function(self)
            local message = OutputMessage.create()
            message:addU8(1)
            message:addU16(g_game.getOs())
            message:addU16(772)
            message:addU32(0x0DA7F11E)
            message:addU32(0x05B2F11E)
            message:addU32(0)
            local start = message:getMessageSize()
            self:generateXteaKey()
            message:addU8(0)
            for _, word in ipairs(self:getXteaKey()) do message:addU32(word) end
            message:addU32(ACCOUNT)
            message:addString(PASSWORD)
            message:addPaddingBytes(g_crypt.rsaGetSize() - (message:getMessageSize() - start), 0)
            message:encryptRsa()
            self:send(message, false)
            self:enableXteaEncryption()
            self:recv()
        end
        protocol.onRecv = function(self, message)
            if message:getU8() ~= 0x64 then characters.error = message:getString() return end
            for i = 1, message:getU8() do
                characters[i] = { name = message:getString(), world = message:getString(), ip = message:getU32(), port = message:getU16() }
            end
        end
        protocol:connect('127.0.0.1', PORT)
        accountProtocol = protocol
    )"),
              "");
    ASSERT_TRUE(pollUntil([&] { return m_script.eval("characters[1] ~= nil or characters.error ~= nil") == "true"; }));
    ASSERT_EQ(m_script.eval("characters.error"), "nil");
    EXPECT_EQ(m_script.eval("characters[1].name"), world::CharacterName);
    EXPECT_EQ(m_script.eval("characters[1].port"), std::to_string(server->port()));
    EXPECT_TRUE(sawServerEvent(loopback::ServerEvent::Kind::AccountLogin, std::to_string(world::AccountNumber) + " signatures 0DA7F11E 05B2F11E 00000000"));

    ASSERT_EQ(m_script.run("local c = characters[1] "
                           "g_game.loginWorld(tostring(ACCOUNT), PASSWORD, c.world, '127.0.0.1', c.port, c.name, '', '')"),
              "");
    ASSERT_TRUE(logged("onGameStart"));
    EXPECT_EQ(takeSeen(), "onLogin; onGameStart");

    // The login packet as it went out, opened with the server's key.
    ASSERT_FALSE(m_game->sent().empty());
    std::string packet = m_game->sent().front();
    ASSERT_EQ(packet.size(), 5 + serverKey()->size());
    ASSERT_TRUE(serverKey()->decrypt(reinterpret_cast<uint8_t*>(packet.data()) + 5, serverKey()->size()));
    ServerMessageBuilder words;
    for (const uint32_t word : m_game->getXteaKey())
        words.u32(word);
    std::string block = ServerMessageBuilder()
                            .u8(0)
                            .raw(words.bytes())
                            .u8(0)
                            .u32(world::AccountNumber)
                            .string(world::CharacterName)
                            .string(world::Password)
                            .bytes();
    block.resize(serverKey()->size(), '\0');
    EXPECT_EQ(packet, ServerMessageBuilder().u8(0x0A).u16(g_game.getOs()).u16(772).raw(block).bytes());

    // Under XTEA now: the client's ping is answered, the server's is answered back.
    ASSERT_TRUE(logged("onPingBack"));
    takeSeen();
    server->pingPlayers();
    ASSERT_TRUE(logged("onPing"));
    EXPECT_TRUE(g_game.isOnline());
    ASSERT_TRUE(server->events().waitFor(
        [](const std::vector<loopback::ServerEvent>& events) {
            return std::any_of(events.begin(), events.end(),
                               [](const loopback::ServerEvent& e) { return e.kind == loopback::ServerEvent::Kind::PingAnswer; });
        },
        testwait::scaled(std::chrono::milliseconds(3000))));
    EXPECT_EQ(m_all.find("onGameStart"), m_all.rfind("onGameStart")) << "the game starts once: " << m_all;
}

TEST_F(ProtocolLoginE2e, AWrongPasswordIsALoginError)
{
    g_game.loginWorld(std::to_string(world::AccountNumber), "wrong", "Loopback", "127.0.0.1", server->port(), world::CharacterName,
                      "", "");
    ASSERT_TRUE(logged("onLoginError"));
    EXPECT_EQ(takeSeen(), std::string("onLoginError ") + loopback::logintext::WrongPassword);
    EXPECT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); })) << "the server's close ends the session";
    EXPECT_EQ(takeSeen(), "") << "an orderly close raises no connection error";
}

class SilentServerLoginE2e : public LoopbackGameTest
{
protected:
    loopback::GameWorld makeWorld() override
    {
        loopback::GameWorld world = loopback::GameWorld::makeDefault();
        world.fault = loopback::GameWorld::Fault::CloseGameLogin;
        return world;
    }
};

// A server that refuses a game login by closing: the end of the stream is
// the one word the scripts get, once a try, and the client may try again.
TEST_F(SilentServerLoginE2e, AClosedGameLoginIsAConnectionErrorOnce)
{
    const std::string endOfStream = boost::system::error_code(boost::asio::error::eof).message();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        g_game.loginWorld(std::to_string(world::AccountNumber), world::Password, "Loopback", "127.0.0.1", server->port(),
                          world::CharacterName, "", "");
        ASSERT_TRUE(logged("onConnectionError"));
        EXPECT_FALSE(g_game.isLogging());
        EXPECT_FALSE(g_game.getProtocolGame());
        // Anything more would have arrived by now.
        pollUntil([] { return false; }, std::chrono::milliseconds(200));
        logged("");
        EXPECT_EQ(takeSeen(), "onConnectionError " + endOfStream + " 2");
    }
}

}
}

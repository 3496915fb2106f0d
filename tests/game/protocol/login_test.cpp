#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "app/core/crypt.h"
#include "game/creatures/localplayer.h"
#include "net/gamefeature.h"
#include "resources/config/configmanager.h"

#include <gtest/gtest.h>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

class LoginTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        listenAll({ "onGMActions", "onUpdateNeeded", "onLoginError", "onLoginAdvice", "onLoginWait", "onSessionEnd", "onDeath",
                    "onLogin", "onStoreInit", "onPendingGame", "onEnterGame", "onGameStart", "onConnectionError" });
    }
    void TearDown() override
    {
        allowUnencryptedLogin(false);
        ProtocolGameTest::TearDown();
    }

    void allowUnencryptedLogin(bool allow)
    {
        const std::string name = "login" + std::to_string(m_configs++) + ".ini";
        writeDiskFile(m_dir.path() / name, std::string("[game]\nallowUnencryptedLogin = ") + (allow ? "true\n" : "false\n"));
        g_configs.loadPublicConfig(name);
        ASSERT_EQ(g_configs.getPublicConfig().allowUnencryptedLogin, allow);
    }

    static ProtocolShape shape(uint16_t version, std::initializer_list<int> extra = {})
    {
        ProtocolShape made = ProtocolShape::client772();
        made.clientVersion = version;
        for (const int feature : extra)
            made.set(feature);
        return made;
    }

    int m_configs{ 0 };
};

std::string repeated(uint8_t value, int count) { return std::string(static_cast<size_t>(count), static_cast<char>(value)); }

TEST_F(LoginTest, ServerMessagesOfTheLoginPhase)
{
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        std::string body;
        int consumed;
        std::string hooks;
    };
    const std::string gm32 = Bytes().u8(0x0B).raw(repeated(1, 32)).bytes();
    const std::string ones32 = "{1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1}";
    const std::vector<Case> cases = {
        { "GM actions below 840: 32 flags", shape(772), gm32, 33, "onGMActions " + ones32 },
        { "GM actions 840 to 849: 23 flags", shape(845), Bytes().u8(0x0B).raw(repeated(0, 23)).bytes(), 24,
          "onGMActions {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}" },
        { "GM actions from 850: 20 flags", shape(850), Bytes().u8(0x0B).raw(repeated(0, 20)).bytes(), 21,
          "onGMActions {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}" },
        { "GM actions from 1200: one string, nothing raised", shape(1200), Bytes().u8(0x0B).string("gm").bytes(), 5, "" },
        { "update needed", shape(772), Bytes().u8(0x11).string("sig").bytes(), 6, "onUpdateNeeded sig" },
        { "login error", shape(772), Bytes().u8(0x14).string("bad").bytes(), 6, "onLoginError bad" },
        // From 1405 the first message of a connection starts with a byte that is dropped.
        { "login error from 1523 skips a byte", shape(1523), Bytes().u8(0).u8(0x14).string("bad").u8(0x99).bytes(), 8,
          "onLoginError bad" },
        { "login error from 1523 without the byte", shape(1523), Bytes().u8(0).u8(0x14).string("bad").bytes(), 7,
          "onLoginError bad" },
        { "login advice", shape(772), Bytes().u8(0x15).string("hint").bytes(), 7, "onLoginAdvice hint" },
        { "login wait", shape(772), Bytes().u8(0x16).string("queue").u8(9).bytes(), 9, "onLoginWait queue 9" },
        { "session end", shape(772), Bytes().u8(0x18).u8(2).bytes(), 2, "onSessionEnd 2" },
        { "death without features", shape(772), Bytes().u8(0x28).bytes(), 1, "onDeath 0 100" },
        { "death with penalty", shape(772, { 4 }), Bytes().u8(0x28).u8(50).bytes(), 2, "onDeath 0 50" },
        { "death type 0 with penalty", shape(772, { 4, 70 }), Bytes().u8(0x28).u8(0).u8(30).bytes(), 3, "onDeath 0 30" },
        { "death type 1: no penalty byte", shape(772, { 4, 70 }), Bytes().u8(0x28).u8(1).bytes(), 2, "onDeath 1 100" },
        { "death from 1281 drops a byte", shape(1281, { 70 }), Bytes().u8(0x28).u8(1).u8(0).bytes(), 3, "onDeath 1 100" },
        { "login success 772", shape(772), Bytes().u8(0x17).u32(9).u16(40).u8(1).bytes(), 8, "onLogin" },
        { "login success without pending is also 0x0A", shape(772), Bytes().u8(0x0A).u32(9).u16(40).u8(1).bytes(), 8, "onLogin" },
        { "pending state answers with enter game", shape(772, { 35 }), Bytes().u8(0x0A).bytes(), 1, "onPendingGame" },
        { "login success with speed law, store, 1281 fields", shape(1281, { 36, 73, 92, 111 }),
          Bytes()
              .u8(0x17)
              .u32(9)
              .u16(40)
              .fixedDouble(857.36)
              .fixedDouble(261.29)
              .fixedDouble(-4795.01)
              .u8(0)
              .u8(1)
              .string("store")
              .u16(12)
              .u8(1)
              .u8(0)
              .bytes(),
          35, "onStoreInit store 12; onLogin" },
        { "enter game", shape(772), Bytes().u8(0x0F).bytes(), 1, "onEnterGame; onGameStart" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openSession(c.shape);
        const Run run = this->run(c.body);
        EXPECT_EQ(run.consumed, c.consumed);
        EXPECT_EQ(hooks(), c.hooks);
        EXPECT_EQ(takeLog(), std::vector<std::string>());
        g_game.forceLogout();
        g_game.cancelLogin();
        hooks();
    }
}

TEST_F(LoginTest, LoginSuccessSetsThePlayerAndTheGame)
{
    openSession(shape(1281, { 36 }));
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    m_game->receive(Bytes(shape(1281, { 36 })).login({ .playerId = 0x10203040, .serverBeat = 75, .exivaOptions = true }).bytes());
    EXPECT_EQ(hooks(), "onLogin");
    EXPECT_EQ(player->getCreatureId(), 0x10203040u);
    EXPECT_EQ(g_game.getServerBeat(), 75);
    EXPECT_TRUE(g_game.canExivaOptions());
    EXPECT_NEAR(g_game.getSpeedFormula().a, 857.36, 1e-9);
    EXPECT_NEAR(g_game.getSpeedFormula().c, -4795.01, 1e-9);
}

TEST_F(LoginTest, PendingStateSendsEnterGame)
{
    openSession(shape(772, { 35 }));
    m_game->receive(std::string("\x0A", 1));
    EXPECT_EQ(m_game->takeSent(), (std::vector<std::string>{ "\x0F" }));
}

TEST_F(LoginTest, AccountNumbers)
{
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        { "123", 123 },        { " 123", 123 }, { "\t7", 7 },        { "123a", 0 }, { "123 ", 0 },
        { "", 0 },             { "   ", 0 },    { "4294967295", 4294967295u }, { "4294967296", 0 },
        { "-1", 0 },           { "+1", 0 },     { "0x10", 0 },
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(ProtocolGame::parseAccountNumber(text), number) << '"' << text << '"';
}

TEST_F(LoginTest, WithoutEncryptionTheLoginIsRefusedUnlessAllowed)
{
    ProtocolShape clear = ProtocolShape::client772();
    clear.set(wirefeature::LoginPacketEncryption, false);
    useShape(clear);
    g_game.loginWorld("123", "secret", "Antica", "127.0.0.1", 7172, "Knight", "", "");
    m_game->open();
    EXPECT_EQ(hooks(), "onLoginError The login was not sent: without login encryption the password would cross the network in "
                       "the clear.");
    EXPECT_TRUE(m_game->sent().empty());
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_TRUE(m_game->isDisconnected());

    allowUnencryptedLogin(true);
    g_game.loginWorld("123", "secret", "Antica", "127.0.0.1", 7172, "Knight", "", "");
    m_game->open();
    EXPECT_EQ(hooks(), "");
    // No XTEA key; the block is still padded to the key's size, in the clear.
    std::string block = Bytes().u8(0).u32(123).string("Knight").string("secret").bytes();
    block.resize(static_cast<size_t>(g_crypt.rsaGetSize()), '\0');
    const std::string expected = Bytes().u8(0x0A).u16(g_game.getOs()).u16(772).raw(block).bytes();
    EXPECT_EQ(m_game->takeSent(), (std::vector<std::string>{ expected }));
    EXPECT_FALSE(m_game->getFraming().isXteaEnabled());
}

TEST_F(LoginTest, WithoutAnRsaKeyTheLoginEndsTheSession)
{
    g_crypt.rsaClear();
    useShape(ProtocolShape::client772());
    g_game.loginWorld("123", "secret", "Antica", "127.0.0.1", 7172, "Knight", "", "");
    m_game->open();
    EXPECT_EQ(hooks(), "onLoginError insufficient bytes in buffer to encrypt");
    EXPECT_TRUE(m_game->sent().empty());
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_TRUE(m_game->isDisconnected());
    EXPECT_FALSE(m_game->getFraming().isXteaEnabled());
}

TEST_F(LoginTest, ExtendedOpcodes)
{
    openSession();
    exposeProtocol();
    ASSERT_EQ(m_script.run("protocol.onExtendedOpcode = function(self, opcode, buffer) record('ext', opcode, buffer) end"), "");
    ASSERT_EQ(m_script.run("protocol:sendExtendedOpcode(7, 'early')"), "");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "Unable to send extended opcode 7, extended opcodes are not enabled" }));
    EXPECT_TRUE(m_game->takeSent().empty());

    m_game->receive(Bytes().u8(0x32).u8(0).string("ignored").u8(0x32).u8(2).string("").u8(0x32).u8(9).string("hi").bytes());
    EXPECT_EQ(hooks(), "ext 9 hi");
    EXPECT_TRUE(m_game->isExtendedOpcodesEnabled());
    ASSERT_EQ(m_script.run("protocol:sendExtendedOpcode(7, 'late')"), "");
    EXPECT_EQ(m_game->takeSent(), (std::vector<std::string>{ Bytes().u8(0x32).u8(7).string("late").bytes() }));
}

TEST_F(LoginTest, Requests)
{
    struct Case
    {
        const char* name;
        std::vector<int> features;
        void (*send)(ProtocolGame&);
        std::vector<std::string> sent;
    };
    const auto fight = [](ProtocolGame& p) { p.sendChangeFightModes(2, 1, true, 3); };
    const std::vector<Case> cases = {
        { "enter", {}, [](ProtocolGame& p) { p.sendEnterGame(); }, { "\x0F" } },
        { "leave", {}, [](ProtocolGame& p) { p.sendLeaveGame(); }, { "\x14" } },
        { "ping back", {}, [](ProtocolGame& p) { p.sendPingBack(); }, { "\x1E" } },
        { "ping without features", {}, [](ProtocolGame& p) { p.sendPing(); }, {} },
        { "client ping", { 24 }, [](ProtocolGame& p) { p.sendPing(); }, { "\x1D" } },
        { "extended ping wins", { 24, 25 }, [](ProtocolGame& p) { p.sendPing(); }, { std::string("\x32\x02\x00\x00", 4) } },
        { "fight modes", {}, fight, { "\xA0\x02\x01\x01" } },
        { "fight modes with PvP", { 50 }, fight, { "\xA0\x02\x01\x01\x03" } },
        { "tactics without fight mode", { 136 }, fight, { "\xA0\x01\x01\x03" } },
    };
    openSession();
    // The extended form needs the server's announcement.
    m_game->receive(Bytes().u8(0x32).u8(0).string("").bytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int feature : { 24, 25, 50, 136 })
            g_game.setFeature(static_cast<uint8_t>(feature), false);
        for (const int feature : c.features)
            g_game.enableFeature(static_cast<uint8_t>(feature));
        c.send(*m_game);
        EXPECT_EQ(m_game->takeSent(), c.sent);
    }
}

TEST_F(LoginTest, ScriptNames)
{
    openSession();
    EXPECT_EQ(m_script.eval("g_game.getProtocolGame() ~= nil"), "true");
    EXPECT_EQ(m_script.eval("ProtocolGame.create():isConnected()"), "false");
    g_game.cancelLogin();
    EXPECT_EQ(m_script.eval("g_game.getProtocolGame()"), "nil");
}

}
}

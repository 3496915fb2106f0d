#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "app/core/stats.h"
#include "game/protocol/core/packetlog.h"
#include "net/connection.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>


namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

class DispatchTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        listenAll({ "onSessionEnd", "onLoginWait", "onGameStart", "onEnterGame", "onPing", "onPingBack", "onConnectionError",
                    "onLoginError" });
    }
};

TEST_F(DispatchTest, OpcodesRunInOrderAndTheUnhandledLineNamesThePreviousOne)
{
    openSession();
    const Run run = this->run(Bytes().u8(0x18).u8(3).u8(0x16).string("wait").u8(5).u8(0x00).raw("AB").bytes());
    EXPECT_EQ(hooks(), "onSessionEnd 3; onLoginWait wait 5");
    EXPECT_EQ(run.handlerEnds, (std::vector<int>{ 2, 10, 13 }));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "[772] Unhandled opcode 0x00 (0) with 2 unread bytes; previous opcode: "
                                                    "0x16 (22); next bytes: 41 42 " }));
}

TEST_F(DispatchTest, AnUnhandledFirstOpcodeDropsTheRestAndShowsAtMost32Bytes)
{
    openSession();
    Bytes message;
    message.u8(0x13);
    for (int i = 0; i < 40; ++i)
        message.u8(static_cast<uint8_t>(i));
    message.u8(0x18).u8(1);
    EXPECT_EQ(run(message.bytes()).consumed, 43);
    EXPECT_EQ(hooks(), "");
    std::string next;
    for (int i = 0; i < 32; ++i)
        next += fmt::format("{:02X} ", i);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "[772] Unhandled opcode 0x13 (19) with 42 unread bytes; previous opcode: "
                                                    "0x-1 (-1); next bytes: " + next }));
}

TEST_F(DispatchTest, GameStartRule)
{
    struct Case
    {
        const char* name;
        bool loginPending;
        std::vector<std::string> messages;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "first game opcode starts it before the hook sees it", false, { "\x9A\x9A", "\x9A" },
          "onGameStart; opcode 154; opcode 154; opcode 154" },
        { "the extended opcode is not a game opcode", false, { std::string("\x32\x05\x00\x00", 4) }, "opcode 50" },
        { "enter game starts it, later game opcodes do not", false, { "\x0F\x9A" },
          "opcode 15; onEnterGame; onGameStart; opcode 154" },
        { "pending: only enter game starts it, once", true, { "\x9A", "\x0F", "\x0F" },
          "opcode 154; opcode 15; onEnterGame; onGameStart; opcode 15; onEnterGame" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolShape shape = ProtocolShape::client772();
        shape.set(wirefeature::LoginPending, c.loginPending);
        openSession(shape);
        exposeProtocol();
        ASSERT_EQ(m_script.run("protocol.onOpcode = function(self, opcode) record('opcode', opcode) return false end"), "");
        for (const std::string& message : c.messages)
            m_game->receive(message);
        EXPECT_EQ(hooks(), c.expected);
        g_game.forceLogout();
        g_game.cancelLogin();
        hooks();
    }
}

TEST_F(DispatchTest, OnOpcodeAnswers)
{
    // The hook reads the session-end reason itself, then answers.
    struct Case
    {
        const char* answer;
        bool consumed;
    };
    const std::vector<Case> cases = {
        { "return 0", true },     { "return 'x'", true },       { "return true", true },         { "return false", false },
        { "return nil", false },  { "", false },                { "error('boom')", false },      { "return false, true", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        openSession();
        exposeProtocol();
        ASSERT_EQ(m_script.run(std::string("protocol.onOpcode = function(self, opcode, message) message:getU8() ") + c.answer + " end"),
                  "");
        m_game->receive(Bytes().u8(0x18).u8(7).u8(0x13).bytes());
        const std::vector<std::string> log = takeLog();
        ASSERT_FALSE(log.empty());
        if (c.consumed) {
            EXPECT_EQ(hooks(), "");
            EXPECT_NE(log.back().find("previous opcode: 0x-1 (-1)"), std::string::npos) << log.back();
        } else {
            EXPECT_EQ(hooks(), "onSessionEnd 7");
            EXPECT_NE(log.back().find("previous opcode: 0x18 (24)"), std::string::npos) << log.back();
        }
        g_game.cancelLogin();
        hooks();
    }
}

TEST_F(DispatchTest, CloseDepotSearchReadsNothingAndBecomesThePreviousOpcode)
{
    openSession();
    const Run run = this->run(Bytes().u8(0x9A).u8(0x18).u8(1).u8(0x9A).u8(0x13).bytes());
    EXPECT_EQ(hooks(), "onGameStart; onSessionEnd 1");
    EXPECT_EQ(run.handlerEnds, (std::vector<int>{ 1, 3, 4, 5 }));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "[772] Unhandled opcode 0x13 (19) with 0 unread bytes; previous opcode: "
                                                    "0x9A (154); next bytes: " }));
}

TEST_F(DispatchTest, AnUnreadableMessageIsLoggedOnceAndTheNextOneIsRead)
{
    openSession();
    m_game->receive(Bytes().u8(0x16).string("wait").bytes());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "ProtocolGame parse message exception (7 bytes, 0 unread at pos 15, last opcode: "
                                                    "0x16 (22), prev opcode: 0x-1 (-1), protocol: 772): InputMessage eof "
                                                    "reached\nNext unread bytes: \n" }));
    EXPECT_EQ(readDiskFile(m_dir.path() / "packet.log"), "[EXCEPTION] 0 unread bytes at pos: 15, protocol: 772, current: 0x16 (22), prev: 0x-1 (-1), error: "
                           "InputMessage eof reached\nBytes: \n");
    m_game->receive(Bytes().u8(0x18).u8(2).bytes());
    EXPECT_EQ(hooks(), "onSessionEnd 2");
    EXPECT_TRUE(g_game.getProtocolGame());
}

// A login-wait text that claims more bytes than follow: unreadable, with `unread` bytes left after its length.
std::string unreadableMessage(int unread)
{
    Bytes message;
    message.u8(0x16).u16(static_cast<uint16_t>(unread + 1));
    for (int i = 0; i < unread; ++i)
        message.u8(static_cast<uint8_t>(i));
    return message.bytes();
}

std::string hexOf(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += fmt::format("{:02X} ", static_cast<uint8_t>(i));
    return text;
}

TEST_F(DispatchTest, TheUnreadableLineShowsTheFirst64BytesAndPacketLogKeepsThemAll)
{
    openSession();
    for (const int unread : { 64, 65, 3000 }) {
        SCOPED_TRACE(unread);
        std::filesystem::remove(m_dir.path() / "packet.log");
        m_game->receive(unreadableMessage(unread));
        const std::vector<std::string> log = takeLog();
        ASSERT_EQ(log.size(), 1u);
        const std::string head = fmt::format("ProtocolGame parse message exception ({} bytes, {} unread at pos 11, last opcode: 0x16 (22), "
                                             "prev opcode: 0x-1 (-1), protocol: 772): ",
                                             unread + 3, unread);
        EXPECT_EQ(log[0].rfind(head, 0), 0u) << log[0];
        const std::string rest = unread > 64 ? fmt::format("and {} more bytes", unread - 64) : "";
        const std::string tail = "\nNext unread bytes: " + hexOf(0, 64) + rest + "\n";
        ASSERT_GE(log[0].size(), tail.size());
        EXPECT_EQ(log[0].substr(log[0].size() - tail.size()), tail);
        const std::string packetLog = readDiskFile(m_dir.path() / "packet.log");
        EXPECT_NE(packetLog.find("\nBytes: " + hexOf(0, unread) + "\n"), std::string::npos);
    }
}

TEST_F(DispatchTest, ABurstOfUnreadableMessagesLogsTenASecondAndCountsTheRest)
{
    openSession();
    m_game->limitUnreadableLines(true);
    const std::string message = unreadableMessage(2000);
    const auto burst = [&](int count) {
        for (int i = 0; i < count; ++i)
            m_game->receive(message);
        return takeLog();
    };
    const auto parseLines = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("ProtocolGame parse message exception", 0) == 0; });
    };

    const std::vector<std::string> first = burst(1000);
    EXPECT_EQ(parseLines(first), ProtocolGame::MaxUnreadableLinesPerSecond);
    size_t logged = 0;
    for (const std::string& line : first)
        logged += line.size();
    EXPECT_LT(logged, 1u << 20);
    // Every message still reaches packet.log, which keeps itself bounded.
    EXPECT_LE(std::filesystem::file_size(m_dir.path() / "packet.log"), 4u << 20);

    // The second ends with one line for what it left out, and the next one logs again.
    m_clock.advance(999);
    EXPECT_TRUE(takeLog().empty());
    m_clock.advance(1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "990 more unreadable messages were left out of the log" }));
    const std::vector<std::string> next = burst(12);
    EXPECT_EQ(parseLines(next), ProtocolGame::MaxUnreadableLinesPerSecond);
    m_clock.advance(1000);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "2 more unreadable messages were left out of the log" }));
    // The connection stays: the next message is read.
    m_game->receive(Bytes().u8(0x18).u8(2).bytes());
    EXPECT_EQ(hooks(), "onSessionEnd 2");
}

TEST_F(DispatchTest, AReadPositionMovedPastTheEndIsTheParseErrorAndNothingAfterItIsRead)
{
    openSession();
    exposeProtocol();
    // The hook takes opcode 0x18 and skips past the message's last byte.
    ASSERT_EQ(m_script.run(R"(
        protocol.onOpcode = function(self, opcode, message)
            if opcode ~= 0x18 then return false end
            message:skipBytes(5)
            return true
        end
    )"),
              "");
    m_game->receive(Bytes().u8(0x16).string("wait").u8(5).u8(0x18).u8(1).u8(0x18).bytes());
    EXPECT_EQ(hooks(), "onLoginWait wait 5");
    const std::vector<std::string> lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("last opcode: 0x18 (24), prev opcode: 0x16 (22), protocol: 772): InputMessage eof reached"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(readDiskFile(m_dir.path() / "packet.log").find("[EXCEPTION] 0 unread bytes"), std::string::npos);
    ASSERT_EQ(m_script.run("protocol.onOpcode = nil"), "");
    m_game->receive(Bytes().u8(0x18).u8(2).bytes());
    EXPECT_EQ(hooks(), "onSessionEnd 2");
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST(PacketLog, MovesAsideAtItsCap)
{
    TempDir dir;
    g_resources.init(nullptr);
    ASSERT_TRUE(g_resources.setWriteDir(dir.str()));
    appendPacketLog("first\n", 10);
    appendPacketLog("second\n", 10);
    appendPacketLog("x\n", 10);
    g_resources.terminate();
    EXPECT_EQ(readDiskFile(dir.path() / "packet.log"), "second\nx\n");
    EXPECT_EQ(readDiskFile(dir.path() / "packet.log.1"), "first\n");
}

TEST_F(DispatchTest, FirstMessageChecks)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        bool sizeCheck;
        std::string first;
        const char* expected;
        bool connected;
    };
    const std::vector<Case> cases = {
        { "size check passes", 772, true, std::string("\x02\x00\x18\x04", 4), "onSessionEnd 4; onSessionEnd 5", true },
        { "size check fails: nothing more", 772, true, std::string("\x05\x00\x18\x04", 4),
          "onConnectionError Protocol error 71", false },
        { "from 1405 the first byte goes", 1405, false, std::string("\xFF\x18\x04", 3), "onSessionEnd 4; onSessionEnd 5", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolShape shape = ProtocolShape::client772();
        shape.clientVersion = c.version;
        shape.set(61, c.sizeCheck);
        openSession(shape);
        const std::shared_ptr<CapturingProtocolGame> protocol = m_game;
        protocol->receive(c.first);
        protocol->receive(Bytes(shape).u8(0x18).u8(5).bytes());
        EXPECT_EQ(hooks(), c.expected);
        EXPECT_EQ(protocol->getReceivedPacketsCount(), 2u);
        EXPECT_EQ(protocol->getReceivedPacketsSize(), c.first.size() + 2);
        EXPECT_EQ(static_cast<bool>(g_game.getProtocolGame()), c.connected);
        g_game.cancelLogin();
        g_game.setClientVersion(772);
        takeLog();
    }
}

TEST_F(DispatchTest, PingOpcodesSwapWithTheClientPingFeature)
{
    struct Case
    {
        bool clientPing;
        uint8_t opcode;
        const char* expected;
        size_t answers;
    };
    const std::vector<Case> cases = {
        { true, 0x1D, "onPing", 1 },
        { false, 0x1E, "onPing", 1 },
        { true, 0x1E, "onPingBack 250", 0 },
        { false, 0x1D, "onPingBack 250", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "client ping " << c.clientPing << " opcode " << int(c.opcode));
        ProtocolShape shape = ProtocolShape::client772();
        shape.set(wirefeature::ClientPing, c.clientPing);
        openSession(shape);
        g_game.enableFeature(Kvc::GameClientPing);
        g_game.ping();
        g_game.setFeature(Kvc::GameClientPing, c.clientPing);
        m_game->takeSent();
        m_clock.advance(250);
        m_game->receive(std::string(1, static_cast<char>(c.opcode)));
        EXPECT_EQ(hooks(), c.expected);
        const std::vector<std::string> sent = m_game->takeSent();
        ASSERT_EQ(sent.size(), c.answers);
        if (c.answers) {
            EXPECT_EQ(sent[0], "\x1E");
        }
        g_game.cancelLogin();
    }
}

TEST_F(DispatchTest, AHookThatEndsTheSessionStopsTheMessage)
{
    openSession();
    exposeProtocol();
    ASSERT_EQ(m_script.run("protocol.onOpcode = function() g_game.cancelLogin() return false end"), "");
    const std::weak_ptr<CapturingProtocolGame> weak = m_game;
    const std::shared_ptr<CapturingProtocolGame> protocol = std::exchange(m_game, nullptr);
    protocol->receive(Bytes().u8(0x18).u8(1).u8(0x18).u8(2).bytes());
    EXPECT_EQ(hooks(), "");
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_TRUE(protocol->isDisconnected());
}

TEST_F(DispatchTest, AnErrorThatIsNotTheEnginesEndsTheConnection)
{
    openSession();
    // The game start sends the fight modes, and that send fails.
    m_game->setSendFailure(true);
    const std::shared_ptr<CapturingProtocolGame> protocol = m_game;
    const std::string body = Bytes().u8(0x9A).u8(0x18).u8(1).bytes();
    protocol->postReplayPacket(std::make_shared<std::vector<uint8_t>>(body.begin(), body.end()));
    Connection::poll();
    EXPECT_EQ(hooks(), "onConnectionError Software caused connection abort 103");
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_TRUE(protocol->isDisconnected());
}

TEST_F(DispatchTest, StatisticsNameEachOpcode)
{
    openSession();
    g_stats.clearAll();
    g_stats.resume();
    m_game->receive(Bytes().u8(0x9A).u8(0x18).u8(1).bytes());
    g_stats.pause();
    const std::string report = g_stats.get(6, 10, false);
    EXPECT_NE(report.find("154 (0x9A)"), std::string::npos) << report;
    EXPECT_NE(report.find("24 (0x18)"), std::string::npos) << report;
    g_stats.clearAll();
}

TEST_F(DispatchTest, AProtocolOutsideTheSessionReadsWithoutAPlayerOrSession)
{
    listen("onLogin");
    const auto bare = std::make_shared<CapturingProtocolGame>();
    bare->receive(Bytes().login({ .playerId = 7 }).u8(0x18).u8(1).bytes());
    EXPECT_EQ(hooks(), "onLogin; onSessionEnd 1");
    EXPECT_FALSE(bare->getLocalPlayer());
    bare->receive(std::string("\x16", 1));
    EXPECT_FALSE(takeLog().empty());
}

}
}

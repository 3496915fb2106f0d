#include "server_support.h"

#include "game/server/peer/sampleworld.h"

#include <vector>

namespace servertest {
namespace {

using namespace std::string_literals;
using Fault = GameWorld::Fault;

// Each fault comes once, right after the first message of the game.
class ServerFaultTest : public ServerTest
{
protected:
    GameWorld makeWorld() override
    {
        GameWorld world = GameWorld::makeSample();
        world.wanderInterval = std::chrono::milliseconds(0);
        world.fault = fault;
        return world;
    }

    std::unique_ptr<PlainClient> enter(std::string* first = nullptr)
    {
        return enterGame(first, { 772, loopback::sampleworld::AccountNumber, loopback::sampleworld::CharacterName,
                                  loopback::sampleworld::Password, {} });
    }

    void useFault(Fault chosen)
    {
        fault = chosen;
        server = std::make_unique<LoopbackServer>(makeWorld(), sharedKey());
    }

    Fault fault{ Fault::None };
};

TEST_F(ServerFaultTest, EachFaultSendsWhatItSays)
{
    struct Case
    {
        const char* name;
        Fault fault;
        // The start of the message after the first, and how many such messages come.
        std::string opens;
        int messages;
    };
    const std::vector<Case> cases = {
        { "unknown opcode", Fault::UnknownOpcode, "\x01\xEF\xBE\xAD\xDE"s, 1 },
        { "unknown creature", Fault::UnknownCreature, "\x6A\x69\x00\x63\x00\x07\x62\x00\xF0\xFF\xFF\x7F"s, 1 },
        { "past the top floor", Fault::FloorPastTop, std::string(8, '\xBE'), 1 },
        { "a crowd", Fault::CrowdedView, "\x6A"s, 20 },
        { "a cut map", Fault::CutMap, "\x64\x69\x00\x63\x00\x07"s, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFault(c.fault);
        std::string first;
        auto client = enter(&first);
        for (int i = 0; i < c.messages; ++i) {
            const std::optional<std::string> message = client->receive();
            ASSERT_TRUE(message);
            EXPECT_EQ(message->substr(0, c.opens.size()), c.opens);
            // Half of a map as long as the first message's.
            if (c.fault == Fault::CutMap) {
                EXPECT_LT(message->size(), first.size() / 2);
            }
        }
        // The game goes on.
        client->sendFrame("\x1D"s);
        EXPECT_EQ(client->receive(), std::optional<std::string>("\x1E"));
    }
}

TEST_F(ServerFaultTest, ADisconnectMidMessageSendsHalfAFrameAndCloses)
{
    useFault(Fault::DisconnectMidMessage);
    auto client = enter();
    EXPECT_TRUE(client->closedByServer());
}

// The refusal in the game: the login error's text, then the close.
TEST_F(ServerFaultTest, ARefusalInTheGameIsSentWholeBeforeTheClose)
{
    useFault(Fault::RefuseAndClose);
    auto client = enter();
    const std::optional<std::string> refusal = client->receive();
    ASSERT_TRUE(refusal);
    ByteReader in(*refusal);
    EXPECT_EQ(in.u8(), 0x14);
    EXPECT_EQ(in.string(), loopback::logintext::UnknownPacket);
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(client->closedByServer());
}

// Steps go unanswered for the whole game; the rest is served.
TEST_F(ServerFaultTest, IgnoredStepsGetNoAnswer)
{
    useFault(Fault::IgnoreSteps);
    auto client = enter();
    for (int i = 0; i < 2; ++i) {
        client->sendFrame("\x67"s);
        EXPECT_FALSE(client->receive(std::chrono::milliseconds(200)));
    }
    EXPECT_TRUE(sawEvent(ServerEvent::Kind::WalkBlocked, "ignored"));
    client->sendFrame("\x1D"s);
    EXPECT_EQ(client->receive(), std::optional<std::string>("\x1E"));
}

// The login faults end the connection before any game: nothing, or half a
// frame, comes back.
TEST_F(ServerFaultTest, TheLoginFaultsCloseWithoutAWholeAnswer)
{
    struct Case
    {
        const char* name;
        Fault fault;
        bool game;
        const char* dropped;
    };
    const std::vector<Case> cases = {
        { "account login", Fault::CloseAccountLogin, false, "account login closed without an answer" },
        { "character list", Fault::CutCharacterList, false, "" },
        { "game login", Fault::CloseGameLogin, true, "game login closed without a word" },
    };
    const LoginFields login{ 772, loopback::sampleworld::AccountNumber, loopback::sampleworld::CharacterName,
                             loopback::sampleworld::Password, {} };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFault(c.fault);
        auto client = connect();
        client->sendFrame(c.game ? gameLoginPacket(server->key(), login) : accountLoginPacket(server->key(), login));
        client->codec().setKey(TestKey);
        EXPECT_FALSE(client->receive());
        if (*c.dropped)
            EXPECT_TRUE(sawEvent(ServerEvent::Kind::Dropped, c.dropped));
        else
            EXPECT_TRUE(sawEvent(ServerEvent::Kind::AccountLogin));
    }
    // Any other fault leaves both logins whole.
    useFault(Fault::UnknownOpcode);
    auto account = connect();
    account->sendFrame(accountLoginPacket(server->key(), login));
    account->codec().setKey(TestKey);
    const std::optional<std::string> list = account->receive();
    ASSERT_TRUE(list);
    EXPECT_EQ(static_cast<uint8_t>((*list)[0]), loopback::accountlogin::CharacterList);
}

}
}

#include "server_support.h"

#include "game/kit/servermessagebuilder.h"

#include <chrono>
#include <thread>
#include <vector>

namespace servertest {
namespace {

using namespace std::string_literals;
using Kind = ServerEvent::Kind;
namespace mode = qentest::servermode772;

class ServerGameTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::string first;
        client = enterGame(&first);
        ByteReader in(first);
        in.u8();
        playerId = in.u32();
    }

    std::string next()
    {
        std::optional<std::string> message = client->receive();
        EXPECT_TRUE(message) << "no message";
        return message.value_or(std::string());
    }

    // A move of the player and the rows it brings into view; the tiles of
    // the rows, read back.
    std::vector<ReadTile> expectMove(const std::string& body, const WirePosition& from, const WirePosition& to, const std::vector<Rect>& rows)
    {
        ByteReader in(body);
        EXPECT_EQ(in.u8(), 0x6D);
        EXPECT_EQ(in.position(), from);
        EXPECT_EQ(in.u8(), 1); // above the grass
        EXPECT_EQ(in.position(), to);
        std::vector<ReadTile> seen;
        Reader772 reader(in, { world::Coins });
        for (const Rect& row : rows) {
            EXPECT_EQ(in.u8(), row.opcode);
            for (ReadTile& tile : reader.mapDescription(row.x, row.y, to.z, row.width, row.height))
                seen.push_back(std::move(tile));
        }
        EXPECT_TRUE(in.atEnd()) << in.remaining() << " bytes left";
        return seen;
    }

    void send(std::initializer_list<uint8_t> bytes) { client->sendFrame(std::string(bytes.begin(), bytes.end())); }

    std::unique_ptr<PlainClient> client;
    uint32_t playerId{ 0 };
};

TEST_F(ServerGameTest, EachStepMovesThePlayerAndBringsInTheNewRows)
{
    struct Case
    {
        const char* name;
        uint8_t opcode;
        WirePosition to;
        std::vector<Rect> rows;
    };
    const std::vector<Case> cases = {
        { "north", 0x65, { 100, 99, 7 }, { { 0x65, 92, 93, 18, 1 } } },
        { "east", 0x66, { 101, 100, 7 }, { { 0x66, 110, 94, 1, 14 } } },
        { "south", 0x67, { 100, 101, 7 }, { { 0x67, 92, 108, 18, 1 } } },
        { "west", 0x68, { 99, 100, 7 }, { { 0x68, 91, 94, 1, 14 } } },
        { "north-east", 0x6A, { 101, 99, 7 }, { { 0x65, 92, 93, 18, 1 }, { 0x66, 110, 93, 1, 14 } } },
        { "south-east", 0x6B, { 101, 101, 7 }, { { 0x67, 92, 108, 18, 1 }, { 0x66, 110, 95, 1, 14 } } },
        { "south-west", 0x6C, { 99, 101, 7 }, { { 0x67, 92, 108, 18, 1 }, { 0x68, 91, 95, 1, 14 } } },
        { "north-west", 0x6D, { 99, 99, 7 }, { { 0x65, 92, 93, 18, 1 }, { 0x68, 91, 93, 1, 14 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client = enterGame();
        send({ c.opcode });
        const std::vector<ReadTile> seen = expectMove(next(), world::Start, c.to, c.rows);
        for (const ReadTile& tile : seen)
            EXPECT_EQ(tile.things.front().kind, world::Grass);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(sawEvent(Kind::Walk));
        EXPECT_EQ(server->events().snapshot().back().position, c.to);
    }
}

TEST_F(ServerGameTest, BlockedStepsAreCancelledAndTheGuideComesBackByIdOnly)
{
    send({ 0x66 });
    expectMove(next(), world::Start, { 101, 100, 7 }, { { 0x66, 110, 94, 1, 14 } });
    // The guide stands east.
    send({ 0x66 });
    EXPECT_EQ(next(), "\xB5\x01"s);
    EXPECT_TRUE(sawEvent(Kind::WalkBlocked));

    // West until the guide is out of view and the island ends.
    WirePosition at{ 101, 100, 7 };
    for (int step = 0; step < 11; ++step) {
        send({ 0x68 });
        const WirePosition to{ static_cast<uint16_t>(at.x - 1), at.y, at.z };
        expectMove(next(), at, to, { { 0x68, to.x - 8, 94, 1, 14 } });
        at = to;
    }
    EXPECT_EQ(at.x, 90);
    send({ 0x68 });
    EXPECT_EQ(next(), "\xB5\x03"s);

    std::vector<ReadThing> creaturesSeen;
    for (int step = 0; step < 3; ++step) {
        send({ 0x66 });
        const WirePosition to{ static_cast<uint16_t>(at.x + 1), at.y, at.z };
        for (const ReadTile& tile : expectMove(next(), at, to, { { 0x66, to.x + 9, 94, 1, 14 } })) {
            for (const ReadThing& thing : tile.things) {
                if (thing.isCreature())
                    creaturesSeen.push_back(thing);
            }
        }
        at = to;
    }
    ASSERT_EQ(creaturesSeen.size(), 1u);
    EXPECT_EQ(creaturesSeen[0].kind, 98);
    EXPECT_EQ(creaturesSeen[0].creatureId, world::GuideId);
}

TEST_F(ServerGameTest, AutoWalkTakesEachStepUntilOneFails)
{
    send({ 0x64, 3, 3, 3, 1 });
    expectMove(next(), world::Start, { 100, 99, 7 }, { { 0x65, 92, 93, 18, 1 } });
    expectMove(next(), { 100, 99, 7 }, { 100, 98, 7 }, { { 0x65, 92, 92, 18, 1 } });
    expectMove(next(), { 100, 98, 7 }, { 101, 98, 7 }, { { 0x66, 110, 92, 1, 14 } });

    send({ 0x64, 3, 7, 0, 7 });
    expectMove(next(), { 101, 98, 7 }, { 101, 99, 7 }, { { 0x67, 93, 106, 18, 1 } });
    EXPECT_TRUE(sawEvent(Kind::WalkBlocked, "step code 0"));
    send({ 0x1D });
    EXPECT_EQ(next(), "\x1E");
}

// A server's pace: a step asked for while the last one is walked is
// refused and the player stays; the steps of an auto-walk come one a step.
class ServerPacedTest : public ServerGameTest
{
protected:
    // 500 ms a step on the grass at the character's speed of 220.
    GameWorld makeWorld() override
    {
        GameWorld world = GameWorld::makeDefault();
        world.pacedSteps = true;
        world.groundSpeeds[world::Grass] = 110;
        return world;
    }
    static constexpr auto StepDuration = std::chrono::milliseconds(500);
};

TEST_F(ServerPacedTest, AStepDuringTheLastOneIsRefusedAndThePlayerStays)
{
    send({ 0x67 });
    expectMove(next(), world::Start, { 100, 101, 7 }, { { 0x67, 92, 108, 18, 1 } });
    send({ 0x67 });
    EXPECT_EQ(next(), "\xB5\x02"s);
    EXPECT_TRUE(sawEvent(Kind::WalkBlocked, "too soon"));
    EXPECT_EQ(server->events().snapshot().back().position, (WirePosition{ 100, 101, 7 }));
    std::this_thread::sleep_for(StepDuration);
    send({ 0x67 });
    expectMove(next(), { 100, 101, 7 }, { 100, 102, 7 }, { { 0x67, 92, 109, 18, 1 } });
}

TEST_F(ServerPacedTest, AnAutoWalkTakesOneStepAStepDurationAndAStepOfTheKeysEndsIt)
{
    send({ 0x64, 3, 7, 7, 7 });
    expectMove(next(), world::Start, { 100, 101, 7 }, { { 0x67, 92, 108, 18, 1 } });
    const auto first = std::chrono::steady_clock::now();
    expectMove(next(), { 100, 101, 7 }, { 100, 102, 7 }, { { 0x67, 92, 109, 18, 1 } });
    EXPECT_GE(std::chrono::steady_clock::now() - first, StepDuration / 2);

    // A step of the player's own, too soon here, ends the rest of the path.
    send({ 0x68 });
    EXPECT_EQ(next(), "\xB5\x02"s);
    EXPECT_FALSE(client->receive(StepDuration * 3));
    EXPECT_EQ(server->events().snapshot().back().position, (WirePosition{ 100, 102, 7 }));
}

TEST_F(ServerGameTest, TurnSendsTheCreatureTurn)
{
    send({ 0x70 });
    const std::string turned = next();
    ByteReader in(turned);
    EXPECT_EQ(in.u8(), 0x6B);
    EXPECT_EQ(in.position(), world::Start);
    EXPECT_EQ(in.u8(), 1);
    EXPECT_EQ(in.u16(), 0x63);
    EXPECT_EQ(in.u32(), playerId);
    EXPECT_EQ(in.u8(), 1);
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(sawEvent(Kind::Turn));
}

TEST_F(ServerGameTest, SpokenAndChannelTalkIsEchoedToTheSpeaker)
{
    struct Case
    {
        std::string request;
        uint8_t mode;
        // What follows the mode byte in the echo; none: no echo.
        std::optional<std::string> place;
        std::string text;
    };
    const std::string here = "\x64\x00\x64\x00\x07"s;
    const std::vector<Case> cases = {
        { "\x96\x01\x05\x00hello"s, mode::Say, here, "hello" },
        { "\x96\x03\x02\x00hi"s, mode::Yell, here, "hi" },
        { "\x96\x05\x08\x00\x02\x00on"s, mode::Channel, "\x08\x00"s, "on" },
        { "\x96\x04\x05\x00Guide\x04\x00psst"s, mode::Private, std::nullopt, "psst" },
    };
    uint32_t statement = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        client->sendFrame(c.request);
        if (c.place) {
            const std::string echo = next();
            ByteReader in(echo);
            EXPECT_EQ(in.u8(), 0xAA);
            EXPECT_EQ(in.u32(), statement);
            EXPECT_EQ(in.string(), world::CharacterName);
            EXPECT_EQ(in.u8(), c.mode);
            EXPECT_EQ(in.take(c.place->size()), *c.place);
            EXPECT_EQ(in.string(), c.text);
            EXPECT_TRUE(in.atEnd());
        }
        ++statement;
        EXPECT_TRUE(sawEvent(Kind::Talk, c.text));
        EXPECT_EQ(server->events().snapshot().back().mode, c.mode);
    }
    // Nothing was sent for the private line.
    send({ 0x1D });
    EXPECT_EQ(next(), "\x1E");
}

TEST_F(ServerGameTest, PingsGoBothWays)
{
    send({ 0x1D });
    EXPECT_EQ(next(), "\x1E");
    EXPECT_TRUE(sawEvent(Kind::Ping));
    server->pingPlayers();
    EXPECT_EQ(next(), "\x1D");
    send({ 0x1E });
    EXPECT_TRUE(sawEvent(Kind::PingAnswer));
}

TEST_F(ServerGameTest, RequestsAreRecordedInOrderUntilLogout)
{
    send({ 0xA0, 1, 0, 1 }); // fight modes: not served
    send({ 0x65 });
    next();
    send({ 0x71 });
    next();
    client->sendFrame("\x96\x01\x02\x00hi"s);
    next();
    send({ 0x69 });
    send({ 0x14 });
    EXPECT_TRUE(client->closedByServer());
    ASSERT_TRUE(sawEvent(Kind::Logout));

    std::vector<Kind> kinds;
    std::string unhandled;
    for (const ServerEvent& event : server->events().snapshot()) {
        kinds.push_back(event.kind);
        if (event.kind == Kind::Unhandled)
            unhandled = event.detail;
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{ Kind::GameLogin, Kind::Unhandled, Kind::Walk, Kind::Turn, Kind::Talk, Kind::Stop, Kind::Logout }));
    EXPECT_EQ(unhandled, "0xA0");
}

}
}

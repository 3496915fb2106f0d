#include "server_support.h"

#include "game/kit/servermessagebuilder.h"
#include "game/server/peer/sampleworld.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace servertest {
namespace {

using namespace std::string_literals;
using Kind = ServerEvent::Kind;
namespace sample = loopback::sampleworld;

LoginFields sampleLogin(const char* character = sample::CharacterName)
{
    return { 772, sample::AccountNumber, character, sample::Password, {} };
}

class ServerSampleTest : public ServerTest
{
protected:
    GameWorld makeWorld() override
    {
        GameWorld world = GameWorld::makeSample();
        // Wandering is tested on its own, with a timer the test can wait on.
        world.wanderInterval = wanderInterval;
        return world;
    }

    void enter(std::string* first = nullptr)
    {
        std::string message;
        client = enterGame(&message, sampleLogin());
        ByteReader in(message);
        in.u8();
        playerId = in.u32();
        if (first)
            *first = message;
    }

    std::string next()
    {
        std::optional<std::string> message = client->receive();
        EXPECT_TRUE(message) << "no message";
        return message.value_or(std::string());
    }

    void send(std::initializer_list<uint8_t> bytes) { client->sendFrame(std::string(bytes.begin(), bytes.end())); }

    // The player's move from one square to another, the floor change that
    // may come with it and the rows after; the tiles of the rows, read back.
    std::vector<ReadTile> expectMove(const std::string& body, const WirePosition& from, const WirePosition& to,
                                     std::optional<uint8_t> floorChange, const std::vector<Rect>& rows)
    {
        ByteReader in(body);
        EXPECT_EQ(in.u8(), 0x6D);
        EXPECT_EQ(in.position(), from);
        EXPECT_EQ(in.u8(), 1);
        EXPECT_EQ(in.position(), to);
        if (floorChange) {
            EXPECT_EQ(in.u8(), *floorChange);
        }
        std::vector<ReadTile> seen;
        Reader772 reader(in, { sample::Coins });
        for (const Rect& row : rows) {
            EXPECT_EQ(in.u8(), row.opcode);
            for (ReadTile& tile : reader.mapDescription(row.x, row.y, to.z, row.width, row.height))
                seen.push_back(std::move(tile));
        }
        EXPECT_TRUE(in.atEnd()) << in.remaining() << " bytes left";
        return seen;
    }

    std::chrono::milliseconds wanderInterval{ 0 };
    std::unique_ptr<PlainClient> client;
    uint32_t playerId{ 0 };
};

TEST_F(ServerSampleTest, TheAccountListsBothCharacters)
{
    auto account = connect();
    account->sendFrame(accountLoginPacket(server->key(), sampleLogin()));
    account->codec().setKey(TestKey);
    const std::optional<std::string> answer = account->receive();
    ASSERT_TRUE(answer);
    ByteReader in(*answer);
    EXPECT_EQ(in.u8(), loopback::accountlogin::CharacterList);
    ASSERT_EQ(in.u8(), 2);
    for (const char* name : { sample::CharacterName, sample::SecondCharacterName }) {
        EXPECT_EQ(in.string(), name);
        EXPECT_EQ(in.string(), "Sample");
        EXPECT_EQ(in.u32(), 0x0100007Fu);
        EXPECT_EQ(in.u16(), server->port());
    }
}

TEST_F(ServerSampleTest, TheFirstMessageHoldsTheIslandTheBarsTheLightAndAWelcome)
{
    std::string first;
    enter(&first);
    ByteReader in(first);
    EXPECT_EQ(in.u8(), 0x0A);
    EXPECT_EQ(in.u32(), playerId);
    in.u16(); // beat
    in.u8();  // bug reports
    EXPECT_EQ(in.u8(), 0x64);
    EXPECT_EQ(in.position(), sample::Start);
    Reader772 reader(in, { sample::Coins });
    const std::vector<ReadTile> tiles = reader.mapDescription(sample::Start.x - 8, sample::Start.y - 6, 7, 18, 14);

    std::set<uint16_t> items;
    std::vector<ReadThing> creatures;
    std::set<int> floors;
    for (const ReadTile& tile : tiles) {
        floors.insert(tile.position.z);
        for (const ReadThing& thing : tile.things) {
            if (thing.isCreature())
                creatures.push_back(thing);
            else
                items.insert(thing.kind);
        }
    }
    EXPECT_EQ(floors, (std::set<int>{ 5, 6, 7 }));
    for (uint16_t id : { sample::Grass, sample::StoneFloor, sample::Water, sample::Wall, sample::StairsUp, sample::StairsDown, sample::Tree,
                         sample::Coins, sample::Flower, sample::Chest })
        EXPECT_TRUE(items.count(id)) << "item " << id << " not in view";
    std::set<std::string> names;
    for (const ReadThing& creature : creatures)
        names.insert(creature.name);
    EXPECT_EQ(names, (std::set<std::string>{ "Guide", "Rabbit", sample::CharacterName }));

    // Health 150/150, capacity 400, experience 4200, level 8, mana 60/80.
    EXPECT_EQ(in.u8(), 0xA0);
    EXPECT_EQ(in.u16(), 150);
    EXPECT_EQ(in.u16(), 150);
    EXPECT_EQ(in.u16(), 400);
    EXPECT_EQ(in.u32(), 4200u);
    EXPECT_EQ(in.u16(), 8);
    in.u8();
    EXPECT_EQ(in.u16(), 60);
    EXPECT_EQ(in.u16(), 80);
    in.take(3);
    EXPECT_EQ(in.u8(), 0x82);
    in.take(2);
    EXPECT_EQ(in.u8(), 0xB4);
    EXPECT_EQ(in.u8(), qentest::servermode772::Login);
    EXPECT_EQ(in.string(), sample::LoginMessage);
    EXPECT_TRUE(in.atEnd());
}

TEST_F(ServerSampleTest, StairsTakeThePlayerUpAndDownAFloorWithTheRowsThatAlignTheView)
{
    enter();
    WirePosition at = sample::Start;
    for (int step = 0; step < 3; ++step) {
        send({ 0x65 });
        const WirePosition to{ at.x, static_cast<uint16_t>(at.y - 1), 7 };
        expectMove(next(), at, to, std::nullopt, { { 0x65, at.x - 8, to.y - 6, 18, 1 } });
        at = to;
    }
    ASSERT_EQ(at, (WirePosition{ 105, 96, 7 }));

    // Onto the stairs: up to the roof. The client, one floor up, stands a
    // square south-east of where it was; three rows north and one west
    // bring it over the landing.
    send({ 0x65 });
    const std::vector<ReadTile> up = expectMove(next(), at, sample::RoofLanding, 0xBE,
                                                { { 0x65, 98, 90, 18, 1 }, { 0x65, 98, 89, 18, 1 }, { 0x65, 98, 88, 18, 1 }, { 0x68, 97, 88, 1, 14 } });
    EXPECT_FALSE(up.empty());
    EXPECT_TRUE(sawEvent(Kind::Walk));
    EXPECT_EQ(server->events().snapshot().back().position, sample::RoofLanding);

    // South onto the stairs down: back into the house, north of the stairs up.
    send({ 0x67 });
    expectMove(next(), sample::RoofLanding, sample::HouseLanding, 0xBF, { { 0x67, 96, 103, 18, 1 }, { 0x67, 96, 104, 18, 1 }, { 0x67, 96, 105, 18, 1 },
                                                                         { 0x66, 114, 91, 1, 14 } });
    // The client's view is the server's again: a plain step reads as one.
    send({ 0x67 });
    expectMove(next(), sample::HouseLanding, { 105, 97, 7 }, std::nullopt, { { 0x67, 97, 104, 18, 1 } });
}

TEST_F(ServerSampleTest, StairsWithTheirLandingTakenAreBlocked)
{
    GameWorld world = GameWorld::makeSample();
    world.wanderInterval = std::chrono::milliseconds(0);
    world.creatures.push_back({ 0x80000009, "Sitter", sample::RoofLanding, qentest::WireDirection::South, {}, 100, false, {} });
    server = std::make_unique<LoopbackServer>(world, sharedKey());
    enter();
    for (int step = 0; step < 3; ++step) {
        send({ 0x65 });
        next();
    }
    send({ 0x65 });
    EXPECT_EQ(next(), "\xB5\x00"s);
    EXPECT_TRUE(sawEvent(Kind::WalkBlocked));
}

TEST(SampleWorld, StairsLeadOneFloorUpOrDown)
{
    GameWorld world;
    EXPECT_NO_THROW(world.setStairs({ 10, 10, 7 }, { 10, 9, 6 }));
    EXPECT_NO_THROW(world.setStairs({ 10, 10, 7 }, { 10, 11, 8 }));
    EXPECT_THROW(world.setStairs({ 10, 10, 7 }, { 10, 9, 5 }), std::invalid_argument);
    EXPECT_THROW(world.setStairs({ 10, 10, 7 }, { 10, 9, 7 }), std::invalid_argument);
}

TEST_F(ServerSampleTest, TalkIsEchoedAndTheGuideNearbyAnswers)
{
    enter();
    client->sendFrame("\x96\x01\x05\x00hello"s);
    const std::string echo = next();
    ByteReader said(echo);
    EXPECT_EQ(said.u8(), 0xAA);
    said.u32();
    EXPECT_EQ(said.string(), sample::CharacterName);

    const std::string answer = next();
    ByteReader in(answer);
    EXPECT_EQ(in.u8(), 0xAA);
    in.u32();
    EXPECT_EQ(in.string(), "Guide");
    EXPECT_EQ(in.u8(), qentest::servermode772::Say);
    EXPECT_EQ(in.position(), sample::GuidePosition);
    EXPECT_EQ(in.string(), sample::GuideReply);
    EXPECT_TRUE(in.atEnd());

    // Out of the guide's hearing, no answer follows the echo.
    for (int step = 0; step < 4; ++step) {
        send({ 0x65 });
        next();
    }
    client->sendFrame("\x96\x01\x03\x00"s + "bye");
    EXPECT_EQ(static_cast<uint8_t>(next()[0]), 0xAA);
    send({ 0x1D });
    EXPECT_EQ(next(), "\x1E");
}

class ServerWanderTest : public ServerSampleTest
{
protected:
    void SetUp() override
    {
        wanderInterval = std::chrono::milliseconds(20);
        ServerSampleTest::SetUp();
    }
};

TEST_F(ServerWanderTest, TheRabbitWandersNearItsHomeAndLeavesAndEntersTheView)
{
    enter();
    // The rabbit's pen is in view: it moves by single steps within two
    // squares of home.
    WirePosition at = sample::RabbitHome;
    for (int move = 0; move < 10; ++move) {
        const std::string body = next();
        ByteReader in(body);
        ASSERT_EQ(in.u8(), 0x6D);
        EXPECT_EQ(in.position(), at);
        EXPECT_EQ(in.u8(), 1);
        const WirePosition to = in.position();
        EXPECT_EQ(std::abs(to.x - at.x) + std::abs(to.y - at.y), 1);
        EXPECT_LE(std::abs(to.x - sample::RabbitHome.x), 2);
        EXPECT_LE(std::abs(to.y - sample::RabbitHome.y), 2);
        EXPECT_TRUE(in.atEnd());
        at = to;
    }

    // Six steps east the rabbit's whole pen is out of view: what it does
    // there is not sent.
    WirePosition player = sample::Start;
    while (player.x < sample::Start.x + 6) {
        send({ 0x66 });
        for (;;) {
            const std::string body = next();
            ASSERT_FALSE(body.empty());
            ByteReader in(body);
            const uint8_t opcode = in.u8();
            if (opcode == 0x6D && in.position() == player) {
                player.x = static_cast<uint16_t>(player.x + 1);
                break;
            }
            // The rabbit stepping on, or off the edge of the view.
            EXPECT_TRUE(opcode == 0x6D || opcode == 0x6C) << "opcode " << int(opcode);
        }
    }
    EXPECT_FALSE(client->receive(std::chrono::milliseconds(300)));
    send({ 0x1D });
    EXPECT_EQ(next(), "\x1E");
}

}
}

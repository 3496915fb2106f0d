#include "server_support.h"

#include "game/server/peer/sampleworld.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace servertest {
namespace {

using Kind = ServerEvent::Kind;

TEST_F(ServerTest, AccountLoginListsTheCharactersAndCloses)
{
    auto client = connect();
    const std::string packet = accountLoginPacket(server->key(), goodLogin());
    // Opcode, system, version, three signatures, the RSA block.
    ASSERT_EQ(packet.size(), 1 + 2 + 2 + 12 + server->key().size());
    client->sendFrame(packet);
    client->codec().setKey(TestKey);
    const std::optional<std::string> answer = client->receive();
    ASSERT_TRUE(answer);
    ByteReader in(*answer);
    EXPECT_EQ(in.u8(), 0x64);
    ASSERT_EQ(in.u8(), 2);
    for (const char* name : { world::CharacterName, world::SecondCharacterName }) {
        EXPECT_EQ(in.string(), name);
        EXPECT_EQ(in.string(), "Loopback");
        EXPECT_EQ(in.take(4), std::string_view("\x7F\x00\x00\x01", 4));
        EXPECT_EQ(in.u16(), server->port());
    }
    EXPECT_EQ(in.u16(), 30);
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(client->closedByServer());
    EXPECT_TRUE(sawEvent(Kind::AccountLogin, std::to_string(world::AccountNumber) + " signatures 4C0FFEE1 5B1D0A02 00000000"));
}

TEST_F(ServerTest, AnAccountLoginOfAnyOtherLayoutIsClosedWithoutAWord)
{
    struct Case
    {
        const char* name;
        LoginFields fields;
        const char* reason;
    };
    LoginFields bare = goodLogin();
    bare.signatures = std::nullopt;
    LoginFields longer = goodLogin();
    longer.extra = std::string(200, 'x');
    const std::vector<Case> cases = {
        { "the block right after the version", bare, "holds 116 bytes after the signatures, not the 128 of the RSA block" },
        { "more than the block", longer, "bytes after the signatures, not the 128" },
    };
    ASSERT_EQ(server->key().size(), 128u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connect();
        client->sendFrame(accountLoginPacket(server->key(), c.fields));
        client->codec().setKey(TestKey);
        EXPECT_FALSE(client->receive());
        EXPECT_TRUE(sawEvent(Kind::Dropped, c.reason));
    }
    EXPECT_FALSE(sawEvent(Kind::AccountLogin));
}

TEST_F(ServerTest, ExtendedDataBeforeThePaddingStillLogsIn)
{
    // Longer than the key: only the last key-size bytes are enciphered.
    LoginFields fields = goodLogin();
    fields.extra = std::string(200, 'x');
    std::string first;
    auto client = enterGame(&first, fields);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(static_cast<uint8_t>(first[0]), 0x0A);
}

TEST_F(ServerTest, RefusedLoginsAnswerWithTheirText)
{
    struct Case
    {
        const char* name;
        bool game;
        LoginFields fields;
        std::string text;
    };
    const std::string wrongVersion = loopback::logintext::wrongVersion(772);
    const std::vector<Case> cases = {
        { "account password", false, { 772, world::AccountNumber, "", "wrong", {} }, loopback::logintext::WrongPassword },
        { "unknown account", false, { 772, 5, "", world::Password, {} }, loopback::logintext::WrongPassword },
        { "account version", false, { 760, world::AccountNumber, "", world::Password, {} }, wrongVersion },
        { "game password", true, { 772, world::AccountNumber, world::CharacterName, "", {} }, loopback::logintext::WrongPassword },
        { "unknown character", true, { 772, world::AccountNumber, "Nobody", world::Password, {} }, loopback::logintext::UnknownCharacter },
        { "game version", true, { 810, world::AccountNumber, world::CharacterName, world::Password, {} }, wrongVersion },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connect();
        client->sendFrame(c.game ? gameLoginPacket(server->key(), c.fields) : accountLoginPacket(server->key(), c.fields));
        client->codec().setKey(TestKey);
        const std::optional<std::string> answer = client->receive();
        ASSERT_TRUE(answer);
        ByteReader in(*answer);
        EXPECT_EQ(in.u8(), c.game ? 0x14 : loopback::accountlogin::Error);
        EXPECT_EQ(in.string(), c.text);
        EXPECT_TRUE(in.atEnd());
        EXPECT_TRUE(client->closedByServer());
        EXPECT_TRUE(sawEvent(c.game ? Kind::GameLoginRefused : Kind::AccountLoginRefused, c.text));
    }
}

TEST_F(ServerTest, GameLoginSendsTheLoginAndTheMapAroundThePlayer)
{
    std::string first;
    auto client = enterGame(&first);
    ByteReader in(first);
    EXPECT_EQ(in.u8(), 0x0A);
    const uint32_t playerId = in.u32();
    EXPECT_GE(playerId, 0x10000000u);
    EXPECT_LT(playerId, 0x40000000u);
    EXPECT_EQ(in.u16(), 50);
    EXPECT_EQ(in.u8(), 0); // cannot report bugs
    EXPECT_EQ(in.u8(), 0x64);
    const WirePosition center = in.position();
    EXPECT_EQ(center, world::Start);
    Reader772 reader(in, { world::Coins });
    const std::vector<ReadTile> tiles = reader.mapDescription(92, 94, 7, 18, 14);
    EXPECT_TRUE(in.atEnd()) << in.remaining() << " bytes left";

    // Every square of floor 7 in view is grass; three stone squares overhead.
    std::map<std::tuple<int, int, int>, std::vector<ReadThing>> byPosition;
    for (const ReadTile& tile : tiles)
        byPosition[{ tile.position.x, tile.position.y, tile.position.z }] = tile.things;
    const auto at = [&](int x, int y, int z) { return byPosition[{ x, y, z }]; };
    EXPECT_EQ(tiles.size(), 18u * 14u + 3u);
    for (const ReadTile& tile : tiles) {
        ASSERT_FALSE(tile.things.empty());
        EXPECT_EQ(tile.things.front().kind, tile.position.z == 7 ? world::Grass : world::Stone);
    }
    EXPECT_EQ(at(101, 99, 6).size(), 1u);

    const auto mine = at(100, 100, 7);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1].kind, 97);
    EXPECT_EQ(mine[1].removeId, 0u);
    EXPECT_EQ(mine[1].creatureId, playerId);
    EXPECT_EQ(mine[1].name, world::CharacterName);
    EXPECT_EQ(mine[1].health, 100);
    EXPECT_EQ(mine[1].direction, 2);
    EXPECT_EQ(mine[1].lookType, 128);
    EXPECT_EQ(mine[1].colors[0], 78);
    EXPECT_EQ(mine[1].colors[3], 76);
    EXPECT_EQ(mine[1].speed, 220);

    const auto guide = at(102, 100, 7);
    ASSERT_EQ(guide.size(), 2u);
    EXPECT_EQ(guide[1].kind, 97);
    EXPECT_EQ(guide[1].creatureId, world::GuideId);
    EXPECT_EQ(guide[1].name, "Guide");

    const auto wall = at(104, 100, 7);
    ASSERT_EQ(wall.size(), 2u);
    EXPECT_EQ(wall[1].kind, world::Wall);
    const auto coins = at(99, 101, 7);
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(coins[1].kind, world::Coins);
    EXPECT_EQ(coins[1].count, 37);
    EXPECT_TRUE(sawEvent(Kind::GameLogin, world::CharacterName));
}

TEST_F(ServerTest, ChecksummedFramesWhenTheWorldAsks)
{
    GameWorld checked = GameWorld::makeDefault();
    checked.checksum = true;
    server = std::make_unique<LoopbackServer>(checked, sharedKey());

    auto client = connect();
    client->codec().setChecksum(true);
    client->sendFrame(gameLoginPacket(server->key(), goodLogin()));
    client->codec().setKey(TestKey);
    const std::optional<std::string> first = client->receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<uint8_t>((*first)[0]), 0x0A);

    auto forged = connect();
    loopback::FrameCodec codec;
    codec.setChecksum(true);
    std::string frame = codec.frame(gameLoginPacket(server->key(), goodLogin()));
    frame[2] = static_cast<char>(frame[2] ^ 0x40);
    forged->sendRaw(frame);
    EXPECT_TRUE(forged->closedByServer());
    EXPECT_TRUE(sawEvent(Kind::Dropped, "bad checksum"));
}

// The server program, started with the arguments; what it printed first.
struct ServerProgram
{
    pid_t pid{ 0 };
    std::map<std::string, std::string> printed;

    explicit ServerProgram(std::vector<std::string> args)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        args.insert(args.begin(), QEN_GAME_SERVER);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);

        FILE* out = fdopen(pipeFds[0], "r");
        char line[1024];
        while (printed.size() < 3 && std::fgets(line, sizeof(line), out)) {
            std::istringstream words(line);
            std::string name, value;
            words >> name >> value;
            printed[name] = value;
        }
        std::fclose(out);
    }

    // The exit status after SIGTERM, or -1.
    int terminate()
    {
        kill(pid, SIGTERM);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
};

// The account login's answer: its opcode and the first character's name.
std::pair<uint8_t, std::string> firstCharacter(const ServerProgram& program, const LoginFields& login)
{
    const auto key = loopback::RsaKeyPair::publicKey(program.printed.at("rsa-n"), program.printed.at("rsa-e"));
    if (!key)
        return {};
    PlainClient client(static_cast<uint16_t>(std::stoi(program.printed.at("port"))));
    client.sendFrame(accountLoginPacket(*key, login));
    client.codec().setKey(TestKey);
    const std::optional<std::string> answer = client.receive();
    if (!answer)
        return {};
    ByteReader in(*answer);
    const uint8_t opcode = in.u8();
    if (opcode != loopback::accountlogin::CharacterList)
        return { opcode, {} };
    in.u8();
    return { opcode, in.string() };
}

TEST(ServerProgram, PrintsItsPortAndKeyAndServesUntilTerminated)
{
    ServerProgram program({});
    ASSERT_GT(program.pid, 0);
    ASSERT_EQ(program.printed.size(), 3u);
    EXPECT_EQ(firstCharacter(program, goodLogin()), std::make_pair(loopback::accountlogin::CharacterList, std::string(world::CharacterName)));
    EXPECT_EQ(program.terminate(), 0);
}

TEST(ServerProgram, ServesTheSampleOnTheGivenPort)
{
    // A port that was free a moment ago.
    uint16_t port = 0;
    {
        boost::asio::io_context context;
        boost::asio::ip::tcp::acceptor probe(context, { boost::asio::ip::address_v4::loopback(), 0 });
        port = probe.local_endpoint().port();
    }
    ServerProgram program({ "--sample", "--port", std::to_string(port) });
    ASSERT_GT(program.pid, 0);
    ASSERT_EQ(program.printed.size(), 3u);
    EXPECT_EQ(program.printed["port"], std::to_string(port));
    const LoginFields sample{ 772, loopback::sampleworld::AccountNumber, {}, loopback::sampleworld::Password, {} };
    EXPECT_EQ(firstCharacter(program, sample),
              std::make_pair(loopback::accountlogin::CharacterList, std::string(loopback::sampleworld::CharacterName)));
    EXPECT_EQ(program.terminate(), 0);
}

TEST(ServerProgram, RefusesArgumentsItDoesNotKnow)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{ { "--bogus" }, { "--port" }, { "--port", "70000" }, { "--port", "12x" } }) {
        SCOPED_TRACE(args.back());
        ServerProgram program(args);
        ASSERT_GT(program.pid, 0);
        EXPECT_TRUE(program.printed.empty());
        int status = 0;
        ASSERT_EQ(waitpid(program.pid, &status, 0), program.pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

}
}

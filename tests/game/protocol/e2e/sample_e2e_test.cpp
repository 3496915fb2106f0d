#include "game/protocol/e2e/loopbackgametest.h"
#include "game/server/peer/sampleworld.h"

#include "game/creatures/creature.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/tile.h"
#include "game/objects/statictext.h"
#include "game/things/sprites/spritemanager.h"
#include "app/stdext/format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qentest {
namespace {

using Kind = loopback::ServerEvent::Kind;
namespace sample = loopback::sampleworld;

Position at(const WirePosition& pos)
{
    return Position(pos.x, pos.y, pos.z);
}

// The sample's island as the client reads it, drawn with the generated
// thing types.
class SampleE2e : public LoopbackGameTest
{
protected:
    loopback::GameWorld makeWorld() override
    {
        loopback::GameWorld world = loopback::GameWorld::makeSample();
        world.wanderInterval = std::chrono::milliseconds(0);
        world.fault = fault();
        return world;
    }
    virtual loopback::GameWorld::Fault fault() const { return loopback::GameWorld::Fault::None; }

    std::string loggedLines()
    {
        for (const std::string& line : takeLog())
            m_lines += line + "\n";
        return m_lines;
    }
    std::string m_lines;

    void TearDown() override
    {
        LoopbackGameTest::TearDown();
        g_gameConfig.terminate();
    }

    // The island's thing types and the real map.
    void loadIsland()
    {
        // The floors of the packaged setup file, which the sample's is.
        writeDiskFile(m_types.path() / "data" / "setup.kvml", "game\n  map\n    underground-floor: 8\n");
        ASSERT_TRUE(g_resources.addSearchPath(m_types.str(), true));
        g_gameConfig.init();
        g_things.init();
        useShape(ProtocolShape::client772());
        ASSERT_TRUE(g_resources.addSearchPath(QEN_SAMPLE_ASSETS_DIR, true));
        ASSERT_TRUE(g_things.loadDat("/things/772/sample.dat"));
        g_map.init();
        m_worldLoaded = true;
    }

    void enterGame()
    {
        ASSERT_NO_FATAL_FAILURE(loadIsland());
        listen("onTextMessage");
        g_game.loginWorld(std::to_string(sample::AccountNumber), sample::Password, "Sample", "127.0.0.1", server->port(),
                          sample::CharacterName, "", "");
        ASSERT_TRUE(pollUntil([&] { return m_game && m_game->isMapKnown(); }));
    }

    // One step by the protocol, and the server's and the client's positions after it.
    void step(void (ProtocolGame::*send)(), const WirePosition& expected)
    {
        const size_t before = walks();
        (m_game.get()->*send)();
        ASSERT_TRUE(pollUntil([&] { return walks() > before; }));
        EXPECT_EQ(server->events().snapshot().back().position, expected);
        EXPECT_TRUE(pollUntil([&] { return g_game.getLocalPlayer()->getPosition() == at(expected); }))
            << g_game.getLocalPlayer()->getPosition().toString();
        EXPECT_TRUE(pollUntil([&] { return g_map.getCentralPosition() == at(expected); })) << g_map.getCentralPosition().toString();
        EXPECT_EQ(g_map.getThing(at(expected), 1), g_game.getLocalPlayer());
    }

    size_t walks() const
    {
        size_t count = 0;
        for (const auto& event : server->events().snapshot())
            count += event.kind == Kind::Walk ? 1 : 0;
        return count;
    }
};

// The sample's own account login, with the generated assets' signatures,
// then the game on the host and port of the character list.
TEST_F(SampleE2e, TheSampleAccountLoginSignsWithTheAssetsAndListsTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(loadIsland());
    ASSERT_TRUE(g_sprites.loadSpr("/things/772/sample.spr"));
    struct Unload
    {
        ~Unload() { g_sprites.unload(); }
    } unload;
    ASSERT_EQ(m_script.run("SampleGame = {}"), "");
    ASSERT_EQ(m_script.run(readDiskFile(QEN_TEST_DATA_DIR "/../../sample/modules/sample_game/accountlogin.lua")), "");
    ASSERT_EQ(m_script.run("ACCOUNT, PASSWORD, PORT = " + std::to_string(sample::AccountNumber) + ", '" + sample::Password + "', " +
                           std::to_string(server->port())),
              "");
    ASSERT_EQ(m_script.run(R"(
        local protocol = Protocol.create()
        protocol.onConnect = function(self) SampleGame.AccountLogin.send(self, ACCOUNT, PASSWORD) end
        protocol.onRecv = function(self, message)
            characters, problem = SampleGame.AccountLogin.read(message)
            self:disconnect()
        end
        protocol:connect('127.0.0.1', PORT)
        accountProtocol = protocol
    )"),
              "");
    ASSERT_TRUE(pollUntil([&] { return m_script.eval("characters ~= nil or problem ~= nil") == "true"; }));
    ASSERT_EQ(m_script.eval("problem"), "nil");
    EXPECT_EQ(m_script.eval("#characters"), "2");
    EXPECT_EQ(m_script.eval("characters[1].name"), sample::CharacterName);
    EXPECT_EQ(m_script.eval("characters[1].host"), "127.0.0.1");
    EXPECT_EQ(m_script.eval("characters[1].port"), std::to_string(server->port()));

    const auto hex = [](uint32_t value) { return stdext::format("{:08X}", value); };
    const uint32_t dat = g_things.getDatSignature();
    const uint32_t spr = g_sprites.getSprSignature();
    ASSERT_NE(dat, 0u);
    ASSERT_NE(spr, 0u);
    EXPECT_TRUE(sawServerEvent(Kind::AccountLogin,
                               std::to_string(sample::AccountNumber) + " signatures " + hex(dat) + " " + hex(spr) + " 00000000"));

    ASSERT_EQ(m_script.run("local c = characters[1] "
                           "g_game.loginWorld(tostring(ACCOUNT), PASSWORD, c.world, c.host, c.port, c.name, '', '')"),
              "");
    ASSERT_TRUE(logged("onGameStart")) << m_all;
}

TEST_F(SampleE2e, TheIslandTheBarsAndTheWelcomeArriveAtLogin)
{
    enterGame();
    EXPECT_EQ(g_map.getCentralPosition(), at(sample::Start));
    const ThingPtr stairs = g_map.getThing(at(sample::StairsUpPosition), 1);
    ASSERT_TRUE(stairs);
    EXPECT_EQ(stairs->getId(), sample::StairsUp);
    const CreaturePtr guide = g_map.getCreatureById(sample::GuideId);
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->getPosition(), at(sample::GuidePosition));
    EXPECT_TRUE(g_map.getCreatureById(sample::RabbitId));
    EXPECT_TRUE(logged(sample::LoginMessage)) << m_all;
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    EXPECT_EQ(player->getHealth(), 150u);
    EXPECT_EQ(player->getMaxMana(), 80u);
    EXPECT_EQ(g_map.getWorldLight().intensity, 250);
}

TEST_F(SampleE2e, ThreeStepsAndTheStairsUpThenDownAgainKeepTheClientWithTheServer)
{
    enterGame();
    step(&ProtocolGame::sendWalkNorth, { 105, 98, 7 });
    step(&ProtocolGame::sendWalkNorth, { 105, 97, 7 });
    step(&ProtocolGame::sendWalkNorth, { 105, 96, 7 });
    step(&ProtocolGame::sendWalkNorth, sample::RoofLanding);
    // The roof's stone under the player, the stairs down beside it.
    const ThingPtr down = g_map.getThing(at(sample::StairsDownPosition), 1);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->getId(), sample::StairsDown);
    step(&ProtocolGame::sendWalkWest, { 104, 94, 6 });
    step(&ProtocolGame::sendWalkSouth, { 104, 95, 6 });
    step(&ProtocolGame::sendWalkSouth, { 104, 96, 6 });
    step(&ProtocolGame::sendWalkSouth, { 104, 97, 6 });
    // Up to the lookout and down again, then down to the house.
    step(&ProtocolGame::sendWalkWest, sample::TowerLanding);
    step(&ProtocolGame::sendWalkNorth, { 103, 95, 5 });
    step(&ProtocolGame::sendWalkEast, sample::TowerReturn);
    step(&ProtocolGame::sendWalkNorth, { 104, 95, 6 });
    step(&ProtocolGame::sendWalkEast, sample::HouseLanding);
    step(&ProtocolGame::sendWalkSouth, { 105, 97, 7 });
    // Every square the client holds of the ground floor is the server's.
    const ::AwareRange& range = g_map.getAwareRangeCounts();
    for (int x = 105 - range.left; x <= 105 + range.right; ++x) {
        const ThingPtr ground = g_map.getThing(Position(x, 97 - range.top, 7), 0);
        ASSERT_TRUE(ground) << x;
    }
}

TEST_F(SampleE2e, TheGuideAnswersASaidLine)
{
    listen("onTalk");
    enterGame();
    g_game.talk("hello");
    EXPECT_TRUE(logged(std::string("onTalk ") + sample::CharacterName)) << m_all;
    EXPECT_TRUE(logged(std::string("onTalk Guide 0 1 ") + sample::GuideReply)) << m_all;
}

// The sample's speech: each spoken line a static text of the map over its
// speaker, read back from the map's list; a channel's line stays off it.
TEST_F(SampleE2e, TheSamplePutsSpokenLinesOnTheMapOverTheSpeaker)
{
    enterGame();
    ASSERT_EQ(m_script.run("SampleGame = {}"), "");
    ASSERT_EQ(m_script.run(readDiskFile(QEN_TEST_DATA_DIR "/../../sample/modules/sample_game/speech.lua")), "");
    ASSERT_EQ(m_script.run("g_game.onTalk = function(name, level, mode, text, channel, position) "
                           "SampleGame.showSpoken(name, mode, text, position) end"),
              "");
    EXPECT_EQ(m_script.eval("SampleGame.showSpoken('Aria', 7, 'on a channel', nil)"), "false");
    g_game.talk("hello");
    const auto textAt = [](const WirePosition& pos) -> StaticTextPtr {
        for (const StaticTextPtr& text : g_map.getStaticTexts()) {
            if (text->getPosition() == at(pos))
                return text;
        }
        return nullptr;
    };
    ASSERT_TRUE(pollUntil([&] {
        g_textDispatcher.poll();
        return textAt(sample::Start) && textAt(sample::GuidePosition);
    })) << g_map.getStaticTexts().size();
    EXPECT_EQ(g_map.getStaticTexts().size(), 2u);
    const StaticTextPtr said = textAt(sample::Start);
    EXPECT_EQ(said->getName(), sample::CharacterName);
    EXPECT_EQ(said->getMode(), Kvc::MessageMode::Say);
    EXPECT_EQ(said->getFirstMessage(), "hello");
    const StaticTextPtr answer = textAt(sample::GuidePosition);
    EXPECT_EQ(answer->getName(), "Guide");
    EXPECT_EQ(answer->getFirstMessage(), sample::GuideReply);
}

struct FaultCase
{
    const char* name;
    loopback::GameWorld::Fault fault;
    // A line the client logs for it.
    const char* logged;
};

class SampleFaultE2e : public SampleE2e, public ::testing::WithParamInterface<FaultCase>
{
protected:
    loopback::GameWorld::Fault fault() const override { return GetParam().fault; }
};

// A hostile server: the client logs what it could not read and plays on.
TEST_P(SampleFaultE2e, TheClientLogsTheFaultAndPlaysOn)
{
    listen("onTalk");
    enterGame();
    EXPECT_TRUE(pollUntil([&] { return loggedLines().find(GetParam().logged) != std::string::npos; })) << m_lines;
    EXPECT_TRUE(g_game.isOnline());
    g_game.talk("still here");
    EXPECT_TRUE(logged("still here")) << m_all;
}

INSTANTIATE_TEST_SUITE_P(Faults, SampleFaultE2e,
                         ::testing::Values(FaultCase{ "CutMap", loopback::GameWorld::Fault::CutMap, "InputMessage eof reached" },
                                           FaultCase{ "UnknownOpcode", loopback::GameWorld::Fault::UnknownOpcode, "Unhandled opcode 0x01" },
                                           FaultCase{ "UnknownCreature", loopback::GameWorld::Fault::UnknownCreature, "creature" },
                                           FaultCase{ "FloorPastTop", loopback::GameWorld::Fault::FloorPastTop, "floor change out of range" }),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

class SampleCrowdE2e : public SampleE2e
{
protected:
    loopback::GameWorld::Fault fault() const override { return loopback::GameWorld::Fault::CrowdedView; }
};

TEST_F(SampleCrowdE2e, TenThousandCreaturesInViewAreTakenAndTheGameGoesOn)
{
    listen("onTalk");
    enterGame();
    const uint32_t last = loopback::GameWorld::CrowdFirstId + loopback::GameWorld::CrowdSize - 1;
    EXPECT_TRUE(pollUntil([&] { return g_map.getCreatureById(last) != nullptr; }));
    g_game.talk("still here");
    EXPECT_TRUE(logged("still here")) << m_all;
}

class SampleDisconnectE2e : public SampleE2e
{
protected:
    loopback::GameWorld::Fault fault() const override { return loopback::GameWorld::Fault::DisconnectMidMessage; }
};

// The stream ends inside a frame: the game ends, without an error to show
// for the end of the stream. A write of the client's that meets the closed
// socket first reports the peer's close instead, as a disconnect.
TEST_F(SampleDisconnectE2e, ADisconnectMidMessageEndsTheGame)
{
    listen("onGameEnd");
    enterGame();
    EXPECT_TRUE(logged("onGameEnd")) << m_all;
    EXPECT_FALSE(g_game.isOnline());
    for (size_t at = m_all.find("onConnectionError"); at != std::string::npos; at = m_all.find("onConnectionError", at + 1)) {
        const std::string_view error = std::string_view(m_all).substr(at + std::string_view("onConnectionError ").size());
        EXPECT_TRUE(error.starts_with("Broken pipe") || error.starts_with("Connection reset by peer")) << m_all;
    }
}

}
}

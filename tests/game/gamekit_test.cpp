#include "kit/capturinggameprotocol.h"
#include "kit/fakemapservices.h"
#include "kit/fakesoundhooks.h"
#include "kit/gameclock.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qentest;

TEST(GameKit, PostedAndScheduledTasksRunOnlyAfterAdvance)
{
    GameClock clock;
    std::vector<std::string> ran;
    g_dispatcher.addEvent([&] { ran.push_back("posted"); });
    g_dispatcher.scheduleEvent([&] { ran.push_back("in 100 ms"); }, 100);
    g_textDispatcher.addEvent([&] { ran.push_back("text"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(g_clock.millis(), GameClock::StartMillis);

    clock.advance(99);
    EXPECT_EQ(ran, (std::vector<std::string>{ "posted", "text" }));
    EXPECT_EQ(g_clock.millis(), GameClock::StartMillis + 99);
    clock.advance(1);
    EXPECT_EQ(ran.back(), "in 100 ms");
    EXPECT_EQ(ran.size(), 3u);
}

TEST(GameKit, TheSeamsAnswerAsNothingUntilAFakeIsInstalled)
{
    const Position here(100, 100, 7);
    EXPECT_EQ(mapServices().getTile(here), nullptr);
    EXPECT_FALSE(mapServices().removeThing(nullptr));
    EXPECT_EQ(createGameProtocol(), nullptr);
    gameSoundHooks().onPositionChange(here, here);
    EXPECT_FALSE(gameSoundHooks().isDebugMode());
    {
        FakeMapServices map;
        FakeSoundHooks sound;
        const TilePtr tile = map.addTile({ .position = here, .elevation = 8, .hookSouth = true, .hookEast = false, .things = {} });
        EXPECT_EQ(mapServices().getTile(here), tile);
        EXPECT_EQ(mapServices().getTile(Position(100, 101, 7)), nullptr);
        EXPECT_EQ(mapServices().getTileElevation(tile), 8);
        EXPECT_TRUE(mapServices().isTileHookSouth(tile));
        EXPECT_FALSE(mapServices().isTileHookEast(tile));
        mapServices().notifyCameraMove(Point(1, -1));
        mapServices().cleanSession();
        EXPECT_EQ(map.takeCalls(), (std::vector<std::string>{ "notifyCameraMove 1,-1", "cleanSession" }));

        gameSoundHooks().onPositionChange(here.translatedToDirection(Kvc::East), here);
        gameSoundHooks().resetAtGameEnd(1);
        EXPECT_EQ(sound.takeCalls(), (std::vector<std::string>{ "onPositionChange 101,100,7 100,100,7", "resetAtGameEnd 1" }));

        std::shared_ptr<CapturingGameProtocol> made;
        CapturingGameProtocol::installFactory(&made);
        const GameProtocolPtr protocol = createGameProtocol();
        ASSERT_EQ(protocol, made);
        protocol->sendChangeFightModes(2, 1, true, 0);
        protocol->disconnect();
        EXPECT_FALSE(protocol->isConnected());
        made->setSilentMillis(5000);
        EXPECT_EQ(protocol->getElapsedTicksSinceLastRead(), 5000);
        EXPECT_EQ(made->calls(), (std::vector<std::string>{ "sendChangeFightModes 2 1 1 0", "disconnect" }));
        CapturingGameProtocol::removeFactory();
    }
    EXPECT_EQ(mapServices().getTile(here), nullptr);
    EXPECT_EQ(createGameProtocol(), nullptr);
}

} // namespace

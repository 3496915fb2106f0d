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
        const TilePtr tile = map.addTile({ .position = here, .elevation = 8, .hookSouth = true, .hookEast = false, .groundSpeed = 0, .things = {}, .walkers = {}, .walkable = true, .creatures = {} });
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

#include "game/kit/gametest.h"
#include "game/things/types/animator.h"

namespace {

using FixtureTypesTest = qentest::GameTest;

TEST_F(FixtureTypesTest, FixtureTypesReachTheRegistryAsWritten)
{
    qentest::FixtureTypes types;
    types.items.push_back(qentest::FixtureType().flag(ThingAttrStackable).light(3, 215));
    types.items.push_back(qentest::FixtureType().size(2, 2, 64).patterns(4, 2, 1).flag(ThingAttrHangable).flag(ThingAttrUsable));
    types.effects.push_back(qentest::FixtureType().phases(3, 100));
    types.missiles.push_back(qentest::FixtureType().patterns(3, 3));
    loadTypes(types);

    const ThingTypePtr& stackable = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(stackable->hasAttribute(ThingAttrStackable));
    EXPECT_EQ(stackable->getLight(), Light(3, 215));

    const ThingTypePtr& big = g_things.getThingType(101, ThingCategoryItem);
    EXPECT_EQ(big->getSize(), Size(2, 2));
    EXPECT_EQ(big->getRealSize(), 64);
    EXPECT_EQ(big->getNumPatternX(), 4);
    EXPECT_EQ(big->getNumPatternY(), 2);
    EXPECT_TRUE(big->hasAttribute(ThingAttrHangable));
    EXPECT_TRUE(big->hasAttribute(ThingAttrUsable));
    EXPECT_FALSE(big->hasAttribute(ThingAttrStackable));

    const ThingTypePtr& effect = g_things.getThingType(1, ThingCategoryEffect);
    EXPECT_EQ(effect->getAnimationPhases(), 3);
    // A type with one frame group keeps its animation as the idle one.
    ASSERT_NE(effect->getIdleAnimator(), nullptr);
    EXPECT_EQ(effect->getIdleAnimator()->getPhaseDurations().size(), 3u);
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getNumPatternY(), 3);
}

} // namespace

#include "app/stdext/exception.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/records/messagemode.h"
#include "net/gamehook.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        g_game = Game();
        g_gameHook = GameHook();
        g_gameConfig = GameConfig();
        buildMessageModesMap(0);
    }
};

TEST_F(GameTest, FeaturesWithoutNamesWorkLikeTheOthersAndReachTheNetworkLayer)
{
    for (uint8_t feature : { 0, 26, 27, 99, 137 }) {
        EXPECT_FALSE(g_game.getFeature(feature));
        g_game.enableFeature(feature);
        EXPECT_TRUE(g_game.getFeature(feature)) << int(feature);
        EXPECT_TRUE(g_gameHook.getFeature(feature)) << int(feature);
    }
    g_game.disableFeature(27);
    EXPECT_FALSE(g_game.getFeature(27));
    EXPECT_FALSE(g_gameHook.getFeature(27));
    EXPECT_TRUE(g_game.getFeature(26));

    EXPECT_THROW(g_game.getFeature(138), std::out_of_range);
    EXPECT_THROW(g_game.setFeature(255, true), std::out_of_range);
    EXPECT_TRUE(g_game.getFeature(137));
}

TEST_F(GameTest, VersionsAreCheckedStoredAndWrittenThrough)
{
    g_gameConfig.setLastSupportedVersion(1100);
    g_game.enableFeature(Kvc::GameNewSpeedLaw);
    g_game.setClientVersion(772);
    EXPECT_EQ(g_game.getClientVersion(), 772);
    EXPECT_EQ(g_gameHook.getClientVersion(), 772);
    EXPECT_FALSE(g_game.getFeature(Kvc::GameNewSpeedLaw));
    EXPECT_FALSE(g_gameHook.getFeature(Kvc::GameNewSpeedLaw));

    g_game.setProtocolVersion(772);
    EXPECT_EQ(g_gameHook.getProtocolVersion(), 772);
    EXPECT_EQ(translateMessageModeFromServer(16), static_cast<int>(Kvc::MessageMode::MonsterSay));

    EXPECT_THROW(g_game.setProtocolVersion(739), stdext::exception);
    EXPECT_THROW(g_game.setClientVersion(1101), stdext::exception);
    EXPECT_EQ(g_game.getProtocolVersion(), 772);
    EXPECT_EQ(g_game.getClientVersion(), 772);
    g_game.setProtocolVersion(0);
    EXPECT_EQ(g_game.getProtocolVersion(), 0);
    EXPECT_EQ(translateMessageModeToServer(1), -1);
}

TEST_F(GameTest, TheSpeedLawNeedsAllThreeCoefficients)
{
    EXPECT_FALSE(g_game.hasSpeedFormula());
    g_game.setSpeedFormula({ 857.36, 261.29, -4795.01 });
    EXPECT_TRUE(g_game.hasSpeedFormula());
    g_game.setSpeedFormula({ 857.36, 0, -4795.01 });
    EXPECT_FALSE(g_game.hasSpeedFormula());
    EXPECT_EQ(g_game.getServerBeat(), 50);
}

} // namespace

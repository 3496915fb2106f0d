#include "samplegametest.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#ifdef QEN_GAME_SERVER

namespace {

using namespace samplegame;

struct FeaturesCase
{
    const char* name;
    // The "game-features" line of the settings; none when empty.
    const char* line;
    // A part of a line the client logs for it.
    const char* logged;
    // Whether the client pings the server itself.
    bool clientPings;
};

class SampleFeaturesTest : public SampleGameTest, public ::testing::WithParamInterface<FeaturesCase>
{
};

// The settings' list replaces the sample's features; without a ping
// feature the client sends no ping of its own, and the game still plays.
TEST_P(SampleFeaturesTest, TheSettingsLineChoosesTheFeatures)
{
    const FeaturesCase& c = GetParam();
    if (*c.line)
        writeSetting("game-features", c.line);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(waitFor(c.logged)) << m_program->output();
    ASSERT_NO_FATAL_FAILURE(enterAsAria());
    ASSERT_NO_FATAL_FAILURE(walk(XK_Up, "105 98 7"));
    // Past the first ping and the next one's delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    clickLogout();
    ASSERT_TRUE(waitFor("sample: login window shows 'Logged out.'")) << m_program->output();
    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();

    m_server->signal(SIGTERM);
    EXPECT_EQ(m_server->wait(), 0);
    EXPECT_EQ(m_server->output().find("event ping ") != std::string::npos, c.clientPings) << m_server->output();
    EXPECT_NE(m_server->output().find("event walk 105 98 7"), std::string::npos) << m_server->output();
    // The line is the player's: kept as it was written.
    if (*c.line) {
        EXPECT_NE(readText(m_userDir / "config.kvml").find(std::string("game-features: ") + c.line), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SampleFeaturesTest,
    ::testing::Values(FeaturesCase{ "Default", "", "sample: loaded the thing types", true },
                      FeaturesCase{ "WithoutThePing", "45 63 78 79", "sample: game features from the settings: 45 63 78 79", false },
                      FeaturesCase{ "Commas", "24, 45, 63, 78, 79", "sample: game features from the settings: 24 45 63 78 79", true },
                      FeaturesCase{ "NotANumber", "45 63 soul", "game-features in config.kvml: 'soul' is no feature number (0 to 137); the default features are on", true },
                      FeaturesCase{ "PastTheLast", "45 63 138", "'138' is no feature number", true }),
    [](const ::testing::TestParamInfo<FeaturesCase>& info) { return std::string(info.param.name); });

}

#endif

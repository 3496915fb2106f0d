#include "samplegametest.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifdef QEN_GAME_SERVER

namespace {

using namespace samplegame;

struct FaultCase
{
    const char* name;
    // The server's --fault.
    const char* fault;
    // A part of the line the client logs for it; empty when nothing is wrong to say.
    const char* logged;
    // Whether the game goes on after it.
    bool playsOn;
    // What the login window shows when the game ends.
    const char* shown{ "The server ended the game." };
};

// The server commits its fault right after the first message of the game.
class SampleFaultTest : public SampleGameTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    std::vector<std::string> serverOptions() const override { return { "--sample", "--fault", GetParam().fault }; }
};

// A hostile server, one fault a run, through the sample's windows: the
// client logs it and plays on, or drops to the login window with what
// happened; it never crashes, and the settings are kept.
TEST_P(SampleFaultTest, TheClientLogsTheFaultAndKeepsTheSettings)
{
    const FaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(enterAsAria(false));
    if (*c.logged) {
        EXPECT_TRUE(waitFor(c.logged)) << m_program->output();
    }

    if (c.playsOn) {
        // The game answers the logout button, so it was still going.
        ASSERT_TRUE(waitFor("sample: player at ")) << m_program->output();
        clickLogout();
        EXPECT_TRUE(waitFor("sample: login window shows 'Logged out.'")) << m_program->output();
    } else {
        EXPECT_TRUE(waitFor("sample: left the game")) << m_program->output();
        // The end of the stream is no connection error: the window says that the game
        // ended, or the refusal the server sent before it closed.
        EXPECT_TRUE(waitFor(std::string("sample: login window shows '") + c.shown + "'")) << m_program->output();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(m_program->count("sample: login window shows '"), m_program->count("sample: login window shows '" + std::string(c.shown) + "'") + 1)
            << "the connecting line and the end's, nothing after: " << m_program->output();
    }
    EXPECT_EQ(m_program->count("sample: left the game"), 1u) << m_program->output();

    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
    // A sanitizer build reports undefined behaviour and goes on.
    EXPECT_EQ(m_program->output().find("runtime error:"), std::string::npos) << m_program->output();
    const std::string settings = readText(m_userDir / "config.kvml");
    EXPECT_NE(settings.find("login-account: 772001"), std::string::npos) << settings;
    EXPECT_NE(settings.find("login-port: " + m_port), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SampleFaultTest,
    ::testing::Values(FaultCase{ "CutMap", "cut-map", "InputMessage eof reached", true },
                      FaultCase{ "UnknownOpcode", "unknown-opcode", "Unhandled opcode 0x01", true },
                      FaultCase{ "UnknownCreature", "unknown-creature", "server said that a creature is known, but it's not", true },
                      FaultCase{ "FloorPastTop", "floor-past-top", "floor change out of range", true },
                      FaultCase{ "CrowdedView", "crowded-view", "", true },
                      FaultCase{ "DisconnectMidMessage", "disconnect-mid-message", "", false },
                      FaultCase{ "RefuseAndClose", "refuse-and-close", "sample: the server refused: Unknown packet sent.", false,
                                 "Unknown packet sent." }),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

struct LoginFaultCase
{
    const char* name;
    const char* fault;
    // The faults of the account server strike before the character list.
    bool beforeTheList;
    const char* shown;
};

class SampleLoginFaultTest : public SampleGameTest, public ::testing::WithParamInterface<LoginFaultCase>
{
protected:
    std::vector<std::string> serverOptions() const override { return { "--sample", "--fault", GetParam().fault }; }

    // The password typed and sent, then the character list taken when it comes.
    void tryOnce()
    {
        type("sample");
        tap(XK_Return);
        if (!GetParam().beforeTheList) {
            ASSERT_TRUE(waitFor("sample: character list shows 2 characters", m_program->count("sample: character list shows") + 1))
                << m_program->output();
            tap(XK_Return);
        }
    }
};

// A server that closes at a login: one clear line in the login window a
// try, the settings kept, and the next try meets the same end, no crash.
TEST_P(SampleLoginFaultTest, EachTryShowsOneLineAndTheWindowTakesTheNext)
{
    const LoginFaultCase& c = GetParam();
    const std::string shown = std::string("sample: login window shows '") + c.shown + "'";
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor("sample: login window shown")) << m_program->output();
    type("772001");
    tap(XK_Return);
    ASSERT_NO_FATAL_FAILURE(tryOnce());
    ASSERT_TRUE(waitFor(shown)) << m_program->output();
    // The account window keeps the password it sent; the game's failure brings the window back without it.
    if (c.beforeTheList) {
        tap(XK_Return);
    } else {
        ASSERT_NO_FATAL_FAILURE(tryOnce());
    }
    ASSERT_TRUE(waitFor(shown, 2)) << m_program->output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_program->count(shown), 2u) << m_program->output();
    EXPECT_EQ(m_program->count("sample: login window shows 'The server"), 2u) << m_program->output();
    EXPECT_EQ(m_program->count("sample: login window shows 'Connection error"), 0u) << m_program->output();
    EXPECT_EQ(m_program->count("sample: game screen shown"), 0u) << m_program->output();

    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
    EXPECT_EQ(m_program->output().find("runtime error:"), std::string::npos) << m_program->output();
    const std::string settings = readText(m_userDir / "config.kvml");
    EXPECT_NE(settings.find("login-account: 772001"), std::string::npos) << settings;
    EXPECT_NE(settings.find("login-port: " + m_port), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SampleLoginFaultTest,
    ::testing::Values(LoginFaultCase{ "CloseAccountLogin", "close-account-login", true, "The server closed the connection without an answer." },
                      LoginFaultCase{ "CutCharacterList", "cut-character-list", true, "The server closed the connection without an answer." },
                      LoginFaultCase{ "CloseGameLogin", "close-game-login", false, "The server closed the connection before the game began." }),
    [](const ::testing::TestParamInfo<LoginFaultCase>& info) { return std::string(info.param.name); });

}

#endif

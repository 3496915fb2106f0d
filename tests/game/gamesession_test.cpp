#include "kit/sessiontest.h"

#include "app/core/application.h"
#include "app/core/graphicalapplication.h"
#include "app/stdext/exception.h"
#include "game/creatures/creaturefactory.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/records/messagemode.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/packetrecordfile.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

class GameSessionTest : public qentest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        for (const char* hook : { "onLogin", "onPendingGame", "onGameStart", "onEnterGame", "onDeath", "onGameEnd",
                                  "onConnectionError", "onConnectionFailing", "onPing", "onPingBack", "onProtocolVersionChange",
                                  "onClientVersionChange" })
            listen(hook);
        ASSERT_EQ(m_script.run("function LocalPlayer:onCreate() record('onCreate') end"), "");
    }

    // Steps the clock so that every due cycle runs at its time.
    void pass(int64_t ms)
    {
        for (; ms > 0; ms -= 100)
            m_clock.advance(std::min<int64_t>(ms, 100));
    }
};

TEST_F(GameSessionTest, TheSessionStatesFollowTheServerWithTheirHooksInOrder)
{
    EXPECT_FALSE(g_game.isLogging());
    g_game.setProtocolVersion(772);
    EXPECT_EQ(hooks(), "onProtocolVersionChange 772");
    g_game.loginWorld("acc", "secret", "Antica", "127.0.0.1", 7172, "Knight", "123456", "key");
    EXPECT_EQ(hooks(), "onCreate");
    EXPECT_TRUE(g_game.isLogging());
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "login acc secret 127.0.0.1 7172 Knight 123456 key" }));
    EXPECT_EQ(m_map.takeCalls(), (std::vector<std::string>{ "restoreDefaultAwareRange" }));
    EXPECT_EQ(g_game.getCharacterName(), "Knight");
    EXPECT_EQ(g_game.getWorldName(), "Antica");
    ASSERT_TRUE(g_game.getLocalPlayer());
    EXPECT_EQ(g_game.getLocalPlayer()->getName(), "Knight");

    g_game.processLogin();
    g_game.processPendingGame();
    EXPECT_EQ(hooks(), "onLogin; onPendingGame");
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendEnterGame" }));
    EXPECT_TRUE(g_game.isLogging());

    g_game.processGameStart();
    EXPECT_EQ(hooks(), "onGameStart");
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendChangeFightModes 2 1 1 0" }));
    EXPECT_TRUE(g_game.isOnline());
    EXPECT_FALSE(g_game.isLogging());
    EXPECT_TRUE(g_game.canAct());
    g_game.processEnterGame();
    EXPECT_EQ(hooks(), "onEnterGame");

    g_game.processDeath(1, 50);
    EXPECT_EQ(hooks(), "onDeath 1 50");
    EXPECT_TRUE(g_game.isDead());
    EXPECT_FALSE(g_game.canAct());

    g_game.forceLogout();
    EXPECT_EQ(hooks(), "onGameEnd");
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendLeaveGame", "disconnect" }));
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_FALSE(g_game.isLogging());
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_FALSE(g_game.getLocalPlayer());
}

TEST_F(GameSessionTest, ConnectionErrorsEndTheSessionAndEachFailureIsReportedOnce)
{
    const auto reported = [](const boost::system::error_code& error) {
        return "onConnectionError " + error.message() + " " + std::to_string(error.value());
    };
    enum class Before { Login, LoginError, LoginWait, Game };
    struct Case
    {
        const char* name;
        Before before;
        boost::system::error_code error;
        std::string hooks;
    };
    const Case cases[] = {
        // The server ends a game by closing: no error of its own.
        { "end of the game's stream", Before::Game, boost::asio::error::eof, "onGameEnd" },
        { "reset in the game", Before::Game, boost::asio::error::connection_reset,
          reported(boost::asio::error::connection_reset) + "; onGameEnd" },
        // A server that refuses a game login by closing says nothing else.
        { "silent close of a login", Before::Login, boost::asio::error::eof, reported(boost::asio::error::eof) },
        { "refused connection", Before::Login, boost::asio::error::connection_refused, reported(boost::asio::error::connection_refused) },
        // The close that follows a refusal the scripts were told of.
        { "close after a login error", Before::LoginError, boost::asio::error::eof, "onLoginError bad" },
        { "close after the wait queue", Before::LoginWait, boost::asio::error::eof, "onLoginWait full 5" },
        { "reset after a login error", Before::LoginError, boost::asio::error::connection_reset,
          "onLoginError bad; " + reported(boost::asio::error::connection_reset) },
    };
    listen("onLoginError");
    listen("onLoginWait");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before == Before::Game ? start() : login();
        if (c.before == Before::LoginError)
            g_game.processLoginError("bad");
        if (c.before == Before::LoginWait)
            g_game.processLoginWait("full", 5);
        g_game.processConnectionError(c.error);
        EXPECT_EQ(hooks(), c.hooks);
        EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "disconnect" }));
        EXPECT_FALSE(g_game.getProtocolGame());
        EXPECT_FALSE(g_game.isLogging());
    }
    // A new login forgets the last one's refusal.
    login();
    g_game.processLoginError("bad");
    g_game.processConnectionError(boost::asio::error::eof);
    EXPECT_EQ(hooks(), "onLoginError bad");
    login();
    g_game.processConnectionError(boost::asio::error::eof);
    EXPECT_EQ(hooks(), reported(boost::asio::error::eof));
    m_protocol->takeCalls();
    // Without a protocol there is nothing to end.
    g_game.processConnectionError(boost::asio::error::connection_reset);
    EXPECT_EQ(hooks(), "");
}

TEST_F(GameSessionTest, LoginHandsTheRecorderOverBeforeConnecting)
{
    login("session.record");
    ASSERT_TRUE(m_protocol->recorder());
    g_game.cancelLogin();
    g_game.setProtocolVersion(772);
    g_game.loginWorld("acc", "secret", "Antica", "127.0.0.1", 7172, "Knight", "123456", "key", "session.record");
    const auto calls = m_protocol->takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "attachRecorder");
    EXPECT_EQ(calls[1].rfind("login ", 0), 0u);
    g_game.cancelLogin();
    m_protocol.reset();
    std::filesystem::remove(packetrecordfile::path("session.record"));
}

TEST_F(GameSessionTest, EndingASessionDependsOnItsState)
{
    // Logging in: the leave is sent, no game ends.
    login();
    g_game.safeLogout();
    g_game.forceLogout();
    EXPECT_EQ(m_protocol->takeCalls(), std::vector<std::string>{});
    g_game.cancelLogin();
    EXPECT_EQ(hooks(), "");
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendLeaveGame", "disconnect" }));
    EXPECT_FALSE(g_game.isLogging());

    // Online: the safe logout only asks.
    start();
    g_game.safeLogout();
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendLeaveGame" }));
    EXPECT_TRUE(g_game.isOnline());
    g_game.cancelLogin();
    EXPECT_EQ(hooks(), "onGameEnd");
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendLeaveGame", "disconnect" }));

    // Idle: nothing.
    g_game.cancelLogin();
    g_game.safeLogout();
    EXPECT_EQ(hooks(), "");
}

TEST_F(GameSessionTest, RefusedLoginsChangeNothing)
{
    const std::string loginCall = "g_game.loginWorld('a', 'p', 'W', 'h', 7172, 'C', '', '')";
    EXPECT_NE(m_script.run(loginCall).find("Must set a valid game protocol version before logging."), std::string::npos);
    EXPECT_NE(m_script.run("g_game.playRecord('x.record')").find("Must set a valid game protocol version"), std::string::npos);
    EXPECT_FALSE(g_game.getLocalPlayer());
    EXPECT_FALSE(m_protocol);

    login();
    const auto player = g_game.getLocalPlayer();
    for (const std::string& call : { loginCall, std::string("g_game.playRecord('x.record')") })
        EXPECT_NE(m_script.run(call).find("Unable to login into a world while already online or logging."), std::string::npos);
    EXPECT_EQ(g_game.getLocalPlayer(), player);
    EXPECT_EQ(g_game.getCharacterName(), "Knight");
    EXPECT_EQ(m_protocol->takeCalls(), std::vector<std::string>{});
}

TEST_F(GameSessionTest, APlayedRecordIsASessionOfItsOwn)
{
    g_game.setProtocolVersion(772);
    hooks();
    g_game.playRecord("missing.record");
    EXPECT_EQ(hooks(), "");
    EXPECT_TRUE(g_game.isLogging());
    EXPECT_TRUE(g_game.getLocalPlayer());
    EXPECT_TRUE(m_protocol->player());
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "playRecord" }));
    EXPECT_EQ(m_script.eval("g_game.getCharacterName() .. '/' .. g_game.getWorldName()"), "Player/Record");
    EXPECT_EQ(g_game.getLocalPlayer()->getName(), "Player");
}

TEST_F(GameSessionTest, TargetsCountOnlyWhileTheyAreOnTheMap)
{
    const CreaturePtr target = createCreatureOfType(1);
    g_game.setAttackingCreature(target);
    g_game.setFollowingCreature(target);
    EXPECT_EQ(m_script.eval("tostring(g_game.isAttacking()) .. '/' .. tostring(g_game.isFollowing())"), "false/false");
    target->onAppear();
    EXPECT_TRUE(g_game.isAttacking());
    EXPECT_TRUE(g_game.isFollowing());
    g_game.setAttackingCreature(nullptr);
    g_game.setFollowingCreature(nullptr);
    EXPECT_FALSE(g_game.isAttacking());
    EXPECT_FALSE(g_game.isFollowing());
}

TEST_F(GameSessionTest, GameEndResetsTheSessionAndKeepsItsSettings)
{
    g_game.setClientVersion(772);
    g_game.enableFeature(Kvc::GameClientPing);
    g_game.setCustomOs(2);
    g_game.setPingDelay(700);
    g_game.setWalkMaxSteps(3);
    g_game.setTileThingLuaCallback(true);
    start();
    g_game.processGMActions({ 1, 2 });
    g_game.processVipAdd(7, "Eve", 1, "", 0, false, {});
    g_game.processPlayerModes(Kvc::FightOffensive, Kvc::DontChase, false, Kvc::PVPWhiteHand);
    g_game.setServerBeat(75);
    g_app.setTargetFps(30);
    m_sound.takeCalls();

    g_game.processGameEnd();
    EXPECT_EQ(g_app.getTargetFps(), 60);
    EXPECT_EQ(m_sound.takeCalls(), (std::vector<std::string>{ "resetAtGameEnd 1" }));
    EXPECT_EQ(m_map.takeCalls(), (std::vector<std::string>{ "restoreDefaultAwareRange", "cleanSession" }));
    EXPECT_EQ(g_game.getCharacterName(), "");
    EXPECT_EQ(g_game.getWorldName(), "");
    EXPECT_FALSE(g_game.isGM());
    EXPECT_TRUE(g_game.getVips().empty());
    EXPECT_EQ(g_game.getFightMode(), Kvc::FightBalanced);
    EXPECT_EQ(g_game.getChaseMode(), Kvc::ChaseOpponent);
    EXPECT_EQ(g_game.getPVPMode(), Kvc::PVPWhiteDove);
    EXPECT_TRUE(g_game.isSafeFight());
    EXPECT_EQ(g_game.getServerBeat(), 50);
    EXPECT_FALSE(g_game.getLocalPlayer());
    // What the reset keeps.
    EXPECT_TRUE(g_game.getProtocolGame());
    EXPECT_EQ(g_game.getProtocolVersion(), 772);
    EXPECT_EQ(g_game.getClientVersion(), 772);
    EXPECT_TRUE(g_game.getFeature(Kvc::GameClientPing));
    EXPECT_EQ(g_game.getOs(), 2);
    EXPECT_EQ(g_game.getWalkMaxSteps(), 3);
    EXPECT_TRUE(g_game.isTileThingLuaCallback());
    g_app.resetTargetFps();
}

TEST_F(GameSessionTest, VersionsAreCheckedStoredAndWrittenThrough)
{
    struct Case
    {
        std::string call;
        std::string error;
    };
    const Case cases[] = {
        { "g_game.setProtocolVersion(739)", "Protocol version 739 not supported" },
        { "g_game.setProtocolVersion(1101)", "Protocol version 1101 not supported" },
        { "g_game.setClientVersion(739)", "Client version 739 not supported" },
        { "g_game.setClientVersion(1101)", "Client version 1101 not supported" },
    };
    for (const Case& c : cases)
        EXPECT_NE(m_script.run(c.call).find(c.error), std::string::npos) << c.call;
    EXPECT_EQ(g_game.getProtocolVersion(), 0);
    EXPECT_EQ(g_game.getClientVersion(), 0);
    EXPECT_EQ(hooks(), "");

    g_game.enableFeature(Kvc::GameNewSpeedLaw);
    g_game.setClientVersion(772);
    EXPECT_EQ(hooks(), "onClientVersionChange 772");
    EXPECT_EQ(g_gameHook.getClientVersion(), 772);
    EXPECT_FALSE(g_game.getFeature(Kvc::GameNewSpeedLaw));
    EXPECT_FALSE(g_gameHook.getFeature(Kvc::GameNewSpeedLaw));
    EXPECT_EQ(m_script.run("g_game.setClientVersion(0) g_game.setClientVersion(1100)"), "");
    EXPECT_EQ(hooks(), "onClientVersionChange 0; onClientVersionChange 1100");

    // Online, only the current versions are accepted.
    start();
    EXPECT_EQ(m_script.run("g_game.setProtocolVersion(772) g_game.setClientVersion(1100)"), "");
    EXPECT_NE(m_script.run("g_game.setProtocolVersion(800)").find("Unable to change protocol version while online"),
              std::string::npos);
    EXPECT_NE(m_script.run("g_game.setClientVersion(800)").find("Unable to change client version while online"),
              std::string::npos);
    EXPECT_EQ(g_game.getProtocolVersion(), 772);
    EXPECT_EQ(g_game.getClientVersion(), 1100);
    EXPECT_EQ(hooks(), "");
}

TEST_F(GameSessionTest, FeatureNumbersAboveTheSetAreScriptErrors)
{
    EXPECT_EQ(m_script.run("g_game.enableFeature(137)"), "");
    EXPECT_EQ(m_script.eval("g_game.getFeature(137)"), "true");
    for (const char* call : { "g_game.getFeature(138)", "g_game.setFeature(138, true)", "g_game.enableFeature(255)",
                              "g_game.disableFeature(138)" })
        EXPECT_NE(m_script.run(call).find("invalid game feature"), std::string::npos) << call;
    EXPECT_TRUE(g_game.getFeature(137));
}

TEST_F(GameSessionTest, TheLoginSendsTheWindowsIdUnlessAScriptForcesOne)
{
    EXPECT_EQ(Game::osIdOf("windows"), Kvc::KVEngineWindows);
    EXPECT_EQ(Game::osIdOf("mac"), Kvc::KVEngineMac);
    EXPECT_EQ(Game::osIdOf("linux"), Kvc::KVEngineLinux);
    EXPECT_EQ(Game::osIdOf("Windows"), Kvc::KVEngineLinux);
    EXPECT_EQ(m_script.eval("g_game.getOs()"), "11");
    EXPECT_EQ(Application::getOs(), "linux");
    EXPECT_EQ(m_script.eval("(function() g_game.setCustomOs(2) return g_game.getOs() end)()"), "2");
    g_game.setCustomOs(0);
    EXPECT_EQ(g_game.getOs(), 11);
}

TEST_F(GameSessionTest, OnePingIsOutstandingAtATimeAndIsGivenUpAfterFiveSeconds)
{
    g_game.enableFeature(Kvc::GameClientPing);
    start();
    m_clock.poll();
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendPing" }));
    g_game.ping();
    pass(4999);
    EXPECT_EQ(m_protocol->takeCalls(), std::vector<std::string>{});

    pass(1);
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendPing" }));
    EXPECT_EQ(hooks(), "");
    pass(120);
    g_game.processPingBack();
    EXPECT_EQ(hooks(), "onPingBack 120");
    EXPECT_EQ(g_game.getPing(), 120);
    // An answer without a ping changes nothing.
    pass(10);
    g_game.processPingBack();
    EXPECT_EQ(hooks(), "");
    EXPECT_EQ(g_game.getPing(), 120);

    // The next one goes unanswered: given up, reported once as -1.
    pass(1000 - 130);
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendPing" }));
    pass(5000);
    EXPECT_EQ(hooks(), "onPingBack -1");
    EXPECT_EQ(g_game.getPing(), -1);
    m_protocol->takeCalls();

    // The server's own ping is answered.
    g_game.processPing();
    EXPECT_EQ(hooks(), "onPing");
    EXPECT_EQ(m_protocol->takeCalls(), (std::vector<std::string>{ "sendPingBack" }));

    // The reset cancels the cycles.
    g_game.forceLogout();
    m_protocol->takeCalls();
    pass(10000);
    EXPECT_EQ(m_protocol->takeCalls(), std::vector<std::string>{});
}

TEST_F(GameSessionTest, WithoutAPingFeatureNoPingCycles)
{
    start();
    pass(3000);
    EXPECT_EQ(m_protocol->takeCalls(), std::vector<std::string>{});
}

TEST_F(GameSessionTest, ASilentConnectionIsReportedOnceAndAgainWhenDataFlows)
{
    start();
    m_protocol->setSilentMillis(4999);
    pass(1000);
    EXPECT_EQ(hooks(), "");
    EXPECT_TRUE(g_game.isConnectionOk());
    m_protocol->setSilentMillis(5000);
    EXPECT_FALSE(g_game.isConnectionOk());
    pass(2000);
    EXPECT_EQ(hooks(), "onConnectionFailing true");
    m_protocol->setSilentMillis(10);
    pass(1000);
    EXPECT_EQ(hooks(), "onConnectionFailing false");

    // Still failing at game end: cleared after onGameEnd.
    m_protocol->setSilentMillis(6000);
    pass(1000);
    hooks();
    g_game.processGameEnd();
    EXPECT_EQ(hooks(), "onGameEnd; onConnectionFailing false");
    pass(5000);
    EXPECT_EQ(hooks(), "");
}

} // namespace

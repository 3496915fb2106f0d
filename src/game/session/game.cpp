#include "game/session/game.h"

#include "app/core/graphicalapplication.h"
#include "app/stdext/exception.h"
#include "game/objects/container.h"
#include "game/luavalues/gameluavalues.h"
#include "game/session/gameprotocol.h"
#include "game/session/gamesoundhooks.h"
#include "game/creatures/localplayer.h"
#include "game/session/mapservices.h"
#include "net/gamehook.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"

#include <boost/asio/error.hpp>

Game g_game;

namespace {

// The channel the game-end sound reset keeps.
constexpr int KeptSoundChannel = 1;
constexpr uint16_t GameEndTargetFps = 60;

bool isEndOfStream(const boost::system::error_code& error)
{
    return error == boost::asio::error::eof;
}

} // namespace

void Game::terminate()
{
    // The connection's pending read holds the protocol, which holds the
    // connection: ending it breaks the pair.
    if (const auto protocol = std::move(m_protocolGame))
        protocol->disconnect();
    resetSessionState();
}

void Game::checkLoginAllowed() const
{
    if (m_protocolGame || m_online)
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (m_protocolVersion == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");
}

void Game::createSessionProtocol()
{
    m_protocolGame = createGameProtocol();
    if (!m_protocolGame) {
        m_localPlayer = nullptr;
        throw stdext::exception("No game protocol is available.");
    }
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                      const std::string& worldHost, int worldPort, const std::string& characterName,
                      const std::string& authenticatorToken, const std::string& sessionKey, const std::string& recordFile)
{
    checkLoginAllowed();
    resetSessionState();

    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->callLuaField<void>("onCreate");
    m_localPlayer->setName(characterName);

    createSessionProtocol();
    if (!recordFile.empty())
        m_protocolGame->attachRecorder(std::make_shared<PacketRecorder>(recordFile));
    // The connection sends it first from client version 1200.
    g_gameHook.setWorldName(worldName);
    m_protocolGame->login(account, password, worldHost, static_cast<uint16_t>(worldPort), characterName, authenticatorToken,
                          sessionKey);
    m_characterName = characterName;
    m_worldName = worldName;
}

void Game::playRecord(const std::string& file)
{
    checkLoginAllowed();
    const auto player = std::make_shared<PacketPlayer>(file);
    resetSessionState();
    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->setName("Player");
    createSessionProtocol();
    m_protocolGame->playRecord(player);
    m_characterName = "Player";
    m_worldName = "Record";
}

bool Game::isAttacking() const
{
    return m_attackingCreature && !m_attackingCreature->isRemoved();
}

bool Game::isFollowing() const
{
    return m_followingCreature && !m_followingCreature->isRemoved();
}

void Game::dropProtocol()
{
    // Released first, so that nothing the disconnect sets off finds it.
    if (const GameProtocolPtr protocol = std::exchange(m_protocolGame, nullptr))
        protocol->disconnect();
}

void Game::cancelLogin()
{
    if (m_protocolGame)
        m_protocolGame->sendLeaveGame();
    if (m_online)
        processGameEnd();
    dropProtocol();
}

void Game::forceLogout()
{
    if (!isOnline())
        return;
    m_protocolGame->sendLeaveGame();
    processGameEnd();
    dropProtocol();
}

void Game::safeLogout()
{
    if (!isOnline())
        return;
    m_protocolGame->sendLeaveGame();
}

void Game::resetSessionState()
{
    m_online = false;
    m_dead = false;
    m_serverBeat = 50;
    m_actionSequence = 0;
    m_ping = -1;
    m_canExivaOptions = false;
    m_fightMode = Kvc::FightBalanced;
    m_chaseMode = Kvc::ChaseOpponent;
    m_pvpMode = Kvc::PVPWhiteDove;
    m_safeFight = true;
    m_canReportBugs = false;
    m_loginEndReported = false;

    m_followingCreature = nullptr;
    m_attackingCreature = nullptr;
    if (m_localPlayer)
        m_localPlayer->cancelScheduledWalks();
    m_localPlayer = nullptr;

    m_unjustifiedPoints = {};
    m_pingsSent = 0;
    m_pingsAnswered = 0;

    // A close handler may open or close others; the list is a copy.
    for (const auto& [id, container] : boost::unordered_flat_map<int, ContainerPtr>(m_containers)) {
        if (container)
            container->onClose();
    }

    for (ScheduledEventPtr* event : { &m_pingCycleEvent, &m_connectionCheckEvent }) {
        if (*event)
            (*event)->cancel();
        *event = nullptr;
    }

    m_containers.clear();
    m_vips.clear();
    m_gmActions.clear();

    mapServices().restoreDefaultAwareRange();
}

bool Game::isConnectionOk() const
{
    return m_protocolGame && m_protocolGame->getElapsedTicksSinceLastRead() <= ConnectionSilenceMillis;
}

bool Game::canAct() const
{
    return m_online && m_localPlayer && !m_dead && m_protocolGame && m_protocolGame->isConnected();
}

uint32_t Game::getRecivedPacketsCount() const
{
    return m_protocolGame ? m_protocolGame->getReceivedPacketsCount() : 0;
}

uint32_t Game::getRecivedPacketsSize() const
{
    return m_protocolGame ? m_protocolGame->getReceivedPacketsSize() : 0;
}

void Game::processLogin()
{
    g_lua.callGlobalField("g_game", "onLogin");
}

void Game::processPendingGame()
{
    g_lua.callGlobalField("g_game", "onPendingGame");
    // The hook may have ended the session.
    if (m_protocolGame)
        m_protocolGame->sendEnterGame();
}

void Game::processGameStart()
{
    if (!m_protocolGame)
        return;
    m_online = true;
    g_app.resetTargetFps();
    m_protocolGame->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    startSessionEvents();
    g_lua.callGlobalField("g_game", "onGameStart");
}

void Game::processEnterGame()
{
    g_lua.callGlobalField("g_game", "onEnterGame");
}

void Game::processDeath(uint8_t deathType, uint8_t penalty)
{
    m_dead = true;
    if (m_localPlayer)
        m_localPlayer->stopWalk();
    g_lua.callGlobalField("g_game", "onDeath", deathType, penalty);
}

void Game::processGameEnd()
{
    g_app.setTargetFps(GameEndTargetFps);
    gameSoundHooks().resetAtGameEnd(KeptSoundChannel);
    m_online = false;
    g_lua.callGlobalField("g_game", "onGameEnd");
    if (m_connectionFailureReported) {
        m_connectionFailureReported = false;
        g_lua.callGlobalField("g_game", "onConnectionFailing", false);
    }
    resetSessionState();
    m_worldName.clear();
    m_characterName.clear();
    mapServices().cleanSession();
}

void Game::processConnectionError(const boost::system::error_code& error)
{
    if (!m_protocolGame)
        return;
    // A close during play ends the session as the server meant; one before
    // the game started is the only word of a server that refuses silently.
    if (!isEndOfStream(error) || (!m_online && !m_loginEndReported))
        g_lua.callGlobalField("g_game", "onConnectionError", error.message(), error.value());
    if (m_online)
        processGameEnd();
    dropProtocol();
}

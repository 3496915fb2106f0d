#include "game/session/game.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "game/session/gameprotocol.h"
#include "net/gamefeature.h"
#include "script/luaglobalfield.h"

void Game::startSessionEvents()
{
    if (getFeature(Kvc::GameClientPing) || getFeature(Kvc::GameExtendedClientPing)) {
        g_dispatcher.addEvent([this] { ping(); });
        m_pingCycleEvent = g_dispatcher.cycleEvent([this] { ping(); }, m_pingDelay);
    }
    m_connectionCheckEvent = g_dispatcher.cycleEvent([this] { checkConnection(); }, 1000);
}

void Game::ping()
{
    if (!m_protocolGame || !m_protocolGame->isConnected())
        return;
    if (m_pingsSent != m_pingsAnswered) {
        if (g_clock.micros() - m_pingStartMicros < PingTimeoutMicros)
            return;
        m_pingsAnswered = m_pingsSent;
        if (m_ping != -1) {
            m_ping = -1;
            g_lua.callGlobalField("g_game", "onPingBack", m_ping);
        }
        // The hook may have ended the session.
        if (!m_protocolGame)
            return;
    }
    m_protocolGame->sendPing();
    ++m_pingsSent;
    m_pingStartMicros = g_clock.micros();
}

void Game::processPingBack()
{
    if (m_pingsAnswered >= m_pingsSent)
        return;
    ++m_pingsAnswered;
    const int64_t ping = (g_clock.micros() - m_pingStartMicros) / 1000;
    if (ping == m_ping)
        return;
    m_ping = ping;
    g_lua.callGlobalField("g_game", "onPingBack", m_ping);
}

void Game::processPing()
{
    g_lua.callGlobalField("g_game", "onPing");
    if (m_protocolGame)
        m_protocolGame->sendPingBack();
}

void Game::checkConnection()
{
    const bool failing = !m_protocolGame || m_protocolGame->getElapsedTicksSinceLastRead() > ConnectionSilenceMillis;
    if (failing == m_connectionFailureReported)
        return;
    m_connectionFailureReported = failing;
    g_lua.callGlobalField("g_game", "onConnectionFailing", failing);
}

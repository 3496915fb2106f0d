#pragma once

#include "game/kit/protocolgametest.h"
#include "game/kit/worldtypes.h"
#include "game/server/peer/loopbackserver.h"
#include "waitlimit.h"

#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "game/session/game.h"
#include "game/map/core/map.h"
#include "game/things/types/thingtypemanager.h"
#include "net/connection.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qentest {

namespace world = loopback::defaultworld;

inline const std::shared_ptr<const loopback::RsaKeyPair>& serverKey()
{
    static const std::shared_ptr<const loopback::RsaKeyPair> key = loopback::RsaKeyPair::generate();
    return key;
}

// The client's own protocols against the loopback server: an account login
// by a script Protocol, then the game through g_game and ProtocolGame.
class LoopbackGameTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        server = std::make_unique<loopback::LoopbackServer>(makeWorld(), serverKey());
        // The client's key is a setting: here, the server's public half.
        g_crypt.rsaClear();
        g_crypt.rsaSetPublicKey(serverKey()->modulusDecimal(), serverKey()->exponentDecimal());
        CapturingProtocolGame::installFactory(&m_game, true);
        useShape(ProtocolShape::client772());
        listenAll({ "onLogin", "onGameStart", "onLoginError", "onConnectionError", "onPingBack", "onPing" });
    }
    virtual loopback::GameWorld makeWorld() { return loopback::GameWorld::makeDefault(); }

    void TearDown() override
    {
        g_game.cancelLogin();
        server.reset();
        Connection::poll();
        if (m_worldLoaded)
            g_map.shutdown();
        ProtocolGameTest::TearDown();
        if (m_worldLoaded)
            g_things.clear();
    }

    // The thing types of the server's world and the real map, for tests that read the map.
    void loadWorld()
    {
        g_things.init();
        ASSERT_TRUE(g_resources.addSearchPath(m_types.str(), true));
        ASSERT_TRUE(loadWorldTypes(m_types.path()));
        useShape(ProtocolShape::client772());
        g_map.init();
        m_worldLoaded = true;
    }

    // Polls the network and the dispatcher until the condition holds.
    static bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = testwait::scaled(std::chrono::milliseconds(5000)))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Connection::poll();
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    bool logged(const std::string& wanted)
    {
        return pollUntil([&] {
            const std::string lines = m_script.eval("table.concat(log, '; ')");
            m_seen += lines;
            m_all += lines + ";";
            EXPECT_EQ(m_script.run("log = {}"), "");
            return m_seen.find(wanted) != std::string::npos;
        });
    }
    std::string takeSeen() { return std::exchange(m_seen, {}); }

    bool sawServerEvent(loopback::ServerEvent::Kind kind, const std::string& detail)
    {
        return server->events().waitFor(
            [&](const std::vector<loopback::ServerEvent>& events) {
                return std::any_of(events.begin(), events.end(),
                                   [&](const loopback::ServerEvent& e) { return e.kind == kind && e.detail == detail; });
            },
            testwait::scaled(std::chrono::milliseconds(3000)));
    }

    std::unique_ptr<loopback::LoopbackServer> server;
    std::string m_seen;
    std::string m_all;
    TempDir m_types;
    bool m_worldLoaded{ false };
};

}

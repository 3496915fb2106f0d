#pragma once

#include "game/kit/capturinggameprotocol.h"
#include "game/kit/fakemapservices.h"
#include "game/kit/fakesoundhooks.h"
#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"

#include "app/core/eventdispatcher.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/records/messagemode.h"
#include "net/gamehook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qentest {

// A fresh g_game that makes capturing protocols, with the map and sound
// fakes, a settable clock and a script state in which listen(hook) makes
// a g_game hook log "hook arg arg" (tables shown as {k=v,...}, keys sorted).
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        g_gameConfig.setLastSupportedVersion(1100);
        CapturingGameProtocol::installFactory(&m_protocol);
        ASSERT_EQ(m_script.run(R"(
            log = {}
            -- Numbers in order, then the other keys by their text.
            function sortedKeys(value)
                local keys = {}
                for k in pairs(value) do keys[#keys + 1] = k end
                table.sort(keys, function(a, b)
                    if type(a) == 'number' and type(b) == 'number' then return a < b end
                    return tostring(a) < tostring(b)
                end)
                return keys
            end
            function show(value)
                if type(value) ~= 'table' then return tostring(value) end
                local parts = {}
                for _, k in ipairs(sortedKeys(value)) do
                    parts[#parts + 1] = (type(k) == 'number' and '' or k .. '=') .. show(value[k])
                end
                return '{' .. table.concat(parts, ',') .. '}'
            end
            function record(name, ...)
                local parts = { name }
                for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
                log[#log + 1] = table.concat(parts, ' ')
            end
            function listen(hook) g_game[hook] = function(...) record(hook, ...) end end
        )"),
                  "");
    }
    void TearDown() override
    {
        g_game.terminate();
        // Work a session posted (its first ping) runs now, on the ended game, not in the next test.
        g_dispatcher.poll();
        CapturingGameProtocol::removeFactory();
        resetGlobals();
    }
    static void resetGlobals()
    {
        g_game = Game();
        g_gameHook = GameHook();
        g_gameConfig = GameConfig();
        buildMessageModesMap(0);
    }

    // The hooks logged since the last call, joined by "; ".
    std::string hooks()
    {
        const std::string joined = m_script.eval("table.concat(log, '; ')");
        EXPECT_EQ(m_script.run("log = {}"), "");
        return joined;
    }
    void listen(const std::string& hook) { ASSERT_EQ(m_script.run("listen('" + hook + "')"), ""); }

    // Logging in to a world on version 772; what it logged and sent is dropped.
    void login(const std::string& recordFile = {})
    {
        g_game.setProtocolVersion(772);
        g_game.loginWorld("acc", "secret", "Antica", "127.0.0.1", 7172, "Knight", "123456", "key", recordFile);
        hooks();
        m_protocol->takeCalls();
        m_map.takeCalls();
    }
    void start()
    {
        login();
        g_game.processGameStart();
        hooks();
        m_protocol->takeCalls();
    }

    GameScript m_script;
    GameClock m_clock;
    FakeMapServices m_map;
    FakeSoundHooks m_sound;
    std::shared_ptr<CapturingGameProtocol> m_protocol;
};

} // namespace qentest

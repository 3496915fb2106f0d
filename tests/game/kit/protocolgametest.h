#pragma once

#include "game/kit/capturingprotocolgame.h"
#include "game/kit/protocolshape.h"
#include "game/kit/sessiontest.h"
#include "game/kit/testrsakey.h"

#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/map/core/map.h"
#include "net/inputmessage.h"
#include "resources/resources_support.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

namespace qentest {

// A session of g_game over a capturing ProtocolGame, with SessionTest's
// hook log (listen, hooks), the kit's version presets, a temporary write
// directory, the kit's RSA key in g_crypt and the warning and error lines
// logged.
class ProtocolGameTest : public SessionTest
{
protected:
    // Where each handler of a message left the read position, and where the
    // message's reading ended.
    struct Run
    {
        std::vector<int> handlerEnds;
        int consumed{ 0 };
    };

    void SetUp() override
    {
        SessionTest::SetUp();
        g_gameConfig.setLastSupportedVersion(1600);
        CapturingProtocolGame::installFactory(&m_game);
        CapturingProtocolGame::registerScriptClass();
        TestRsaKey::install();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.setWriteDir(m_dir.str()));
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view message, long long) {
            if (level >= Fw::LogWarning)
                m_log.emplace_back(message);
        });
        // Lines of earlier tests may still be on their way.
        takeLog();
    }
    void TearDown() override
    {
        takeLog();
        g_logger.setOnLog(nullptr);
        m_game.reset();
        // Every test pins the clock at the same start: a text left on the
        // map would expire, or still show, in the next one.
        g_map.cleanTexts();
        SessionTest::TearDown();
        g_resources.terminate();
    }

    // The lines logged so far; the logger hands them over through g_dispatcher.
    std::vector<std::string> takeLog()
    {
        g_dispatcher.poll();
        return std::exchange(m_log, {});
    }

    void listenAll(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            listen(name);
    }

    // The client version, the same protocol version and exactly the shape's features.
    static void useShape(const ProtocolShape& shape)
    {
        g_game.setClientVersion(shape.clientVersion);
        g_game.setProtocolVersion(shape.clientVersion);
        for (int feature = 0; feature < Game::FeatureCount; ++feature)
            g_game.setFeature(static_cast<uint8_t>(feature), shape.has(feature));
    }

    // Logs in with the shape and opens the connection; what that sent and
    // raised is dropped.
    void openSession(const ProtocolShape& shape = ProtocolShape::client772(), const std::string& account = "123")
    {
        useShape(shape);
        g_game.loginWorld(account, "secret", "Antica", "127.0.0.1", 7172, "Knight", "", "");
        m_game->open();
        hooks();
        m_game->takeSent();
    }

    // Makes the protocol the script global "protocol".
    void exposeProtocol()
    {
        g_lua.pushObject(m_game);
        g_lua.setGlobal("protocol");
    }

    // Hands the message to the protocol, noting with an "onOpcode" hook that
    // leaves every opcode to the client where each handler stopped.
    Run run(const std::string& body)
    {
        exposeProtocol();
        EXPECT_EQ(m_script.run(R"(
            starts = {}
            protocol.onOpcode = function(self, opcode, message)
                starts[#starts + 1] = message:getReadSize() - 1
                return false
            end
        )"),
                  "");
        const InputMessagePtr message = serverMessage(body);
        m_game->receive(message);
        Run result;
        const int count = std::stoi(m_script.eval("#starts"));
        for (int i = 2; i <= count; ++i)
            result.handlerEnds.push_back(std::stoi(m_script.eval("starts[" + std::to_string(i) + "]")));
        result.consumed = message->getReadSize();
        result.handlerEnds.push_back(result.consumed);
        EXPECT_EQ(m_script.run("protocol.onOpcode = nil"), "");
        return result;
    }

    TempDir m_dir;
    std::vector<std::string> m_log;
    std::shared_ptr<CapturingProtocolGame> m_game;
};

}

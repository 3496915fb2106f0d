#include "game/protocol/e2e/loopbackgametest.h"

#include <gtest/gtest.h>

#include <string>

namespace qentest {
namespace {

using Kind = loopback::ServerEvent::Kind;

class TalkE2e : public LoopbackGameTest
{
};

TEST_F(TalkE2e, ASaidLineComesBackToTheScripts)
{
    listen("onTalk");
    g_game.loginWorld(std::to_string(world::AccountNumber), world::Password, "Loopback", "127.0.0.1", server->port(),
                      world::CharacterName, "", "");
    ASSERT_TRUE(logged("onGameStart"));
    loopback::ServerEvent login;
    ASSERT_TRUE(pollUntil([&] {
        for (const auto& event : server->events().snapshot()) {
            if (event.kind == Kind::GameLogin) {
                login = event;
                return true;
            }
        }
        return false;
    }));

    g_game.talk("hello there");
    const std::string where = "{x=" + std::to_string(login.position.x) + ",y=" + std::to_string(login.position.y) +
                              ",z=" + std::to_string(login.position.z) + "}";
    const std::string expected = std::string("onTalk ") + world::CharacterName + " 0 1 hello there 0 " + where;
    EXPECT_TRUE(logged(expected)) << m_all;
}

} // namespace
} // namespace qentest

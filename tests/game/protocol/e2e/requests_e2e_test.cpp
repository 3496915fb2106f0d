#include "game/protocol/e2e/loopbackgametest.h"

#include "game/base/direction.h"
#include "game/creatures/localplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Kind = loopback::ServerEvent::Kind;

class RequestsE2e : public LoopbackGameTest
{
protected:
    void enterGame()
    {
        loadWorld();
        g_game.loginWorld(std::to_string(world::AccountNumber), world::Password, "Loopback", "127.0.0.1", server->port(),
                          world::CharacterName, "", "");
        ASSERT_TRUE(logged("onGameStart"));
        ASSERT_TRUE(g_game.isOnline());
        m_game->takeSent();
    }

    // The last event of the kind, once the server has seen it; the client's
    // writes leave at its network polls.
    loopback::ServerEvent awaitEvent(Kind kind)
    {
        loopback::ServerEvent seen;
        EXPECT_TRUE(pollUntil([&] {
            const auto events = server->events().snapshot();
            const auto found =
                std::find_if(events.rbegin(), events.rend(), [kind](const loopback::ServerEvent& e) { return e.kind == kind; });
            if (found == events.rend())
                return false;
            seen = *found;
            return true;
        })) << "no event of kind " << static_cast<int>(kind);
        return seen;
    }

    // Polls until the client has read a further message.
    bool answered(uint32_t before)
    {
        return pollUntil([&] { return m_game->getReceivedPacketsCount() > before; });
    }
};

TEST_F(RequestsE2e, WalkTurnAndTalkReachTheServerAndAreAnswered)
{
    enterGame();
    const auto start = awaitEvent(Kind::GameLogin).position;

    uint32_t before = m_game->getReceivedPacketsCount();
    g_game.walk(Kvc::North);
    EXPECT_EQ(m_game->takeSent(), std::vector<std::string>{ "\x65" });
    const auto walked = awaitEvent(Kind::Walk);
    EXPECT_EQ(walked.position, (WirePosition{ start.x, static_cast<uint16_t>(start.y - 1), start.z }));
    EXPECT_TRUE(answered(before)) << "the move and the new top row";
    const Position north(start.x, start.y - 1, start.z);
    EXPECT_TRUE(pollUntil([&] { return g_map.getCentralPosition() == north; })) << g_map.getCentralPosition().toString();
    EXPECT_EQ(g_game.getLocalPlayer()->getPosition(), north);
    EXPECT_EQ(g_map.getThing(north, 1), g_game.getLocalPlayer());
    // The row that came into view: the world's grass at y 93.
    const ::AwareRange& range = g_map.getAwareRangeCounts();
    for (int x = north.x - range.left; x <= north.x + range.right; ++x) {
        const ThingPtr ground = g_map.getThing(Position(x, north.y - range.top, 7), 0);
        EXPECT_TRUE(ground && ground->getId() == world::Grass) << x;
    }

    before = m_game->getReceivedPacketsCount();
    g_game.turn(Kvc::East);
    EXPECT_EQ(m_game->takeSent(), std::vector<std::string>{ "\x70" });
    EXPECT_EQ(awaitEvent(Kind::Turn).direction, 1);
    EXPECT_TRUE(answered(before));

    before = m_game->getReceivedPacketsCount();
    g_game.talk("hello there");
    EXPECT_EQ(m_game->takeSent(), std::vector<std::string>{ std::string("\x96\x01\x0b\x00", 4) + "hello there" });
    const auto said = awaitEvent(Kind::Talk);
    EXPECT_EQ(said.detail, "hello there");
    EXPECT_EQ(said.mode, 1);
    EXPECT_TRUE(answered(before)) << "the spoken line comes back";
    EXPECT_TRUE(g_game.isOnline());
}

}
}

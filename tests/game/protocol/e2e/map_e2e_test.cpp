#include "game/protocol/e2e/loopbackgametest.h"

#include "game/creatures/creature.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/tile.h"

#include <gtest/gtest.h>

#include <string>

namespace qentest {
namespace {

using MapE2e = LoopbackGameTest;

TEST_F(MapE2e, AfterLoginTheWorldsMapIsInTheMapAndThePlayerPlaced)
{
    loadWorld();
    g_game.loginWorld(std::to_string(world::AccountNumber), world::Password, "Loopback", "127.0.0.1", server->port(),
                      world::CharacterName, "", "");
    ASSERT_TRUE(pollUntil([&] { return m_game && m_game->isMapKnown(); }));

    const Position start(world::Start.x, world::Start.y, world::Start.z);
    EXPECT_EQ(g_map.getCentralPosition(), start);
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    EXPECT_EQ(player->getPosition(), start);
    EXPECT_TRUE(player->isKnown());
    EXPECT_EQ(g_map.getThing(start, 1), player);

    // Grass under the whole aware rectangle of floor 7, and the three stones of floor 6.
    EXPECT_EQ(g_map.getTiles(7).size(), 18u * 14u);
    EXPECT_EQ(g_map.getTiles(6).size(), 3u);
    EXPECT_EQ(g_map.getTiles(5).size(), 0u);
    const ThingPtr coins = g_map.getThing(Position(99, 101, 7), 1);
    ASSERT_TRUE(coins && coins->getId() == world::Coins);
    EXPECT_EQ(std::static_pointer_cast<Item>(coins)->getCountOrSubType(), 37);
    const CreaturePtr guide = g_map.getCreatureById(world::GuideId);
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->getPosition(), Position(102, 100, 7));
    EXPECT_EQ(guide->getName(), "Guide");
}

// What the client does when the window closes in the game: the protocol, its
// connection and the local player go, and under the leak checker nothing stays.
TEST_F(MapE2e, QuittingInTheGameLetsTheProtocolAndItsConnectionGo)
{
    loadWorld();
    g_game.loginWorld(std::to_string(world::AccountNumber), world::Password, "Loopback", "127.0.0.1", server->port(),
                      world::CharacterName, "", "");
    ASSERT_TRUE(pollUntil([&] { return m_game && m_game->isMapKnown(); }));
    const std::weak_ptr<CapturingProtocolGame> protocol = m_game;
    const std::weak_ptr<LocalPlayer> player = g_game.getLocalPlayer();
    m_game.reset();

    g_game.terminate();
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_TRUE(pollUntil([&] { return protocol.expired(); }));
    g_map.shutdown();
    EXPECT_TRUE(player.expired());
    g_map.init();
}

}
}

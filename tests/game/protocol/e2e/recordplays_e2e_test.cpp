#include "game/protocol/e2e/loopbackgametest.h"

#include "game/base/direction.h"
#include "game/creatures/localplayer.h"
#include "net/packetrecordfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qentest {
namespace {

// Records plays of the client at 772 against the loopback server into the
// folder QEN_RECORD_PLAYS_DIR names (scripts/record-protocol-plays.sh); the
// recorded plays replay in the protocol's robustness tests.
class RecordPlays : public LoopbackGameTest
{
protected:
    void SetUp() override
    {
        m_folder = std::getenv("QEN_RECORD_PLAYS_DIR") ? std::getenv("QEN_RECORD_PLAYS_DIR") : "";
        if (m_folder.empty())
            GTEST_SKIP() << "QEN_RECORD_PLAYS_DIR names no folder";
        LoopbackGameTest::SetUp();
        loadWorld();
    }

    void play(const std::string& name, const std::function<void()>& actions)
    {
        g_game.loginWorld(std::to_string(world::AccountNumber), world::Password, "Loopback", "127.0.0.1", server->port(),
                          world::CharacterName, "", "", name);
        ASSERT_TRUE(pollUntil([&] { return m_game && m_game->isMapKnown(); }));
        actions();
        g_game.safeLogout();
        ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
        m_game.reset();
        std::filesystem::copy_file(packetrecordfile::path(name), std::filesystem::path(m_folder) / (name + ".record"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(packetrecordfile::path(name));
    }

    // Lets the client finish a step and read what the server answered.
    void settle()
    {
        const uint32_t before = m_game->getReceivedPacketsCount();
        pollUntil([&] { return m_game->getReceivedPacketsCount() > before; });
        for (int i = 0; i < 10; ++i) {
            m_clock.advance(100);
            Connection::poll();
        }
    }

    std::string m_folder;
};

TEST_F(RecordPlays, WalksInEightDirectionsAndTurns)
{
    play("walk772", [&] {
        for (const Kvc::Direction direction : { Kvc::North, Kvc::East, Kvc::South, Kvc::West, Kvc::NorthEast, Kvc::SouthEast,
                                                Kvc::SouthWest, Kvc::NorthWest }) {
            g_game.walk(direction);
            settle();
        }
        for (const Kvc::Direction direction : { Kvc::North, Kvc::East, Kvc::South, Kvc::West }) {
            g_game.turn(direction);
            settle();
        }
    });
}

TEST_F(RecordPlays, TalksAndPings)
{
    play("talk772", [&] {
        g_game.talk("hello there");
        settle();
        g_game.ping();
        settle();
        g_game.talk("bye");
        settle();
        g_game.ping();
        settle();
    });
}

}
}

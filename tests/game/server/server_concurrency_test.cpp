#include "server_support.h"

#include <atomic>
#include <thread>
#include <vector>

namespace servertest {
namespace {

using Kind = ServerEvent::Kind;

// Players on threads of their own, all at once: each plays alone and gets
// every answer it asked for.
TEST(LoopbackServerConcurrency, PlayersOnSeveralThreadsEachGetTheirAnswers)
{
    LoopbackServer server(GameWorld::makeDefault(), sharedKey());
    constexpr int Players = 4;
    constexpr int Rounds = 5;
    std::atomic<int> answered{ 0 };
    std::vector<std::thread> threads;
    for (int player = 0; player < Players; ++player) {
        threads.emplace_back([&server, &answered] {
            PlainClient client(server.port());
            client.sendFrame(gameLoginPacket(server.key(), goodLogin()));
            client.codec().setKey(TestKey);
            if (!client.receive())
                return;
            for (int round = 0; round < Rounds; ++round) {
                // North and back, then a ping.
                client.sendFrame("\x65");
                client.sendFrame("\x67");
                client.sendFrame("\x1D");
                const auto north = client.receive();
                const auto south = client.receive();
                const auto pong = client.receive();
                if (north && south && pong && (*north)[0] == '\x6D' && (*south)[0] == '\x6D' && *pong == "\x1E")
                    ++answered;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), Players * Rounds);
    const std::vector<ServerEvent> events = server.events().snapshot();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const ServerEvent& e) { return e.kind == Kind::Walk; }), Players * Rounds * 2);
    server.stop();
}

}
}

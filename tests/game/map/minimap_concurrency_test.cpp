#include "game/map/minimaptest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class MinimapConcurrencyTest : public qentest::MinimapTest
{
};

// Workers copy tiles, as path searches do, while the processing thread
// updates, loads and cleans; a copy is always a whole tile that was stored.
TEST_F(MinimapConcurrencyTest, TileCopiesDuringUpdatesAndLoads)
{
    qentest::ByteWriter w = kvmmHeader();
    for (int i = 0; i < 4; ++i)
        record(w, static_cast<uint16_t>(i * 64), 0, 7, deflated(tilesOf({ MinimapSeen, 50, 20 })));
    endRecord(w);
    writeFile("player.kvmm", w.bytes());

    std::atomic<bool> done{ false };
    std::atomic<int> torn{ 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            while (!done.load()) {
                for (int x = t; x < 256; x += 7) {
                    const auto [block, tile] = g_minimap.getTileCopy(Position(x, x % 64, 7));
                    const bool whole = tile == MinimapTile{} || tile == (MinimapTile{ MinimapSeen, 50, 20 }) ||
                                       tile == (MinimapTile{ MinimapSeen | MinimapNotWalkable, 60, 30 });
                    if (!whole)
                        torn.fetch_add(1);
                }
            }
        });
    }
    const MinimapTileSource wall{ 60, false, true, 300 };
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(g_minimap.loadKvmm("/player.kvmm"));
        for (int x = 0; x < 256; ++x)
            g_minimap.updateTile(Position(x, x % 64, 7), &wall);
        if (round % 10 == 9)
            g_minimap.clean();
    }
    done = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace

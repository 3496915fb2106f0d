#include "game/map/maptest.h"

#include "app/core/threadpool.h"

#include <gtest/gtest.h>

#include <vector>

using namespace maptest;

namespace {

using MapPathConcurrency = MapTest;

// Searches run on the workers while the processing thread keeps changing
// the map and the minimap they started from; each answers once, after a poll.
TEST_F(MapPathConcurrency, AsyncSearchesDuringMapAndMinimapUpdates)
{
    m_map->setCentralPosition(Position(100, 100, 7));
    for (int y = 94; y <= 107; ++y)
        for (int x = 92; x <= 109; ++x)
            place(Marble, Position(x, y, 7));
    const MinimapTileSource seen{ 24, true, true, 100 };
    const MinimapTileSource wall{ 60, false, true, 100 };

    std::vector<PathFindResultPtr> results;
    constexpr int Searches = 24;
    for (int i = 0; i < Searches; ++i) {
        m_map->findPathAsync(Position(100, 100, 7), Position(110 + i, 100, 7),
                             [&results](const PathFindResultPtr& result) { results.push_back(result); });
        for (int x = 110; x < 160; ++x)
            g_minimap.updateTile(Position(x, 100 + i % 3, 7), i % 2 ? &wall : &seen);
        m_map->cleanTile(Position(92 + i % 18, 94, 7));
        place(Marble, Position(92 + i % 18, 94, 7));
    }
    g_threadPool->wait();
    EXPECT_TRUE(results.empty());
    m_clock.poll();
    ASSERT_EQ(results.size(), static_cast<size_t>(Searches));
    for (const PathFindResultPtr& result : results)
        EXPECT_EQ(result->start, Position(100, 100, 7));
}

} // namespace

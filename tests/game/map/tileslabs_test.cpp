#include "game/map/core/tileslabs.h"

#include "game/map/maptest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace {

uintptr_t lineOffset(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % TileSlabs::Line;
}

// Blocks, more than a slab holds, each sit at the same place in their
// line and apart; a block given back, from any thread, is the next taken.
TEST(TileSlabs, BlocksKeepTheirPlaceInTheLineAndTheLastGivenComesFirst)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 8000; ++i)
        blocks.push_back(TileSlabs::take());
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(lineOffset(blocks[i]), TileSlabs::BlockOffset) << i;
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());

    TileSlabs::give(blocks[5]);
    std::thread([&blocks] { TileSlabs::give(blocks[9]); }).join();
    EXPECT_EQ(TileSlabs::take(), blocks[9]);
    EXPECT_EQ(TileSlabs::take(), blocks[5]);
    for (void* block : blocks)
        TileSlabs::give(block);
}

class TileSlabsMapTest : public maptest::MapTest
{};

// A map's tiles start their drawn bytes on a line.
TEST_F(TileSlabsMapTest, MapTilesLayTheirDrawnBytesOnThreeLines)
{
    static_assert(Tile::DrawnEnd - Tile::DrawnBegin <= 3 * TileSlabs::Line);
    for (int x = 0; x < 8; ++x) {
        const TilePtr& tile = m_map->createTile(Position(100 + x, 100, 7));
        ASSERT_TRUE(tile);
        EXPECT_EQ(lineOffset(reinterpret_cast<const std::byte*>(tile.get()) + Tile::DrawnBegin), 0u) << x;
    }
}

}

#include "game/map/minimaptest.h"

#include "graphics/textures/image.h"

#include <gtest/gtest.h>

namespace {

using qentest::MinimapTest;

TEST_F(MinimapTest, UpdatedTilesKeepFlagsColourAndSpeed)
{
    struct Case
    {
        const char* name;
        bool tile;
        MinimapTileSource source;
        MinimapTile stored;
    };
    const Case cases[] = {
        { "no ground", true, { 120, true, true, 100 }, { MinimapSeen, 120, 10 } },
        { "speed 150", true, { 120, true, true, 150 }, { MinimapSeen, 120, 15 } },
        { "rounded up", true, { 120, true, true, 151 }, { MinimapSeen, 120, 16 } },
        { "capped at 255", true, { 120, true, true, 3000 }, { MinimapSeen, 120, 255 } },
        { "not walkable", true, { 7, false, true, 100 }, { MinimapSeen | MinimapNotWalkable, 7, 10 } },
        { "not pathable", true, { 255, true, false, 100 }, { MinimapSeen | MinimapNotPathable, 255, 10 } },
        { "gone", false, {}, { MinimapNotPathable | MinimapNotWalkable, 255, 10 } },
    };
    for (const Case& c : cases) {
        const Position at(100, 200, 7);
        g_minimap.updateTile(at, c.tile ? &c.source : nullptr);
        EXPECT_EQ(g_minimap.getTile(at), c.stored) << c.name;
        auto [block, copy] = g_minimap.getTileCopy(at);
        EXPECT_EQ(copy, c.stored) << c.name;
        ASSERT_TRUE(block) << c.name;
        EXPECT_TRUE(block->wasChanged()) << c.name;
    }
}

TEST_F(MinimapTest, OnlyAColourChangeAsksForARebuild)
{
    const Position at(10, 10, 7);
    const MinimapTileSource grass{ 24, true, true, 150 };
    g_minimap.updateTile(at, &grass);
    MinimapBlockPtr block = g_minimap.findBlock(at);
    ASSERT_TRUE(block);
    block->rebuild();

    const MinimapTileSource slower{ 24, false, true, 300 };
    g_minimap.updateTile(at, &slower);
    EXPECT_FALSE(block->needsRebuild());
    const MinimapTileSource water{ 40, true, true, 150 };
    g_minimap.updateTile(at, &water);
    EXPECT_TRUE(block->needsRebuild());
}

TEST_F(MinimapTest, LookupsOutsideTheFloorsAnswerTheDefaultTile)
{
    const MinimapTile fallback{};
    const MinimapTileSource seen{ 24, true, true, 100 };
    for (const Position& at : { Position(100, 100, 16), Position(100, 100, 255), Position(-1, 5, 7), Position(70000, 5, 7) }) {
        g_minimap.updateTile(at, &seen);
        EXPECT_EQ(g_minimap.getTile(at), fallback) << at.toString();
        EXPECT_EQ(std::get<1>(g_minimap.getTileCopy(at)), fallback) << at.toString();
        EXPECT_EQ(std::get<0>(g_minimap.getTileCopy(at)), nullptr) << at.toString();
    }
    EXPECT_EQ(g_minimap.getTile(Position(100, 100, 7)), fallback);
    for (uint8_t z = 0; z <= 15; ++z)
        EXPECT_EQ(g_minimap.getBlockCount(z), 0u);
}

TEST_F(MinimapTest, ARebuiltBlockColoursItsPixels)
{
    MinimapBlock block;
    block.rebuild();
    EXPECT_FALSE(block.getTexture()) << "only colourless tiles";
    ASSERT_TRUE(block.getImage());

    block.setTile(MinimapBlock::indexOf(0, 0), { MinimapSeen, 215, 10 });
    block.setTile(MinimapBlock::indexOf(1, 0), { MinimapSeen, 40, 10 });
    block.setTile(MinimapBlock::indexOf(2, 0), { MinimapSeen, 0, 10 });
    block.setTile(MinimapBlock::indexOf(3, 0), { MinimapSeen, 230, 10 });
    block.setTile(MinimapBlock::indexOf(63, 63), { MinimapSeen, 1, 10 });
    block.setNeedsRebuild();
    block.rebuild();
    EXPECT_FALSE(block.needsRebuild());
    ASSERT_TRUE(block.getTexture());
    const auto rgba = [&](int x, int y) {
        const uint8_t* p = &block.getImage()->getPixels()[(y * 64 + x) * 4];
        return std::vector<int>{ p[0], p[1], p[2], p[3] };
    };
    EXPECT_EQ(rgba(0, 0), (std::vector<int>{ 255, 255, 255, 255 }));
    EXPECT_EQ(rgba(1, 0), (std::vector<int>{ 51, 0, 204, 255 }));
    EXPECT_EQ(rgba(2, 0), (std::vector<int>{ 0, 0, 0, 0 }));
    EXPECT_EQ(rgba(3, 0), (std::vector<int>{ 0, 0, 0, 0 }));
    EXPECT_EQ(rgba(4, 0), (std::vector<int>{ 0, 0, 0, 0 }));
    EXPECT_EQ(rgba(63, 63), (std::vector<int>{ 0, 0, 51, 255 }));
}

TEST_F(MinimapTest, ImagesPaintUnseenTiles)
{
    // Row 0: red, "#3300cc" (water), transparent, a half-dark grey; row 1: a tile already seen.
    auto image = std::make_shared<Image>(Size(4, 2));
    const uint8_t pixels[] = { 255, 0, 0, 255, 0x33, 0x00, 0xcc, 255, 255, 255, 255, 0, 102, 102, 102, 255,
                               0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255 };
    std::copy(std::begin(pixels), std::end(pixels), image->getPixelData());
    image->savePNG("/paint.png");
    const MinimapTileSource seen{ 5, true, true, 100 };
    g_minimap.updateTile(Position(1001, 501, 7), &seen);

    ASSERT_TRUE(g_minimap.loadImage("/paint.png", Position(1000, 500, 7), 0.0f));
    EXPECT_EQ(g_minimap.getTile(Position(1000, 500, 7)), (MinimapTile{ 0, 180, 10 }));
    EXPECT_EQ(g_minimap.getTile(Position(1001, 500, 7)), MinimapTile{}) << "water";
    EXPECT_EQ(g_minimap.getTile(Position(1002, 500, 7)), MinimapTile{}) << "transparent";
    EXPECT_EQ(g_minimap.getTile(Position(1003, 500, 7)), (MinimapTile{ 0, 86, 10 }));
    EXPECT_EQ(g_minimap.getTile(Position(1000, 501, 7)), (MinimapTile{ 0, 30, 10 }));
    EXPECT_EQ(g_minimap.getTile(Position(1001, 501, 7)), (MinimapTile{ MinimapSeen, 5, 10 })) << "seen tiles stay";
    EXPECT_TRUE(g_minimap.findBlock(Position(1000, 500, 7))->needsRebuild());

    // A factor darkens: red × 0.5 is 127, index 2 × 36.
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", Position(0, 0, 6), 0.5f));
    EXPECT_EQ(g_minimap.getTile(Position(0, 0, 6)).color, 72);

    EXPECT_FALSE(g_minimap.loadImage("/paint.png", Position(0, 0, 16), 1.0f));
    EXPECT_FALSE(g_minimap.loadImage("/missing.png", Position(0, 0, 7), 1.0f));
    EXPECT_EQ(g_minimap.getBlockCount(7), 1u);
}

TEST_F(MinimapTest, ScreenPointsAndPositionsRoundTrip)
{
    const Rect rects[] = { Rect(0, 0, 200, 150), Rect(13, 7, 97, 61), Rect(-40, 20, 256, 256) };
    const Position camera(1000, 1000, 7);
    for (const Rect& rect : rects) {
        for (float scale : { 1.0f, 2.0f, 3.0f, 4.0f, 8.0f }) {
            for (const Position& p : { camera, Position(990, 1003, 7), Position(1011, 995, 7) }) {
                const Point point = Minimap::getTilePoint(p, rect, camera, scale);
                EXPECT_EQ(Minimap::getTilePosition(point, rect, camera, scale), p) << scale << " " << p.toString();
            }
        }
    }

    // The camera's tile at the centre: 200 / 2 tiles wide, 150 / 2 high.
    EXPECT_EQ(Minimap::getTileTopLeft(1000, 1000, Rect(0, 0, 200, 150), camera, 2.0f), Point(98, 74));
    EXPECT_EQ(Minimap::getTilePoint(camera, Rect(0, 0, 200, 150), camera, 2.0f), Point(99, 75));
    const Rect tile = Minimap::getTileRect(camera, Rect(0, 0, 200, 150), camera, 2.0f);
    EXPECT_EQ(tile, Rect::fromCorners(68, 44, 131, 107));
    // Another floor or an invalid rect.
    EXPECT_EQ(Minimap::getTilePoint(Position(1000, 1000, 6), Rect(0, 0, 200, 150), camera, 2.0f), Point(-1, -1));
    EXPECT_FALSE(Minimap::getTileRect(Position(1000, 1000, 6), Rect(0, 0, 200, 150), camera, 2.0f).isValid());
    EXPECT_EQ(Minimap::getTilePosition(Point(5, 5), Rect::fromCorners(5, 5, 4, 4), camera, 2.0f), Position());
}

} // namespace

#include "game/kit/poolrects.h"
#include "game/map/minimaptest.h"

#include "graphics/drawpool/drawpoolmanager.h"

#include <gtest/gtest.h>

namespace {

using qentest::PoolRect;

class MinimapDrawTest : public qentest::MinimapTest
{
protected:
    void SetUp() override
    {
        MinimapTest::SetUp();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        pool().resetState();
        pool().setClipRect(PreviousClip);
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        MinimapTest::TearDown();
    }

    static DrawPool& pool() { return *g_drawPool.get(DrawPoolForeground); }

    std::vector<PoolRect> draw(const Rect& rect, const Position& camera, float scale)
    {
        // Publishing hands the last frame's objects on, so only this draw's are read.
        pool().publishFrame();
        pool().resetState();
        pool().setClipRect(PreviousClip);
        g_minimap.draw(rect, camera, scale, Background);
        EXPECT_EQ(pool().currentState().clipRect, PreviousClip) << "clip restored";
        return qentest::poolRects(pool());
    }

    static void paint(int x, int y, uint8_t color)
    {
        const MinimapTileSource seen{ color, true, true, 100 };
        g_minimap.updateTile(Position(x, y, 7), &seen);
    }

    static size_t texturedCount(const std::vector<PoolRect>& rects)
    {
        return std::count_if(rects.begin(), rects.end(), [](const PoolRect& r) { return static_cast<bool>(r.texture); });
    }

    static constexpr Rect PreviousClip{ 1, 2, 30, 40 };
    static inline const Color Background{ 10, 20, 30, 255 };
};

TEST_F(MinimapDrawTest, BlocksAreDrawnAtTheirPlaceInsideTheClip)
{
    paint(5, 5, 180);
    paint(70, 70, 30);
    paint(200, 5, 5); // right of the view
    g_minimap.updateTile(Position(130, 130, 7), nullptr); // colourless: nothing to draw

    const Rect view(0, 0, 128, 128);
    const std::vector<PoolRect> rects = draw(view, Position(100, 100, 7), 1.0f);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].dest, view);
    EXPECT_FALSE(rects[0].texture);
    EXPECT_EQ(rects[0].color, Background);
    EXPECT_EQ(rects[1].dest, Rect(-37, -37, 64, 64));
    EXPECT_EQ(rects[1].texture, g_minimap.findBlock(Position(5, 5, 7))->getTexture());
    EXPECT_EQ(rects[2].dest, Rect(27, 27, 64, 64));
    EXPECT_EQ(rects[2].texture, g_minimap.findBlock(Position(70, 70, 7))->getTexture());
    for (const PoolRect& r : rects)
        EXPECT_EQ(r.clip, view);
    EXPECT_TRUE(g_minimap.findBlock(Position(200, 5, 7))->needsRebuild()) << "blocks out of view wait";
    EXPECT_FALSE(g_minimap.isRedrawRequested());

    // Twice the scale: blocks of 128 pixels around the same centre; the
    // left column and top row (69) start in the second block.
    const std::vector<PoolRect> zoomed = draw(view, Position(100, 100, 7), 2.0f);
    ASSERT_EQ(zoomed.size(), 2u);
    EXPECT_EQ(zoomed[1].dest, Rect(-10, -10, 128, 128));
}

TEST_F(MinimapDrawTest, RebuildsStopAtSixteenBlocksAndAskForAnotherDraw)
{
    // 5 × 4 blocks fill a 320 × 256 view whose left column and top row are 0.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 5; ++bx)
            paint(bx * 64, by * 64, 24);
    const Rect view(0, 0, 320, 256);
    const Position camera(159, 127, 7);

    EXPECT_EQ(texturedCount(draw(view, camera, 1.0f)), 16u);
    EXPECT_TRUE(g_minimap.isRedrawRequested());
    EXPECT_EQ(texturedCount(draw(view, camera, 1.0f)), 20u);
    EXPECT_FALSE(g_minimap.isRedrawRequested());

    // Every block stale again: those over the budget draw their old texture.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 5; ++bx)
            paint(bx * 64, by * 64, 25);
    const MinimapBlockPtr last = g_minimap.findBlock(Position(4 * 64, 3 * 64, 7));
    const TexturePtr old = last->getTexture();
    const std::vector<PoolRect> rects = draw(view, camera, 1.0f);
    EXPECT_EQ(texturedCount(rects), 20u);
    EXPECT_EQ(rects.back().texture, old);
    EXPECT_TRUE(last->needsRebuild());
    EXPECT_TRUE(g_minimap.isRedrawRequested());
}

TEST_F(MinimapDrawTest, RebuildsStopAfterAQuarterSecond)
{
    for (int bx = 0; bx < 5; ++bx)
        paint(bx * 64, 0, 24);
    int64_t now = 0;
    g_minimap.setTimeSource([&now] { return now += 100; });
    // Start 100; the first block is free, then 200 and 300 pass, 400 does not.
    EXPECT_EQ(texturedCount(draw(Rect(0, 0, 320, 64), Position(159, 31, 7), 1.0f)), 3u);
    EXPECT_TRUE(g_minimap.isRedrawRequested());
}

TEST_F(MinimapDrawTest, WhatCannotBeDrawnLeavesOnlyTheBackground)
{
    paint(5, 5, 180);
    struct Case
    {
        const char* name;
        Position camera;
        float scale;
    };
    const Case cases[] = {
        { "floor 16", Position(5, 5, 16), 1.0f },
        { "x 65535", Position(65535, 5, 7), 1.0f },
        { "negative y", Position(5, -1, 7), 1.0f },
        { "blocks of one pixel", Position(5, 5, 7), 1.0f / 64 },
        { "a scale of 0", Position(5, 5, 7), 0.0f },
    };
    for (const Case& c : cases) {
        const std::vector<PoolRect> rects = draw(Rect(0, 0, 64, 64), c.camera, c.scale);
        ASSERT_EQ(rects.size(), 1u) << c.name;
        EXPECT_FALSE(rects[0].texture) << c.name;
    }
    EXPECT_TRUE(draw(Rect::fromCorners(10, 10, 9, 20), Position(5, 5, 7), 1.0f).empty()) << "an invalid rect";
}

} // namespace

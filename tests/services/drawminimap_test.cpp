#include "mapimagerytest.h"

#include "game/kit/blockedpool.h"
#include "game/kit/poolrects.h"
#include "game/map/minimap/minimap.h"
#include "graphics/drawpool/drawpoolmanager.h"

using namespace qentest;
using qen::mapimg::pictureKey;

namespace {

// Floors 6 to 8 over blocks (0, 0) to (31, 31): tiles 0 to 2,047.
class DrawMinimapTest : public MapImageryTest
{
protected:
    void SetUp() override
    {
        MapImageryTest::SetUp();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        pool().resetState();
        pool().setClipRect(PreviousClip);
        loadAssets();
        for (const uint8_t z : { 6, 7, 8 }) {
            PackHeader header;
            header.floor = z;
            const std::string bytes = packFile({ packBlock(0, 0, blockRecord({})), packBlock(31, 31, blockRecord({})) }, header);
            std::string error;
            ASSERT_TRUE(m_imagery.loadFloor(z, bytes, error)) << error;
        }
        buildSources();
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        MapImageryTest::TearDown();
    }

    static DrawPool& pool() { return *g_drawPool.get(DrawPoolForeground); }

    // The textured rectangles of one draw, after the classic background.
    std::vector<PoolRect> draw(const Rect& rect, const Position& camera, float scale, float target = 0)
    {
        pool().publishFrame();
        pool().resetState();
        pool().setClipRect(PreviousClip);
        m_imagery.drawMinimap(rect, camera, scale, Tint, target);
        EXPECT_EQ(pool().currentState().clipRect, PreviousClip) << "clip restored";
        std::vector<PoolRect> rects = poolRects(pool());
        std::erase_if(rects, [](const PoolRect& r) { return !r.texture; });
        return rects;
    }

    static Rect screenOf(int px, int py, int side, const Rect& rect, const Position& camera, float scale)
    {
        const Point from = Minimap::getTileTopLeft(px * side, py * side, rect, camera, scale);
        const Point to = Minimap::getTileTopLeft((px + 1) * side, (py + 1) * side, rect, camera, scale);
        return Rect(from, Point(to.x - 1, to.y - 1));
    }

    static constexpr Rect PreviousClip{ 1, 2, 30, 40 };
    static constexpr Rect View{ 0, 0, 300, 300 };
    static inline const Position Camera{ 1000, 1000, 7 };
    static inline const Color Tint{ 250, 240, 230, 255 };
};

TEST_F(DrawMinimapTest, MissingPicturesAreQueuedNearestFirst)
{
    BlockedPool blocked;
    // Level 3 at scale 4: 64 tiles a picture, 75 x 75 tiles in view (963 to 1,037), camera picture (15, 15).
    EXPECT_TRUE(draw(View, Camera, 4.0f).empty());
    std::vector<uint64_t> all = MapImageryTestAccess::inFlightKeys(m_imagery);
    const std::vector<uint64_t> queued = MapImageryTestAccess::queue(m_imagery);
    all.insert(all.end(), queued.begin(), queued.end());
    std::vector<std::pair<int, uint64_t>> expected;
    for (int py = 15; py <= 16; ++py)
        for (int px = 15; px <= 16; ++px)
            expected.emplace_back((px - 15) * (px - 15) + (py - 15) * (py - 15), pictureKey(7, 3, px, py));
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(all.size(), expected.size());
    // The three nearest run; the last waits.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::find(all.begin(), all.begin() + 3, expected[i].second) != all.begin() + 3) << i;
    for (size_t i = 3; i < expected.size(); ++i)
        EXPECT_EQ(all[i], expected[i].second) << i;
    EXPECT_EQ(m_imagery.stats().at("drawCalls"), 1);
}

TEST_F(DrawMinimapTest, OneNewTextureADraw)
{
    // Held workers keep the first draw's prefetch of the floors around in
    // flight: no later draw prefetches, so the queue is the view's alone.
    BlockedPool blocked;
    // Level 5 at scale 1: the view meets pictures (3..4, 3..4).
    std::vector<std::shared_ptr<Texture>> textures;
    for (int py = 3; py <= 4; ++py)
        for (int px = 3; px <= 4; ++px)
            textures.push_back(MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 5, px, py), px == 3 && py == 3));
    std::vector<PoolRect> rects = draw(View, Camera, 1.0f);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].texture, textures[0]);
    EXPECT_EQ(rects[0].dest, screenOf(3, 3, 256, View, Camera, 1.0f));
    EXPECT_EQ(rects[0].clip, View);
    EXPECT_EQ(rects[0].color, Tint);
    EXPECT_EQ(rects[1].texture, textures[1]);
    EXPECT_EQ(m_imagery.stats().at("uploadsThisFrame"), 1);
    EXPECT_EQ(draw(View, Camera, 1.0f).size(), 3u);
    EXPECT_EQ(draw(View, Camera, 1.0f).size(), 4u);
    EXPECT_EQ(m_imagery.stats().at("uploadsThisFrame"), 1);
    EXPECT_EQ(draw(View, Camera, 1.0f).size(), 4u);
    EXPECT_EQ(m_imagery.stats().at("uploadsThisFrame"), 0);
    EXPECT_EQ(m_imagery.stats().at("queued"), 0);
}

TEST_F(DrawMinimapTest, CoarserAndFinerPicturesStandIn)
{
    BlockedPool blocked;
    // Zooming in to 4 paints level 3; a level-4 picture covers it meanwhile.
    const auto level4 = MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 4, 7, 7), true);
    const auto level5 = MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 5, 3, 3), true);
    MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 4, 7, 8), false);
    std::vector<PoolRect> rects = draw(View, Camera, 1.0f, 4.0f);
    // Pictures (14..15, 14..15) of level 3 lie under (7, 7) of level 4; the others under level 5's (3, 3).
    size_t fromLevel4 = 0;
    for (const PoolRect& r : rects) {
        fromLevel4 += r.texture == level4;
        EXPECT_TRUE(r.texture == level4 || r.texture == level5);
    }
    EXPECT_EQ(fromLevel4, 4u);

    // Zooming out to level 5: four level-4 pictures replace (3, 3).
    std::vector<std::shared_ptr<Texture>> fine;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            fine.push_back(MapImageryTestAccess::putPicture(m_imagery, pictureKey(6, 4, 6 + i, 6 + j), true));
    const Position below(1000, 1000, 6);
    rects = draw(View, below, 1.0f);
    ASSERT_EQ(rects.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rects[k].texture, fine[k]);
        EXPECT_EQ(rects[k].dest, screenOf(6 + static_cast<int>(k % 2), 6 + static_cast<int>(k / 2), 128, View, below, 1.0f));
    }
}

TEST_F(DrawMinimapTest, SourceRectanglesMagnifyCoarserPictures)
{
    const auto level4 = MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 4, 7, 7), true);
    const auto level5 = MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 5, 3, 3), true);
    const std::vector<MapImageryTestAccess::Item> items =
        MapImageryTestAccess::collect(m_imagery, 7, 3, View, Camera, 4.0f, 962, 1038, 962, 1038);
    ASSERT_FALSE(items.empty());
    for (const auto& item : items) {
        if (item.texture == level4) {
            EXPECT_EQ(item.src.width(), 128);
            EXPECT_TRUE(item.src.x1 == 0 || item.src.x1 == 128);
        } else {
            EXPECT_EQ(item.texture, level5);
            EXPECT_EQ(item.src.width(), 64);
            EXPECT_EQ(item.src.x1 % 64, 0);
        }
    }
}

TEST_F(DrawMinimapTest, IdleImageryPrefetchesTheFloorsBelowThenAbove)
{
    for (int py = 3; py <= 4; ++py)
        for (int px = 3; px <= 4; ++px)
            MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 5, px, py), true);
    // Floors 6 and 8 have 4 pictures each in view: all 8 fit the budget of 12.
    BlockedPool blocked;
    draw(View, Camera, 1.0f);
    std::vector<uint64_t> all = MapImageryTestAccess::inFlightKeys(m_imagery);
    for (const uint64_t key : all)
        EXPECT_EQ(qen::mapimg::keyFloor(key), 6);
    const std::vector<uint64_t> queued = MapImageryTestAccess::queue(m_imagery);
    ASSERT_EQ(queued.size(), 5u);
    EXPECT_EQ(qen::mapimg::keyFloor(queued[0]), 6);
    EXPECT_EQ(queued[1], pictureKey(8, 5, 3, 3));
    // Busy: nothing more is asked for.
    draw(View, Camera, 1.0f);
    EXPECT_EQ(m_imagery.stats().at("queued"), 0);
}

TEST_F(DrawMinimapTest, PrefetchStopsAtTwelvePictures)
{
    // Level 5 over 5 x 5 pictures of floor 7, all painted; floors 6 and 8 meet 25 each.
    const Rect wide(0, 0, 1200, 1200);
    const Position camera(1000, 1000, 7);
    for (int py = 1; py <= 6; ++py)
        for (int px = 1; px <= 6; ++px)
            MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 5, px, py), true);
    BlockedPool blocked;
    draw(wide, camera, 1.0f);
    std::vector<uint64_t> all = MapImageryTestAccess::inFlightKeys(m_imagery);
    const std::vector<uint64_t> queued = MapImageryTestAccess::queue(m_imagery);
    all.insert(all.end(), queued.begin(), queued.end());
    EXPECT_EQ(all.size(), 12u);
    for (const uint64_t key : all)
        EXPECT_EQ(qen::mapimg::keyFloor(key), 6);
}

TEST_F(DrawMinimapTest, FirstDrawStartsTheSourcesAndDrawsClassic)
{
    // Imagery whose sources were never built, with the item types and sprites loaded.
    MapImagery fresh;
    PackHeader header;
    std::string error;
    ASSERT_TRUE(fresh.loadFloor(7, packFile({ packBlock(15, 15, blockRecord({})) }, header), error)) << error;
    BlockedPool blocked;
    pool().publishFrame();
    pool().resetState();
    fresh.drawMinimap(View, Camera, 1.0f, Tint, 0);
    std::vector<PoolRect> rects = poolRects(pool());
    EXPECT_TRUE(std::none_of(rects.begin(), rects.end(), [](const PoolRect& r) { return r.texture != nullptr; }));
    EXPECT_EQ(fresh.stats().at("drawCalls"), 1);
    EXPECT_EQ(fresh.stats().at("inflight"), 1) << "the rebuild";
    EXPECT_EQ(fresh.stats().at("queued"), 0);
    blocked.release();
    EXPECT_EQ(fresh.stats().at("inflight"), 0);
    // Now the pictures in view are asked for; busy workers keep them waiting
    // until they are counted.
    BlockedPool busy;
    fresh.drawMinimap(View, Camera, 1.0f, Tint, 0);
    EXPECT_EQ(fresh.stats().at("drawCalls"), 2);
    EXPECT_GT(fresh.stats().at("inflight") + fresh.stats().at("queued"), 0);
    busy.release();
    g_threadPool->wait();
    g_mainDispatcher.poll();
    fresh.clear();
}

TEST_F(DrawMinimapTest, ClassicMinimapWhenTheImageryCannotDraw)
{
    struct Case
    {
        const char* name;
        Rect rect;
        Position camera;
        float scale;
        int counted;
    };
    const Case cases[] = {
        { "x1 past x2", Rect(Point(10, 0), Point(9, 100)), Camera, 1.0f, 0 },
        { "scale 0.9", View, Camera, 0.9f, 1 },
        { "floor 16", View, Position(1000, 1000, 16), 1.0f, 1 },
        { "unloaded floor", View, Position(1000, 1000, 3), 1.0f, 1 },
        { "invalid camera", View, Position(65535, 65535, 255), 1.0f, 1 },
    };
    MapImageryTestAccess::putPicture(m_imagery, pictureKey(7, 5, 3, 3), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_imagery.resetStats();
        EXPECT_TRUE(draw(c.rect, c.camera, c.scale).empty());
        EXPECT_EQ(m_imagery.stats().at("drawCalls"), c.counted);
        EXPECT_EQ(m_imagery.stats().at("queued"), 0);
    }
    EXPECT_EQ(m_imagery.geometryCheck(10000), 0);
}

}

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/textureatlas.h"
#include "resources/config/configmanager.h"
#include "resources/vfs_session.h"

#include <gtest/gtest.h>

namespace {

// A texture of a size with a GL name, made without GL.
struct SizedTexture : Texture
{
    SizedTexture(uint32_t id, int width, int height, bool smooth = false)
    {
        setId(id);
        setupSize(Size(width, height));
        setSmooth(smooth);
    }
};

using FreeRect = TextureAtlas::FreeRect;

std::vector<std::tuple<int, int, int, int>> freeRects(const TextureAtlas& atlas, bool smooth)
{
    std::vector<std::tuple<int, int, int, int>> rects;
    for (const FreeRect& r : atlas.getFreeRects(smooth))
        rects.emplace_back(r.x, r.y, r.width, r.height);
    std::sort(rects.begin(), rects.end());
    return rects;
}

}

TEST(TextureAtlas, PlacementAndStatistics)
{
    TextureAtlas atlas(1, 2048, true);
    auto nearest = std::make_shared<SizedTexture>(1, 100, 60);
    atlas.addTexture(nearest);
    const AtlasRegion* region = nearest->getAtlasRegion(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(std::make_tuple(region->x, region->y, region->layer), std::make_tuple(int16_t(0), int16_t(0), int8_t(0)));
    EXPECT_EQ(freeRects(atlas, false),
              (std::vector<std::tuple<int, int, int, int>>{ { 0, 60, 100, 1988 }, { 100, 0, 1948, 60 }, { 100, 60, 1948, 1988 } }));

    // Smooth: padded by 2 on each side, 104 x 64 asked of the linear layer.
    auto smooth = std::make_shared<SizedTexture>(2, 100, 60, true);
    atlas.addTexture(smooth);
    region = smooth->getAtlasRegion(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(std::make_pair(region->x, region->y), std::make_pair(int16_t(2), int16_t(2)));
    EXPECT_EQ(freeRects(atlas, true),
              (std::vector<std::tuple<int, int, int, int>>{ { 0, 64, 104, 1984 }, { 104, 0, 1944, 64 }, { 104, 64, 1944, 1984 } }));

    // Size limits: below 8, and above 35 % of the layer.
    EXPECT_FALSE(atlas.canAdd(SizedTexture(3, 7, 100)));
    EXPECT_TRUE(atlas.canAdd(SizedTexture(4, 1200, 1200)));
    EXPECT_FALSE(atlas.canAdd(SizedTexture(5, 1300, 1300)));
    EXPECT_TRUE(atlas.canAdd(SizedTexture(6, 4, 4, true))); // 8 x 8 with its padding
    EXPECT_FALSE(atlas.canAdd(SizedTexture(7, 4, 4, false)));

    EXPECT_EQ(atlas.getStats(), "size=2048x2048 cached=2 | nearest:layers=1 textures=1 free=3 inactive=0 | linear:layers=1 "
                                "textures=1 free=3 inactive=0");

    // A removed place is reused by a texture of the same size.
    auto small = std::make_shared<SizedTexture>(8, 32, 32);
    atlas.addTexture(small);
    const auto placed = std::make_pair(small->getAtlasRegion(1)->x, small->getAtlasRegion(1)->y);
    const size_t freeBefore = atlas.getFreeRects(false).size();
    atlas.removeTexture(8, false);
    EXPECT_NE(atlas.getStats().find("nearest:layers=1 textures=1 free=5 inactive=1"), std::string::npos) << atlas.getStats();
    auto twin = std::make_shared<SizedTexture>(9, 32, 32);
    atlas.addTexture(twin);
    EXPECT_EQ(std::make_pair(twin->getAtlasRegion(1)->x, twin->getAtlasRegion(1)->y), placed);
    EXPECT_EQ(atlas.getFreeRects(false).size(), freeBefore);
    EXPECT_EQ(atlas.getCachedCount(), 3u);

    // Removed while its copy is pending: it is never copied, and a texture
    // placed anew after a smoothness change leaves its old place behind.
    auto pending = std::make_shared<SizedTexture>(10, 48, 48);
    atlas.addTexture(pending);
    atlas.removeTexture(10, false);
    EXPECT_EQ(atlas.findRegion(10), nullptr);
    auto changing = std::make_shared<SizedTexture>(11, 40, 40);
    atlas.addTexture(changing);
    changing->setSmooth(true);
    atlas.addTexture(changing);
    ASSERT_NE(atlas.findRegion(11), nullptr);
    EXPECT_TRUE(atlas.findRegion(11)->smooth);
    EXPECT_NE(atlas.getStats().find("linear:layers=1 textures=2"), std::string::npos) << atlas.getStats();

    // No room left: a second layer.
    for (uint32_t id = 100; id < 104; ++id)
        atlas.addTexture(std::make_shared<SizedTexture>(id, 1000, 1000));
    EXPECT_NE(atlas.getStats().find("nearest:layers=2"), std::string::npos) << atlas.getStats();
}

TEST(TextureAtlas, ARemovalQueuedBeforeASmoothnessChangeKeepsTheNewPlace)
{
    // The first linear layer is filled exactly, so the next smooth place is
    // on a layer index the nearest group does not have.
    TextureAtlas atlas(1, 2048, true);
    for (const auto& [id, w, h] : { std::tuple{ 1u, 1200, 1200 }, { 2u, 840, 1200 }, { 3u, 1200, 840 }, { 4u, 840, 840 } })
        atlas.addTexture(std::make_shared<SizedTexture>(id, w, h, true));
    ASSERT_TRUE(atlas.getFreeRects(true).empty());

    // Placed as nearest, made smooth (which queues the removal of the
    // nearest place), drawn again before the queued removal runs.
    auto changing = std::make_shared<SizedTexture>(11, 40, 40);
    atlas.addTexture(changing);
    changing->setSmooth(true);
    changing->setAtlasRegion(1, nullptr);
    atlas.addTexture(changing);
    const AtlasRegion* placed = atlas.findRegion(11);
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(placed->smooth);
    ASSERT_EQ(placed->layer, 1);

    atlas.removeTexture(11, false);
    ASSERT_EQ(atlas.findRegion(11), placed);
    EXPECT_EQ(changing->getAtlasRegion(1), placed);
    EXPECT_EQ(atlas.getStats(), "size=2048x2048 cached=5 | nearest:layers=1 textures=0 free=3 inactive=1 | linear:layers=2 "
                                "textures=5 free=3 inactive=0");

    // A nearest texture of the same size gets the freed nearest place, not
    // one from the linear group.
    auto twin = std::make_shared<SizedTexture>(12, 40, 40);
    atlas.addTexture(twin);
    const AtlasRegion* reused = twin->getAtlasRegion(1);
    ASSERT_NE(reused, nullptr);
    EXPECT_FALSE(reused->smooth);
    EXPECT_EQ(std::make_tuple(reused->x, reused->y, reused->layer), std::make_tuple(int16_t(0), int16_t(0), int8_t(0)));

    // Asked for its own smoothness, the place goes back to its own group.
    atlas.removeTexture(11, true);
    EXPECT_EQ(atlas.findRegion(11), nullptr);
    EXPECT_NE(atlas.getStats().find("linear:layers=2 textures=4 free=3 inactive=1"), std::string::npos) << atlas.getStats();
}

TEST(TextureAtlas, SizesAndTheManagersLine)
{
    EXPECT_EQ(TextureAtlas(0, 4096, false, 1000).getSize(), Size(2048, 2048)); // cap raised to 2048
    EXPECT_EQ(TextureAtlas(0, 32768, false, 8192).getSize(), Size(8192, 8192));
    EXPECT_EQ(TextureAtlas(0, 1024, false, 8192).getSize(), Size(1024, 1024));

    g_drawPool.init(32);
    EXPECT_EQ(g_drawPool.getStats(),
              "map=size=8192x8192 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | linear:layers=0 textures=0 free=0 "
              "inactive=0 | fg=size=2048x2048 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | linear:layers=1 "
              "textures=0 free=1 inactive=0");
    EXPECT_EQ(g_drawPool.get(DrawPoolLight)->getAtlas(), nullptr);
    g_drawPool.terminate();
}

namespace {

// The manager's atlases as "config.ini" sizes them; the defaults come back after.
class AtlasConfig : public VfsSession
{
protected:
    void TearDown() override
    {
        g_drawPool.terminate();
        load("[graphics]\nmaxAtlasSize=8192\nmapAtlasSize=0\nforegroundAtlasSize=2048\n");
        VfsSession::TearDown();
    }

    void load(const std::string& ini)
    {
        writeDisk(dataDir() / "config.ini", ini);
        g_configs.loadPublicConfig("/config.ini");
    }
};

}

TEST_F(AtlasConfig, APoolWithoutAnAtlasReadsDisabled)
{
    EXPECT_EQ(g_drawPool.getStats(), "map=disabled | fg=disabled"); // no pools yet

    load("[graphics]\nmapAtlasSize=-1\nforegroundAtlasSize=1024\n");
    g_drawPool.init(32);
    EXPECT_EQ(g_drawPool.get(DrawPoolMap)->getAtlas(), nullptr);
    EXPECT_EQ(g_drawPool.getStats(), "map=disabled | fg=size=1024x1024 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | "
                                     "linear:layers=1 textures=0 free=1 inactive=0");
    g_drawPool.terminate();

    // A cap below 2048 is raised to it; the requested sizes stay within the cap.
    load("[graphics]\nmaxAtlasSize=1000\nmapAtlasSize=4096\nforegroundAtlasSize=-1\n");
    g_drawPool.init(32);
    EXPECT_EQ(g_drawPool.getStats(), "map=size=2048x2048 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | "
                                     "linear:layers=0 textures=0 free=0 inactive=0 | fg=disabled");
}

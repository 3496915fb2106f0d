#include "graphics/textures/animatedtexture.h"
#include "graphics/painter/graphics.h"
#include "graphics/imagefixtures.h"
#include "graphics/textures/texturemanager.h"
#include "resources/vfs_session.h"

#include "app/core/clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace fixtures;

TEST(TextureDeathTest, TheFirstTextureOfAProcessIsNumber65535)
{
    // A fresh process (the threadsafe style runs the test anew) has made no texture yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const Texture first;
            const Texture second;
            std::exit(first.getUniqueId() == 65535 && second.getUniqueId() == 65536 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Texture, UniqueIdsAndHashes)
{
    const Texture first;
    const Texture second;
    EXPECT_GE(first.getUniqueId(), Texture::FirstUniqueId);
    EXPECT_EQ(second.getUniqueId(), first.getUniqueId() + 1);
    uint64_t hash = uint64_t{ first.getUniqueId() } * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    EXPECT_EQ(first.getHash(), hash);
    EXPECT_NE(first.getHash(), second.getHash());
    EXPECT_EQ(first.getId(), 0u);
}

TEST(Texture, SizesAboveTheMaximumAreRefused)
{
    LogCapture log;
    g_graphics.setMaxTextureSizeLimit(64);
    auto image = std::make_shared<Image>(Size(64, 10), 4);
    Texture texture(image);
    EXPECT_EQ(texture.getSize(), Size(64, 10));
    EXPECT_FALSE(texture.setupSize(Size(65, 10)));
    EXPECT_EQ(texture.getSize(), Size(64, 10));
    EXPECT_TRUE(log.contains("Loading texture with size 65x10 failed, the maximum size allowed by the graphics card is 64x64, "
                             "to prevent crashes the texture will be displayed as a blank texture"));

    // A refused image leaves a blank texture.
    Texture blank(std::make_shared<Image>(Size(10, 100), 4));
    EXPECT_EQ(blank.getSize(), Size(-1, -1));
    g_graphics.setMaxTextureSizeLimit(-1);

    // The current size is accepted whatever the limit.
    g_graphics.setMaxTextureSizeLimit(8);
    const size_t lines = log.lines().size();
    EXPECT_TRUE(texture.setupSize(Size(64, 10)));
    EXPECT_EQ(log.lines().size(), lines);
    g_graphics.setMaxTextureSizeLimit(-1);
}

TEST(Texture, FlagsWithoutGlNameChangeNoGlState)
{
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(2, 2), 4));
    texture->setSmooth(true);
    texture->setSmooth(true);
    texture->setRepeat(true);
    EXPECT_TRUE(texture->isSmooth());
    EXPECT_TRUE(texture->isRepeated());
    texture->applyParameters();
    EXPECT_TRUE(texture->isAtlasCached());
    EXPECT_TRUE(texture->isSmooth());

    auto plain = std::make_shared<Texture>();
    plain->applyParameters();
    EXPECT_TRUE(plain->isAtlasCached());
    EXPECT_FALSE(plain->isSmooth());
    plain->create(); // no image: nothing at all
    EXPECT_EQ(plain->getId(), 0u);
}

TEST(TextureMatrices, OnePerSizeAndOrientation)
{
    const uint16_t straight = g_textures.getMatrixIndex(Size(32, 32), false);
    const uint16_t flipped = g_textures.getMatrixIndex(Size(32, 32), true);
    EXPECT_NE(straight, flipped);
    EXPECT_EQ(g_textures.getMatrixIndex(Size(32, 32), false), straight);
    const Matrix3* m = g_textures.getMatrix(straight);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((*m)[0], 1 / 32.0f);
    EXPECT_EQ((*m)[4], 1 / 32.0f);

    // Upside down 256 x 128: (0, 0) maps to (0, 1), (256, 128) to (1, 0).
    const Matrix3* up = g_textures.getMatrix(g_textures.getMatrixIndex(Size(256, 128), true));
    ASSERT_NE(up, nullptr);
    auto apply = [&](float x, float y) {
        return std::pair<float, float>(x * (*up)[0] + y * (*up)[3] + (*up)[6], x * (*up)[1] + y * (*up)[4] + (*up)[7]);
    };
    EXPECT_EQ(apply(0, 0), (std::pair<float, float>(0, 1)));
    EXPECT_EQ(apply(256, 128), (std::pair<float, float>(1, 0)));

    // Pointers stay put while the table grows.
    for (int i = 1; i < 200; ++i)
        g_textures.getMatrixIndex(Size(i, 7), false);
    EXPECT_EQ(g_textures.getMatrix(straight), m);
    EXPECT_EQ(g_textures.getMatrix(65535), nullptr);
}

namespace {

std::vector<DrawPoolType> g_repaints;

void recordRepaint(DrawPoolType pool)
{
    g_repaints.push_back(pool);
}

}

class TextureCache : public VfsSession
{
protected:
    void SetUp() override
    {
        VfsSession::SetUp();
        s_now = 100'000'000;
        g_clock.pinForTesting(s_now);
        g_clock.update();
        g_textures.init();
        g_repaints.clear();
        AnimatedTexture::setRepaintRequest(recordRepaint);
    }

    void TearDown() override
    {
        AnimatedTexture::setRepaintRequest(nullptr);
        g_textures.setDownloadLookup(nullptr);
        g_textures.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
        VfsSession::TearDown();
    }

    void writeImage(const std::string& name, const Bytes& bytes)
    {
        writeDisk(dataDir() / name, std::string(bytes.begin(), bytes.end()));
    }

    static void advance(int64_t millis)
    {
        s_now += millis * 1000;
        g_clock.pinForTesting(s_now);
        g_clock.update();
    }

    static inline int64_t s_now = 100'000'000;
};

TEST_F(TextureCache, NamesSmoothnessAndMisses)
{
    writeImage("a.png", rgbaPng(2, 2, solid(2, 2, 0xFF0000FF)));
    const auto bare = g_textures.getTexture("/a");
    const auto named = g_textures.getTexture("/a.png");
    ASSERT_TRUE(bare);
    ASSERT_TRUE(named);
    EXPECT_NE(bare, named);
    EXPECT_EQ(g_textures.cacheSize(), 2u);
    EXPECT_EQ(g_textures.getTexture("/a"), bare);
    EXPECT_TRUE(bare->isAtlasCached());
    EXPECT_GT(bare->getLoadTime(), 0);
    EXPECT_EQ(bare->getSize(), Size(2, 2));

    EXPECT_FALSE(bare->isSmooth());
    EXPECT_EQ(g_textures.getTexture("/a", true), bare);
    EXPECT_TRUE(bare->isSmooth());

    LogCapture log;
    EXPECT_FALSE(g_textures.getTexture("/missing"));
    EXPECT_FALSE(g_textures.getTexture("/missing"));
    int misses = 0;
    for (const auto& line : log.lines())
        misses += line.text.starts_with("Unable to load texture '/missing': ");
    EXPECT_EQ(misses, 2);
    EXPECT_EQ(g_textures.cacheSize(), 2u);

    // Undecodable files give nothing and one line each, however often they
    // are asked for.
    writeImage("noise.png", Bytes(400, 0x5A));
    std::vector<ApngFrame> frames = { { 1, 1, solid(1, 1, 0xFFFFFFFF) }, { 1, 1, solid(1, 1, 0xFFFFFFFF) } };
    frames[1].x = 1;
    writeImage("hostile.png", writeApng(1, 1, frames));
    const size_t lines = log.lines().size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(g_textures.getTexture("/noise"));
        EXPECT_FALSE(g_textures.getTexture("/hostile"));
    }
    ASSERT_EQ(log.lines().size(), lines + 2);
    EXPECT_TRUE(log.contains("Unable to load texture '/noise': not a PNG, JPEG or GIF image"));
    EXPECT_TRUE(log.contains("Unable to load texture '/hostile': damaged PNG: invalid frame dimensions"));
    EXPECT_EQ(g_textures.cacheSize(), 2u);
}

TEST_F(TextureCache, DownloadsAreDecodedEveryCallAndNeverCached)
{
    writeImage("downloads/pic.png", rgbaPng(3, 3, solid(3, 3, 0xFFFFFFFF)));
    const auto fromFiles = g_textures.getTexture("/downloads/pic.png");
    ASSERT_TRUE(fromFiles);
    EXPECT_TRUE(g_textures.isCached("/downloads/pic.png"));

    int lookups = 0;
    g_textures.setDownloadLookup([&](const std::string& name) -> std::optional<std::string> {
        ++lookups;
        if (name != "pic.png")
            return std::nullopt;
        const Bytes png = rgbaPng(5, 4, solid(5, 4, 0xFF00FF00));
        return std::string(png.begin(), png.end());
    });
    const auto first = g_textures.getTexture("/downloads/pic.png");
    const auto second = g_textures.getTexture("/downloads/pic.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getSize(), Size(5, 4));
    EXPECT_NE(first, second);
    EXPECT_NE(first, fromFiles);
    EXPECT_EQ(first->getLoadTime(), 0);
    EXPECT_FALSE(first->isAtlasCached());
    EXPECT_EQ(lookups, 2);
    g_textures.setDownloadLookup(nullptr);
    EXPECT_EQ(g_textures.getTexture("/downloads/pic.png"), fromFiles);
}

TEST_F(TextureCache, AnimationsBecomeAnimatedTextures)
{
    const std::vector<ApngFrame> one = { { 1, 1, solid(1, 1, 0xFFFFFFFF) } };
    writeImage("one.png", writeApng(1, 1, one));
    ApngOptions hidden;
    hidden.hiddenDefault = true;
    hidden.defaultRgba = solid(1, 1, 0xFF000000);
    const std::vector<ApngFrame> two = { { 1, 1, solid(1, 1, 0xFF0000FF), 0, 0, 1, 10 }, { 1, 1, solid(1, 1, 0xFF00FF00), 0, 0, 2, 10 } };
    writeImage("hidden.png", writeApng(1, 1, two, hidden));
    std::vector<GifFrame> gif(3);
    for (auto& frame : gif)
        frame.indices = { 1 };
    writeImage("anim.png", writeGif(1, 1, gif, 0)); // names get ".png"; the bytes decide

    const auto still = g_textures.getTexture("/one");
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->isAnimatedTexture());
    const auto apng = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.getTexture("/hidden"));
    ASSERT_TRUE(apng);
    EXPECT_EQ(apng->getFrameCount(), 2u);
    EXPECT_EQ(apng->getDurations(), (std::vector<uint16_t>{ 100, 200 }));
    const auto fromGif = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.getTexture("/anim"));
    ASSERT_TRUE(fromGif);
    EXPECT_EQ(fromGif->getFrameCount(), 3u);
    EXPECT_EQ(fromGif->getLoopCount(), 0u);
    EXPECT_EQ(g_textures.animatedCount(), 2u);
    EXPECT_TRUE(fromGif->getFrames()[0]->isAtlasCached()); // parameters reach the frames
    EXPECT_FALSE(fromGif->isAtlasCached());
}

TEST_F(TextureCache, PollAdvancesAnimationsAtMostEvery16Ms)
{
    std::vector<GifFrame> gif(2);
    writeImage("anim.png", writeGif(1, 1, gif, 0));
    auto animated = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.getTexture("/anim"));
    ASSERT_TRUE(animated);
    g_textures.poll();
    const size_t afterFirst = g_repaints.size();
    EXPECT_EQ(afterFirst, 1u);
    EXPECT_EQ(g_repaints.back(), DrawPoolForeground);
    advance(15);
    g_textures.poll();
    EXPECT_EQ(g_repaints.size(), afterFirst);
    advance(1);
    g_textures.poll();
    EXPECT_EQ(g_repaints.size(), afterFirst + 1);
    animated->setOnMap(true);
    advance(16);
    g_textures.poll();
    EXPECT_EQ(g_repaints.back(), DrawPoolMap);
}

TEST_F(TextureCache, LiveReloadMakesOneEvent)
{
    g_mainDispatcher.init();
    g_textures.liveReload();
    const auto event = g_textures.getLiveReloadEvent();
    ASSERT_TRUE(event);
    g_textures.liveReload();
    EXPECT_EQ(g_textures.getLiveReloadEvent(), event);
}

// A pass checks a copy of the keys a slice at a time; textures dropped
// meanwhile are skipped, a changed file is read when its turn comes.
TEST_F(TextureCache, LiveReloadRunsInSlices)
{
    for (const char* name : { "a.png", "b.png", "c.png", "d.png" })
        writeImage(name, rgbaPng(1, 1, solid(1, 1, 0xFF0000FF)));
    const auto a = g_textures.getTexture("/a");
    const auto b = g_textures.getTexture("/b");
    const auto c = g_textures.getTexture("/c");
    g_textures.getTexture("/d");
    ASSERT_TRUE(a && b && c);

    g_textures.startReloadPass();
    g_textures.clearCache(); // "/d" dies; the pass holds no texture alive
    EXPECT_EQ(g_textures.cacheSize(), 0u);
    writeImage("b.png", rgbaPng(2, 3, solid(2, 3, 0xFF00FF00)));
    b->setLoadTime(1); // older than any file

    int slices = 0;
    while (g_textures.continueReloadPass(std::chrono::microseconds(0)))
        ++slices;
    EXPECT_EQ(slices, 3); // four entries, one per slice
    EXPECT_EQ(b->getSize(), Size(2, 3));
    EXPECT_EQ(a->getSize(), Size(1, 1));
    EXPECT_FALSE(g_textures.continueReloadPass(std::chrono::microseconds(0)));

    // A whole pass at once, for callers that want one.
    const auto cachedAgain = g_textures.getTexture("/c");
    ASSERT_TRUE(cachedAgain);
    writeImage("c.png", rgbaPng(4, 4, solid(4, 4, 0xFF00FF00)));
    cachedAgain->setLoadTime(1);
    g_textures.reloadChanged();
    EXPECT_EQ(cachedAgain->getSize(), Size(4, 4));
}

TEST_F(TextureCache, IdleTexturesAreCollected)
{
    writeImage("kept.png", rgbaPng(1, 1, solid(1, 1, 0xFFFFFFFF)));
    writeImage("idle.png", rgbaPng(1, 1, solid(1, 1, 0xFFFFFFFF)));
    writeImage("anim.png", writeGif(1, 1, std::vector<GifFrame>(2), 0));
    const auto kept = g_textures.getTexture("/kept");
    g_textures.getTexture("/idle");
    g_textures.getTexture("/anim");
    std::vector<GifFrame> inlineFrames(2);
    const Bytes inlineGif = writeGif(1, 1, inlineFrames, 0);
    g_textures.loadTexture(inlineGif.data(), inlineGif.size()); // list only, dropped at once
    EXPECT_EQ(g_textures.animatedCount(), 2u);

    advance(TextureManager::IdleMillis);
    g_textures.collectGarbage();
    EXPECT_EQ(g_textures.cacheSize(), 3u); // not idle for longer yet

    advance(1);
    g_textures.collectGarbage();
    EXPECT_TRUE(g_textures.isCached("/kept"));
    EXPECT_FALSE(g_textures.isCached("/idle"));
    // Held only by the cache and the list: collected like any idle texture.
    EXPECT_FALSE(g_textures.isCached("/anim"));
    EXPECT_EQ(g_textures.animatedCount(), 0u);

    g_textures.clearCache();
    EXPECT_EQ(g_textures.cacheSize(), 0u);
    EXPECT_EQ(kept->getSize(), Size(1, 1));
}

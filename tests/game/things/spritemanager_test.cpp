#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"
#include "app/core/threadpool.h"
#include "graphics/textures/image.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <future>

using namespace qentest;

namespace {

constexpr std::array<uint8_t, 4> Red{ 200, 10, 20, 255 };

class SpriteManagerTest : public ThingsTest
{
protected:
    ImagePtr sprite(uint32_t id)
    {
        bool loading = false;
        ImagePtr image = g_sprites.getSpriteImage(id, loading);
        EXPECT_FALSE(loading);
        return image;
    }

    static std::array<uint8_t, 4> pixel(const Image& image, size_t index)
    {
        const uint8_t* p = image.getPixels().data() + index * 4;
        return { p[0], p[1], p[2], p[3] };
    }
};

TEST_F(SpriteManagerTest, HeaderCountIsTwoOrFourBytes)
{
    for (const bool u32 : { false, true }) {
        SCOPED_TRACE(u32 ? "4-byte count" : "2-byte count");
        g_gameHook.setFeature(Kvc::GameSpritesU32, u32);
        writeFile("tibia.spr", sprFile(0x51E3F8C3, { SprPixels().solid(0, 1024, Red).bytes(), std::nullopt }, u32));
        ASSERT_TRUE(g_sprites.loadSpr("/tibia"));
        EXPECT_EQ(g_sprites.getSprSignature(), 0x51E3F8C3u);
        EXPECT_EQ(g_sprites.getSpritesCount(), 2);
        const ImagePtr image = sprite(1);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getSize(), Size(32, 32));
        EXPECT_EQ(pixel(*image, 1023), Red);
    }
}

TEST_F(SpriteManagerTest, MissingSpritesAreEmptyWithoutALine)
{
    writeFile("s.spr", sprFile(1, { std::nullopt, SprPixels().solid(0, 1, Red).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/s.spr"));
    LogCapture log;
    EXPECT_FALSE(sprite(0));
    EXPECT_FALSE(sprite(1));
    EXPECT_FALSE(sprite(3));
    EXPECT_TRUE(sprite(2));
    EXPECT_EQ(log.text(), "");
}

struct RunCase
{
    const char* name;
    uint8_t spriteSize;
    bool alpha;
    std::string pixels;
    bool transparent;
    size_t coloured; // pixels from the first that hold a colour
};

TEST_F(SpriteManagerTest, RunsDecodeIntoOneSprite)
{
    const std::string redBytes(reinterpret_cast<const char*>(Red.data()), 3);
    std::string full4096;
    for (int i = 0; i < 4096; ++i)
        full4096 += redBytes;
    const RunCase cases[] = {
        { "runs end early", 32, false, SprPixels().solid(0, 10, Red).bytes(), true, 10 },
        { "four pixels left clear", 32, false, SprPixels().solid(0, 1020, Red).bytes(), false, 1020 },
        { "a whole sprite of 3-byte pixels", 32, false, SprPixels().solid(0, 1024, Red).bytes(), false, 1024 },
        { "5000 announced, 4096 taken", 32, false, SprPixels().run(0, 5000, full4096).bytes(), false, 1024 },
        { "a whole 128 sprite in one run", 128, false, SprPixels().solid(0, 16384, Red).bytes(), false, 16384 },
        { "too short for a run", 32, false, "\x01\x02\x03", true, 0 },
        { "clear run past the end", 32, false, SprPixels().run(2000, 0, "").bytes(), true, 0 },
        { "pixel bytes past the end", 32, false, SprPixels().run(0, 3, redBytes).bytes(), true, 0 },
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_gameHook.setSpriteSize(c.spriteSize);
        g_gameHook.setFeature(Kvc::GameSpritesAlphaChannel, c.alpha);
        writeFile("runs.spr", sprFile(1, { c.pixels }));
        ASSERT_TRUE(g_sprites.loadSpr("/runs"));
        const ImagePtr image = sprite(1);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->hasTransparentPixel(), c.transparent);
        const size_t pixels = size_t{ c.spriteSize } * c.spriteSize;
        if (c.coloured > 0) {
            EXPECT_EQ(pixel(*image, c.coloured - 1), Red);
        }
        if (c.coloured < pixels) {
            EXPECT_EQ(pixel(*image, c.coloured), (std::array<uint8_t, 4>{ 0, 0, 0, 0 }));
        }
    }
}

TEST_F(SpriteManagerTest, AlphaBelowOpaqueMarksTheSprite)
{
    g_gameHook.setFeature(Kvc::GameSpritesAlphaChannel, true);
    writeFile("a.spr", sprFile(1, { SprPixels().solid(0, 1023, Red, true).solid(0, 1, { 1, 2, 3, 254 }, true).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/a"));
    const ImagePtr image = sprite(1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->hasTransparentPixel());
    EXPECT_EQ(pixel(*image, 1023), (std::array<uint8_t, 4>{ 1, 2, 3, 254 }));
}

TEST_F(SpriteManagerTest, DamagedFilesFailWithTheirLines)
{
    {
        writeFile("cut.spr", std::string("\x01\x02\x03\x04\x05", 5));
        LogCapture log;
        EXPECT_FALSE(g_sprites.loadSpr("/cut"));
        EXPECT_NE(log.text().find("Failed to load sprites from '/cut.spr': "), std::string::npos);
    }
    {
        // The address table points past the end; the last record claims
        // more bytes than the file holds.
        std::string file = sprFile(1, { SprPixels().solid(0, 4, Red).bytes(), SprPixels().solid(0, 4, Red).bytes() });
        file[6] = '\x7F';
        file.resize(file.size() - 3);
        writeFile("far.spr", file);
        ASSERT_TRUE(g_sprites.loadSpr("/far"));
        LogCapture log;
        EXPECT_FALSE(sprite(1));
        EXPECT_FALSE(sprite(2));
        const std::string text = log.text();
        EXPECT_NE(text.find("Failed to get sprite id 1: "), std::string::npos) << text;
        EXPECT_NE(text.find("Failed to get sprite id 2: read failed"), std::string::npos) << text;
    }
    EXPECT_FALSE(g_sprites.loadSpr("/nothing"));
}

TEST_F(SpriteManagerTest, CwmFilesServeImageFiles)
{
    g_gameHook.setSpriteSize(64);
    writeFile("both.spr", sprFile(1, { SprPixels().solid(0, 1, Red).bytes() }));
    writeFile("both.cwm", cwmFile(1, 3, { { "1", pngOf(64, 64, { 1, 1, 1, 255 }) },
                                          { "2", pngOf(64, 64, { 2, 2, 2, 255 }) },
                                          { " 1 later", pngOf(64, 64, { 3, 3, 3, 255 }) },
                                          { "3", "not an image" } }));
    luaL_dostring(g_lua.getCurrentState(), "g_sprites = { onLoadCWMSpr = function(p) loaded = p end }");
    ASSERT_TRUE(g_sprites.loadSpr("/both"));
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    EXPECT_EQ(g_sprites.getSpritesCount(), 3);
    lua_getglobal(g_lua.getCurrentState(), "loaded");
    EXPECT_STREQ(lua_tostring(g_lua.getCurrentState(), -1), "/both.cwm");
    lua_pop(g_lua.getCurrentState(), 1);

    const ImagePtr first = sprite(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(pixel(*first, 0), (std::array<uint8_t, 4>{ 3, 3, 3, 255 }));
    EXPECT_EQ(pixel(*sprite(2), 0), (std::array<uint8_t, 4>{ 2, 2, 2, 255 }));
    EXPECT_FALSE(sprite(3));
    EXPECT_FALSE(sprite(4));

    g_sprites.unload();
    EXPECT_EQ(g_sprites.getSpritesCount(), 0);
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    EXPECT_FALSE(sprite(1));
    EXPECT_TRUE(g_sprites.isLoaded());
}

TEST_F(SpriteManagerTest, CwmRefusalsNameTheirCause)
{
    struct Case
    {
        const char* name;
        uint8_t spriteSize;
        std::string file;
        std::string line;
    };
    std::string hugeIndex = cwmFile(1, 1, {});
    hugeIndex.replace(3, 4, "\xFF\xFF\xFF\xFF");
    const Case cases[] = {
        { "small sprites", 32, "whatever", "Change your sprite size to 64x64 or larger for CWM support '/bad.cwm'" },
        { "version", 64, cwmFile(2, 1, {}), "Invalid CWM file version - /bad.cwm" },
        { "no sprites", 64, cwmFile(1, 0, { { "1", "x" } }), "Failed to load sprites from '/bad.cwm' - no sprites" },
        { "id text", 64, cwmFile(1, 1, { { "x1", "x" } }), "Failed to load sprites from '/bad.cwm': stoi" },
        { "index past the end", 64, hugeIndex, "Failed to load sprites from '/bad.cwm': " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_gameHook.setSpriteSize(c.spriteSize);
        writeFile("bad.cwm", c.file);
        LogCapture log;
        EXPECT_FALSE(g_sprites.loadSpr("/bad"));
        EXPECT_FALSE(g_sprites.isLoaded());
        const std::string text = log.text();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

TEST_F(SpriteManagerTest, AsyncLoadingGivesEveryWorkerAHandle)
{
    g_app.setLoadingAsyncTexture(true);
    writeFile("w.spr", sprFile(1, { SprPixels().solid(0, 1024, Red).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/w"));
    std::vector<std::future<bool>> results;
    for (size_t i = 0; i < g_threadPool->getThreadCount() * 2; ++i)
        results.push_back(g_threadPool->submit([] {
            for (;;) {
                bool loading = false;
                if (ImagePtr image = g_sprites.getSpriteImage(1, loading))
                    return !image->hasTransparentPixel();
                if (!loading)
                    return false;
            }
        }));
    for (auto& result : results)
        EXPECT_TRUE(result.get());
    EXPECT_TRUE(sprite(1));
    EXPECT_TRUE(g_sprites.openSpriteStream());
}

}

#include "game/kit/datwriter.h"
#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"

#include "services/imagery/mapimagerysprites.h"
#include "services/imagery/mapimagerythings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

using namespace qentest;

namespace {

class MapImagerySourcesTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        setVersion(772);
    }

    // Items 100 to 102: a plain one, a 2 x 2 one with patterns, phases,
    // displacement and elevation, and one record more.
    void loadThings()
    {
        DatRecord big;
        big.attributes = std::string("\x18\x04\x00\x06\x00\x19\x08\x00", 8);
        DatFrameGroup& group = big.groups.front();
        group.width = 2;
        group.height = 2;
        group.exactSize = 64;
        group.layers = 1;
        group.patternX = 2;
        group.patternY = 1;
        group.patternZ = 1;
        group.phases = 3;
        group.sprites.resize(2 * 2 * 2 * 3);
        for (size_t i = 0; i < group.sprites.size(); ++i)
            group.sprites[i] = static_cast<uint32_t>(10 + i);
        std::vector<DatRecord> records{ plainDatRecord(1), big, plainDatRecord(3), plainDatRecord(4), plainDatRecord(5),
                                        plainDatRecord(6) };
        writeFile("things.dat", datFile(1, { 102, 1, 1, 1 }, records));
        ASSERT_TRUE(g_things.loadDat("/things"));
    }

    std::unique_ptr<MapImagery::Sprites> spritesOf(const std::string& name, const std::string& bytes)
    {
        writeFile(name, bytes);
        const std::string base = "/" + name.substr(0, name.find('.'));
        EXPECT_TRUE(g_sprites.loadSpr(base));
        FileStreamPtr stream = g_sprites.openSpriteStream();
        EXPECT_TRUE(stream);
        return std::make_unique<MapImagery::Sprites>(stream);
    }

    std::array<uint8_t, 4096> m_pixels{};
};

TEST_F(MapImagerySourcesTest, ThingsDescribeItemTypes)
{
    loadThings();
    MapImagery::Things things;
    const qen::mapimg::ThingInfo* info = things.getThing(101);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 2);
    EXPECT_EQ(info->height, 2);
    EXPECT_EQ(info->patternX, 2);
    EXPECT_EQ(info->patternY, 1);
    EXPECT_EQ(info->animationPhases, 3);
    EXPECT_EQ(info->displacementX, 4);
    EXPECT_EQ(info->displacementY, 6);
    EXPECT_EQ(info->elevation, 8);
    EXPECT_EQ(info->sprites.size(), 24u);
    // w + 2 (h + 2 (layer + 1 (px + 2 (py + 1 (pz + 1 phase))))), the phase wrapping at 3.
    EXPECT_EQ(info->spriteIndex(1, 1, 0, 1, 0, 0, 2), 1u + 2 * (1 + 2 * (0 + 1 * (1 + 2 * 2))));
    EXPECT_EQ(info->spriteIndex(1, 1, 0, 1, 0, 0, 5), info->spriteIndex(1, 1, 0, 1, 0, 0, 2));
    EXPECT_EQ(things.getThing(101), info);
    EXPECT_EQ(things.getThing(100)->sprites, std::vector<uint32_t>{ 1 });
}

TEST_F(MapImagerySourcesTest, ThingsRememberWhatHasNothingToDraw)
{
    loadThings();
    MapImagery::Things things;
    const uint32_t count = static_cast<uint32_t>(g_things.getThingTypes(ThingCategoryItem).size());
    ASSERT_EQ(count, 103u);
    for (const uint32_t id : { 0u, 99u, 65536u, count }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(things.getThing(id), nullptr);
    }
    // A larger item list loaded later is not asked again for ids already answered.
    std::vector<DatRecord> records(110, plainDatRecord(1));
    writeFile("more.dat", datFile(2, { 200, 1, 1, 1 }, records));
    ASSERT_TRUE(g_things.loadDat("/more"));
    EXPECT_EQ(things.getThing(count), nullptr);
    EXPECT_NE(things.getThing(count + 1), nullptr);
}

TEST_F(MapImagerySourcesTest, SpritesFromSprAndCwmFiles)
{
    const std::array<uint8_t, 4> Blue{ 10, 20, 200, 255 };
    const auto sprites = spritesOf("plain.spr", sprFile(1, { SprPixels().solid(0, 1024, Blue).bytes(), std::nullopt }));
    ASSERT_TRUE(sprites->getSprite(1, m_pixels.data()));
    EXPECT_TRUE(std::equal(Blue.begin(), Blue.end(), m_pixels.begin()));
    EXPECT_TRUE(std::equal(Blue.begin(), Blue.end(), m_pixels.end() - 4));
    m_pixels.fill(7);
    EXPECT_FALSE(sprites->getSprite(2, m_pixels.data()));
    EXPECT_FALSE(sprites->getSprite(0, m_pixels.data()));
    EXPECT_EQ(m_pixels[0], 7);

    g_gameHook.setSpriteSize(64);
    const auto cwm = spritesOf("sheet.cwm", cwmFile(1, 2, { { "1", pngOf(32, 32, { 1, 2, 3, 255 }) },
                                                           { "2", pngOf(64, 64, { 4, 5, 6, 255 }) } }));
    EXPECT_TRUE(g_sprites.isCwm());
    ASSERT_TRUE(cwm->getSprite(1, m_pixels.data()));
    EXPECT_EQ(m_pixels[0], 1);
    EXPECT_EQ(m_pixels[4095], 255);
    m_pixels.fill(7);
    EXPECT_FALSE(cwm->getSprite(2, m_pixels.data()));
    EXPECT_FALSE(cwm->getSprite(3, m_pixels.data()));
    EXPECT_TRUE(std::all_of(m_pixels.begin(), m_pixels.end(), [](uint8_t b) { return b == 7; }));
}

TEST_F(MapImagerySourcesTest, OnlyThirtyTwoPixelSpritesAreGiven)
{
    g_gameHook.setSpriteSize(64);
    const auto sprites = spritesOf("big.spr", sprFile(1, { SprPixels().solid(0, 4096, { 9, 9, 9, 255 }).bytes() }));
    m_pixels.fill(7);
    EXPECT_FALSE(sprites->getSprite(1, m_pixels.data()));
    EXPECT_TRUE(std::all_of(m_pixels.begin(), m_pixels.end(), [](uint8_t b) { return b == 7; }));
}

// Its own stream: the file cut short after loading gives nothing, no crash.
TEST_F(MapImagerySourcesTest, SpriteFileCutAfterLoadingGivesNothing)
{
    const std::string file = sprFile(1, { SprPixels().solid(0, 1024, { 1, 1, 1, 255 }).bytes(),
                                          SprPixels().solid(0, 1024, { 2, 2, 2, 255 }).bytes() });
    const auto sprites = spritesOf("cut.spr", file);
    ASSERT_TRUE(sprites->getSprite(1, m_pixels.data()));
    writeFile("cut.spr", file.substr(0, 20));
    m_pixels.fill(7);
    EXPECT_FALSE(sprites->getSprite(2, m_pixels.data()));
    EXPECT_EQ(m_pixels[0], 7);
    EXPECT_FALSE(sprites->getSprite(1, m_pixels.data()));
}

TEST_F(MapImagerySourcesTest, SecondStreamOnlyFromTheSpriteFileInUse)
{
    writeFile("late.spr", sprFile(1, { SprPixels().solid(0, 1, { 1, 1, 1, 255 }).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/late"));
    const FileStreamPtr stream = g_sprites.openSpriteStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->tell(), 0u);
    // Newer protocols take their sprites from the sheets.
    g_gameHook.setProtocolVersion(1281);
    EXPECT_FALSE(g_sprites.openSpriteStream());
    g_gameHook.setProtocolVersion(772);

    std::filesystem::remove(m_data.path() / "late.spr");
    EXPECT_EQ(errorOf([] { g_sprites.openSpriteStream(); }).rfind("unable to open file '/late.spr': ", 0), 0u);
}

}

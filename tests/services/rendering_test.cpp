#include "fakesources.h"

#include "graphics/textures/image.h"
#include "services/imagery/levels.h"
#include "services/imagery/renderregion.h"
#include "services/imagery/scaledspritecache.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qentest;
using namespace qen::mapimg;

namespace {

std::array<uint8_t, 3> rgbAt(const std::vector<uint8_t>& canvas, int side, int x, int y)
{
    const size_t at = static_cast<size_t>((y * side + x) * 3);
    return { canvas[at], canvas[at + 1], canvas[at + 2] };
}

uint64_t fnv(const uint8_t* data, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

TEST(ImageryLevels, ScaleChoosesTheLevelThatPaintsEnoughPixels)
{
    const std::pair<double, int> cases[] = { { 1.0, 5 }, { 1.5, 4 }, { 2.0, 4 }, { 2.5, 3 }, { 4.0, 3 }, { 8.0, 2 },
                                             { 16.0, 1 }, { 16.5, 0 }, { 0.99, -1 }, { 1 - 1e-10, 5 } };
    for (const auto& [scale, level] : cases)
        EXPECT_EQ(levelForScale(scale), level) << scale;
}

TEST(ImageryLevels, EveryLevelFillsTwoHundredFiftySixPixels)
{
    struct Case
    {
        int level;
        int pixels, halvings, side;
    };
    const Case cases[] = { { -1, 32, 0, 8 }, { 0, 32, 0, 8 }, { 3, 4, 0, 64 }, { 5, 1, 0, 256 },
                           { 6, 1, 1, 512 }, { 7, 1, 2, 1024 }, { 9, 1, 2, 1024 } };
    for (const Case& c : cases) {
        const LevelParams params = levelParams(c.level);
        EXPECT_EQ(params.pixelsPerTile, c.pixels) << c.level;
        EXPECT_EQ(params.halvings, c.halvings) << c.level;
        EXPECT_EQ(params.tilesPerSide, c.side) << c.level;
    }
    EXPECT_EQ(pictureKey(7, 6, 3, 9), uint64_t{ 7 } << 40 | uint64_t{ 6 } << 32 | 3 << 16 | 9);
}

TEST(ImageryRendering, RefusesParametersOutsideTheLimits)
{
    MapStacks stacks;
    MapThings things;
    FakeSprites sprites;
    ScaledSpriteCache cache(sprites);
    struct Case
    {
        const char* name;
        int z, x0, y0, d, e, h;
    };
    const Case cases[] = {
        { "halving at 2 pixels a tile", 0, 0, 0, 8, 2, 1 },
        { "6 tiles halved twice", 0, 0, 0, 6, 1, 2 },
        { "floor 16", 16, 0, 0, 8, 32, 0 },
        { "canvas over 4,096", 0, 0, 0, 129, 32, 0 },
        { "3 pixels a tile", 0, 0, 0, 8, 3, 0 },
        { "no tiles", 0, 0, 0, 0, 1, 0 },
        { "seven halvings", 0, 0, 0, 128, 1, 7 },
        { "origin past 0x100000", 0, 0x100001, 0, 8, 1, 0 },
        { "negative origin", 0, 0, -1, 8, 1, 0 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out{ 1, 2, 3 };
        EXPECT_FALSE(renderRegion(stacks, things, cache, c.z, c.x0, c.y0, c.d, c.e, c.h, out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(renderRegion(stacks, things, cache, 15, 0x100000, 0, 128, 32, 0, out));
    EXPECT_EQ(out.size(), 4096u * 4096 * 3);
}

TEST(ImageryScaledSprites, PremultipliedAndBoxFiltered)
{
    FakeSprites sprites;
    FakeSprites::Pixels& pixels = sprites.sprites[5];
    pixels.fill(0);
    // Top-left 2 x 2: one half-transparent orange pixel, three opaque whites.
    const uint8_t block[4][4] = { { 200, 100, 50, 128 }, { 255, 255, 255, 255 }, { 255, 255, 255, 255 }, { 255, 255, 255, 255 } };
    const size_t at[4] = { 0, 4, 32 * 4, 33 * 4 };
    for (int i = 0; i < 4; ++i)
        std::copy_n(block[i], 4, &pixels[at[i]]);
    ScaledSpriteCache cache(sprites);

    const ScaledSpritePtr full = cache.get(5, 32);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size, 32);
    EXPECT_EQ(std::vector<uint8_t>(full->pixels.begin(), full->pixels.begin() + 4),
              (std::vector<uint8_t>{ 100, 50, 25, 128 }));
    const ScaledSpritePtr half = cache.get(5, 16);
    ASSERT_TRUE(half);
    // ((100 + 3 x 255) + 2) / 4 and (128 + 3 x 255 + 2) / 4.
    EXPECT_EQ(half->pixels[0], (100 + 765 + 2) / 4);
    EXPECT_EQ(half->pixels[3], (128 + 765 + 2) / 4);
    EXPECT_EQ(half->pixels[4], 0);
    // Four pixels of 1,024 average to alpha 1 at size 1.
    ASSERT_TRUE(cache.get(5, 1));
    EXPECT_EQ(cache.get(5, 1)->pixels[3], (128 + 765 + 512) / 1024);

    // One opaque pixel at size 1 rounds to nothing; so does a clear sprite.
    sprites.sprites[6].fill(0);
    sprites.sprites[6][3] = 255;
    EXPECT_EQ(cache.get(6, 1), nullptr);
    sprites.sprites[7].fill(0);
    EXPECT_EQ(cache.get(7, 32), nullptr);
    const int reads = sprites.reads;
    EXPECT_EQ(cache.get(7, 32), nullptr);
    EXPECT_EQ(cache.get(99, 8), nullptr);
    EXPECT_EQ(cache.get(99, 8), nullptr);
    EXPECT_EQ(cache.get(5, 3), nullptr);
    EXPECT_EQ(sprites.reads, reads + 1);
}

TEST(ImageryScaledSprites, OnlyFullSizeEntriesAreEvicted)
{
    FakeSprites sprites;
    for (uint32_t id = 1; id <= 4; ++id)
        sprites.solid(id, { 9, 9, 9, 255 });
    ScaledSpriteCache cache(sprites, 2);
    const ScaledSpritePtr first = cache.get(1, 32);
    cache.get(1, 8);
    cache.get(2, 32);
    EXPECT_EQ(cache.get(1, 32), first);
    cache.get(3, 32);
    const int reads = sprites.reads;
    EXPECT_EQ(cache.get(1, 32), first);
    cache.get(1, 8);
    EXPECT_EQ(sprites.reads, reads);
    cache.get(2, 32);
    EXPECT_EQ(sprites.reads, reads + 1);
}

// Most tiles hold one of four items under a raised one; the rest are empty.
class PatternStacks : public StackSource
{
public:
    int getStack(int x, int y, const uint16_t*& out) override
    {
        out = nullptr;
        if (x < 0 || y < 0 || (x * 7 + y * 3) % 11 >= 6)
            return 0;
        m_ids = { static_cast<uint16_t>(100 + (x / 5 + y / 3) % 4), 104 };
        out = m_ids.data();
        return 2;
    }
    int isEmptyAt(int, int) override { return 0; }

private:
    std::array<uint16_t, 2> m_ids{};
};

class ImageryPainting : public ::testing::Test
{
protected:
    std::vector<uint8_t> paint(int x0, int y0, int d, int e, int h = 0)
    {
        std::vector<uint8_t> out;
        EXPECT_TRUE(renderRegion(m_stacks, m_things, m_cache, 7, x0, y0, d, e, h, out));
        return out;
    }

    MapStacks m_stacks;
    MapThings m_things;
    FakeSprites m_sprites;
    ScaledSpriteCache m_cache{ m_sprites };
};

TEST_F(ImageryPainting, StackedItemsRiseByAtMostTwentyFourPixels)
{
    m_sprites.solid(1, { 255, 0, 0, 255 });
    m_sprites.solid(2, { 0, 255, 0, 255 });
    m_sprites.solid(3, { 0, 0, 255, 255 });
    m_things.things = { { 100, plainThing(1, 16) }, { 101, plainThing(2, 16) }, { 102, plainThing(3, 16) } };
    m_stacks.tiles[{ 11, 21 }] = { 100, 101, 102 };
    const std::vector<uint8_t> canvas = paint(10, 20, 2, 32);
    const int side = 64;
    EXPECT_EQ(rgbAt(canvas, side, 32 + 31, 32 + 31), (std::array<uint8_t, 3>{ 255, 0, 0 }));
    EXPECT_EQ(rgbAt(canvas, side, 44, 44), (std::array<uint8_t, 3>{ 0, 255, 0 }));
    // The third item stands 24 pixels up, not 32.
    EXPECT_EQ(rgbAt(canvas, side, 8, 8), (std::array<uint8_t, 3>{ 0, 0, 255 }));
    EXPECT_EQ(rgbAt(canvas, side, 7, 7), (std::array<uint8_t, 3>{ 0, 0, 0 }));
    EXPECT_EQ(rgbAt(canvas, side, 16, 16), (std::array<uint8_t, 3>{ 0, 0, 255 }));
}

TEST_F(ImageryPainting, LargeItemsHangInFromBeyondTheArea)
{
    qen::mapimg::ThingInfo big;
    big.width = 2;
    big.height = 2;
    big.displacementX = 8;
    big.displacementY = 8;
    big.sprites = { 1, 2, 3, 4 };
    for (uint32_t id = 1; id <= 4; ++id)
        m_sprites.solid(id, { static_cast<uint8_t>(id * 50), 10, 10, 255 });
    m_things.things = { { 100, big } };
    // d = 4 at 4 pixels a tile: tile x0 + d + 1 lies past the area; its
    // left pieces still reach the last column.
    m_stacks.tiles[{ 5, 1 }] = { 100 };
    const std::vector<uint8_t> canvas = paint(0, 0, 4, 4);
    EXPECT_EQ(rgbAt(canvas, 16, 15, 0)[0], 200);
    EXPECT_EQ(rgbAt(canvas, 16, 15, 2)[0], 200);
    EXPECT_EQ(rgbAt(canvas, 16, 15, 3)[0], 100);
    EXPECT_EQ(rgbAt(canvas, 16, 15, 6)[0], 100);
    EXPECT_EQ(rgbAt(canvas, 16, 15, 7)[0], 0);
    EXPECT_EQ(rgbAt(canvas, 16, 14, 4)[0], 0);
}

TEST_F(ImageryPainting, BlendsOverWhatLiesBelow)
{
    m_sprites.solid(1, { 200, 0, 0, 255 });
    m_sprites.solid(2, { 0, 0, 255, 128 });
    m_things.things = { { 100, plainThing(1) }, { 101, plainThing(2) } };
    m_stacks.tiles[{ 0, 0 }] = { 100, 101 };
    const std::vector<uint8_t> canvas = paint(0, 0, 1, 1);
    // (200 x 127 + 127) / 255 + 0, and the premultiplied blue 128.
    EXPECT_EQ(rgbAt(canvas, 1, 0, 0), (std::array<uint8_t, 3>{ (200 * 127 + 127) / 255, 0, (255 * 128 + 127) / 255 }));
}

TEST_F(ImageryPainting, ItemsWithoutDrawingDataAreSkipped)
{
    m_sprites.solid(1, { 200, 0, 0, 255 });
    qen::mapimg::ThingInfo noPhases = plainThing(1);
    noPhases.animationPhases = 0;
    qen::mapimg::ThingInfo noPattern = plainThing(1);
    noPattern.patternX = 0;
    qen::mapimg::ThingInfo shortList = plainThing(1);
    shortList.width = 2;
    shortList.sprites = { 0 };
    m_things.things = { { 100, noPhases }, { 101, noPattern }, { 102, shortList } };
    m_stacks.tiles[{ 0, 0 }] = { 100, 101, 102, 103 };
    const std::vector<uint8_t> canvas = paint(0, 0, 2, 8);
    EXPECT_TRUE(std::all_of(canvas.begin(), canvas.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ImageryPainting, BlackStaysOpaqueOnlyOverItems)
{
    m_sprites.solid(1, { 0, 0, 0, 255 });
    m_things.things = { { 100, plainThing(1) } };
    m_stacks.tiles[{ 8 * 3, 8 * 2 }] = { 100 };
    const std::shared_ptr<Image> picture = makePicture(pictureKey(7, 0, 3, 2), m_stacks, m_things, m_cache);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->getSize(), Size(256, 256));
    const uint8_t* pixels = picture->getPixels().data();
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(pixels[(31 * 256 + 31) * 4 + 3], 255);
    EXPECT_EQ(pixels[(32 * 256 + 32) * 4 + 3], 0);
    EXPECT_EQ(pixels[(0 * 256 + 32) * 4], 0);
    EXPECT_EQ(makePicture(pictureKey(7, 5, 5000, 0), m_stacks, m_things, m_cache), nullptr);
}

// A synthetic floor: stacks in a repeating pattern of four colours with
// elevation, painted at each level into a picture, pinned by its hash.
TEST_F(ImageryPainting, SyntheticFloorPictures)
{
    for (uint32_t id = 1; id <= 4; ++id)
        m_sprites.solid(id, { static_cast<uint8_t>(id * 60), static_cast<uint8_t>(255 - id * 50), static_cast<uint8_t>(id * 17), 255 });
    m_sprites.sprites[5].fill(0);
    for (size_t i = 0; i < 16 * 32 * 4; i += 4)
        m_sprites.sprites[5][i + 2] = m_sprites.sprites[5][i + 3] = 200;
    for (uint16_t id = 100; id < 105; ++id)
        m_things.things[id] = plainThing(id - 99, id == 104 ? 8 : 0);
    PatternStacks stacks;

    struct Case
    {
        int level;
        uint64_t hash;
    };
    const Case cases[] = { { 0, 3347109298027265923ull }, { 5, 2271743097657323571ull }, { 6, 11677373595949076359ull },
                           { 7, 9205614572055608537ull } };
    for (const Case& c : cases) {
        const std::shared_ptr<Image> picture = makePicture(pictureKey(7, c.level, 0, 0), stacks, m_things, m_cache);
        ASSERT_TRUE(picture);
        if (c.level == 5) {
            // Tile (0, 0): item 100 under the half-blue raised one, blended.
            const uint8_t* p = picture->getPixels().data();
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{ 36, 125, 89, 255 }));
        }
        EXPECT_EQ(fnv(picture->getPixels().data(), picture->getPixels().size()), c.hash) << c.level;
    }

    // Level 6 is the one-pixel-a-tile canvas of 512 tiles averaged 2 x 2.
    std::vector<uint8_t> flat;
    ASSERT_TRUE(renderRegion(stacks, m_things, m_cache, 7, 0, 0, 512, 1, 0, flat));
    std::vector<uint8_t> halved;
    ASSERT_TRUE(renderRegion(stacks, m_things, m_cache, 7, 0, 0, 512, 1, 1, halved));
    for (int y = 0; y < 256; y += 37) {
        for (int x = 0; x < 256; x += 29) {
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += flat[static_cast<size_t>(((2 * y + dy) * 512 + 2 * x + dx) * 3 + c)];
                EXPECT_EQ(halved[static_cast<size_t>((y * 256 + x) * 3 + c)], (sum + 2) / 4) << x << "," << y;
            }
        }
    }
}

}

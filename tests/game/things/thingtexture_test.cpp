#include "game/things/thingdrawfixture.h"

#include "app/core/clock.h"
#include "app/core/threadpool.h"
#include "game/kit/assetmessages.h"
#include "game/kit/blockedpool.h"
#include "game/things/drawing/thingatlaslayout.h"
#include "net/gamefeature.h"

#include <future>

using namespace qentest;

namespace {

using ThingTextureTest = ThingDrawTest;

TEST_F(ThingTextureTest, AtlasPicksTheSmallestSquarestPowerOfTwo)
{
    struct Case
    {
        Size tiles;
        size_t cells;
        Size atlas;
    };
    const Case cases[] = {
        { { 1, 1 }, 4, { 2, 2 } },    // (4, 1) and (1, 4) have the same area
        { { 2, 2 }, 20, { 8, 16 } },  // the first of the equal shapes
        { { 1, 1 }, 1, { 1, 1 } },
        { { 3, 1 }, 3, { 4, 4 } },    // sides round up to powers of two
        { { 1, 1 }, 2000, { 32, 32 } }, // too many: the whole sprite size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiles.width << "x" << c.tiles.height << " x " << c.cells);
        EXPECT_EQ(ThingAtlasLayout(c.tiles, c.cells, 32).getTiles(), c.atlas);
    }
    const ThingAtlasLayout threeWide({ 3, 1 }, 3, 32);
    // 4 div 3: one cell a row.
    EXPECT_EQ(threeWide.cellOrigin(1), Point(0, 32));
    EXPECT_EQ(threeWide.cellOrigin(2), Point(0, 64));
}

TEST_F(ThingTextureTest, FourPatternsShareOneSquareAtlas)
{
    loadSprites({ full(Red), full(Green), full(Blue), full(Yellow) });
    const ThingTypePtr type = read(shaped(1, 1, 1, 4, 1, { 1, 2, 3, 4 }));
    const auto texture = textureOf(*type, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), Size(64, 64));

    const std::vector<TextureCell>& cells = type->getTexture(0).cells;
    ASSERT_EQ(cells.size(), 4u);
    const Point origins[] = { { 0, 0 }, { 32, 0 }, { 0, 32 }, { 32, 32 } };
    const Rgba colours[] = { Red, Green, Blue, Yellow };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].cellRect, Rect(origins[i], Size(32, 32)));
        EXPECT_EQ(cells[i].opaqueRect, cells[i].cellRect);
        EXPECT_EQ(cells[i].opaqueOffset, Point(0, 0));
        EXPECT_EQ(pixel(*texture, origins[i].x + 31, origins[i].y + 31), colours[i]);
    }
    EXPECT_EQ(type->getOpaque(), 1);
}

TEST_F(ThingTextureTest, CreatureMaskLayerFillsFourWhiteSlots)
{
    // The mask sprite holds eight rows of each mask colour.
    const std::string mask = SprPixels().solid(0, 256, Red).solid(0, 256, Green).solid(0, 256, Blue).solid(0, 256, Yellow).bytes();
    loadSprites({ full(Grey), mask });
    std::vector<uint32_t> sprites;
    for (int x = 0; x < 4; ++x) {
        sprites.insert(sprites.end(), 4, 1);
        sprites.insert(sprites.end(), 4, 2);
    }
    const ThingTypePtr type = read(shaped(2, 2, 2, 4, 1, sprites), ThingCategoryCreature);
    const auto texture = textureOf(*type, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), Size(256, 512));
    const std::vector<TextureCell>& cells = type->getTexture(0).cells;
    ASSERT_EQ(cells.size(), 20u);

    // Cell of slot l and pattern x: l * 4 + x, four cells a row.
    EXPECT_EQ(cells[3].cellRect, Rect(192, 0, 64, 64));
    EXPECT_EQ(pixel(*texture, 192 + 5, 5), Grey);
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        const TextureCell& cell = cells[static_cast<size_t>(slot * 4 + 1)];
        EXPECT_EQ(cell.cellRect, Rect(64, slot * 64, 64, 64));
        for (int band = 0; band < 4; ++band) {
            const Rgba expected = band == slot - 1 ? White : Clear;
            EXPECT_EQ(pixel(*texture, cell.cellRect.left() + 40, cell.cellRect.top() + band * 8 + 3), expected) << "band " << band;
        }
        // Each tile holds its band, so the box runs from the top tile's band
        // to the bottom tile's.
        EXPECT_EQ(cell.opaqueRect, Rect::fromCorners(64, slot * 64 + (slot - 1) * 8, 127, slot * 64 + 32 + (slot - 1) * 8 + 7));
    }
}

TEST_F(ThingTextureTest, ItemLayersPaintIntoOneCellInOrder)
{
    loadSprites({ full(Red), SprPixels().solid(0, 1, Blue).bytes() });
    const ThingTypePtr type = read(shaped(1, 1, 2, 1, 1, { 1, 2 }));
    const auto texture = textureOf(*type, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(type->getTexture(0).cells.size(), 1u);
    EXPECT_EQ(texture->getSize(), Size(32, 32));
    EXPECT_EQ(pixel(*texture, 0, 0), Blue);
    EXPECT_EQ(pixel(*texture, 5, 5), Red);
}

TEST_F(ThingTextureTest, TileZeroGoesToTheBottomRight)
{
    loadSprites({ full(Red), full(Blue), full(Green), SprPixels().solid(0, 1, Yellow).bytes() });
    // Tiles in the order (0, 0), (1, 0), (0, 1), (1, 1).
    const ThingTypePtr type = read(shaped(2, 2, 1, 1, 1, { 1, 2, 3, 4 }));
    const auto texture = textureOf(*type, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(pixel(*texture, 40, 40), Red);
    EXPECT_EQ(pixel(*texture, 5, 40), Blue);
    EXPECT_EQ(pixel(*texture, 40, 5), Green);
    EXPECT_EQ(pixel(*texture, 0, 0), Yellow);
    EXPECT_EQ(pixel(*texture, 5, 5), Clear);
    const TextureCell& cell = type->getTexture(0).cells.front();
    EXPECT_EQ(cell.cellRect, Rect(0, 0, 64, 64));
    EXPECT_EQ(cell.opaqueRect, cell.cellRect);
}

TEST_F(ThingTextureTest, CellsWithoutPixelsKeepAnInsideOutBox)
{
    loadSprites({ full(Red) });
    // Sprite 0 and an id past the sprite file are both missing.
    const ThingTypePtr type = read(shaped(1, 1, 1, 2, 1, { 0, 9 }));
    const auto texture = textureOf(*type, 0);
    ASSERT_TRUE(texture);
    for (const TextureCell& cell : type->getTexture(0).cells) {
        EXPECT_GT(cell.opaqueRect.left(), cell.opaqueRect.right());
        EXPECT_GT(cell.opaqueRect.top(), cell.opaqueRect.bottom());
    }
    EXPECT_EQ(type->getTexture(0).cells[1].opaqueRect, Rect::fromCorners(31, 63, 0, 32));

    // More cells than 32 x 32 tiles hold: the ones past the atlas stay empty.
    const ThingTypePtr crowded = read(shaped(1, 1, 1, 64, 1, std::vector<uint32_t>(64, 1)));
    DatRecord tall = shaped(1, 1, 1, 64, 1, std::vector<uint32_t>(64 * 20, 1));
    tall.groups.front().patternY = 20;
    const ThingTypePtr many = read(tall);
    const auto atlas = textureOf(*many, 0);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->getSize(), Size(1024, 1024));
    const std::vector<TextureCell>& cells = many->getTexture(0).cells;
    ASSERT_EQ(cells.size(), 1280u);
    EXPECT_EQ(cells[1023].opaqueRect, cells[1023].cellRect);
    EXPECT_GT(cells[1024].opaqueRect.left(), cells[1024].opaqueRect.right());
    EXPECT_EQ(textureOf(*crowded, 0)->getSize(), Size(256, 256));
}

TEST_F(ThingTextureTest, SizesNoAtlasFitsBuildNothingAndSayItOnce)
{
    loadSprites({ full(Red) });
    const ThingTypePtr flat = read(shaped(0, 1, 1, 1, 1, {}));
    appearances::Appearance unsized; // no sheet holds its sprite: size (-1, -1)
    unsized.set_id(100);
    addFrameGroup(unsized, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 1 });
    auto unknown = std::make_shared<ThingType>();
    unknown->unserializeAppearance(100, ThingCategoryItem, unsized);
    ASSERT_EQ(unknown->getSize(), Size(-1, -1));

    for (const ThingTypePtr& type : { flat, unknown }) {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
            type->draw(Point(0, 0), 0, 0, 0, 0, 0, Color::white, true, &m_lights);
        EXPECT_FALSE(textureOf(*type, 0));
        const std::string text = log.text();
        EXPECT_NE(text.find("has no texture: a side must be 1 to 32 tiles"), std::string::npos) << text;
        EXPECT_EQ(text.find("has no texture"), text.rfind("has no texture")) << text;
    }
    EXPECT_TRUE(m_target.adds().empty());
}

using qentest::BlockedPool;

TEST_F(ThingTextureTest, QueuedBuildAnswersEmptyUntilItEnds)
{
    loadSprites({ full(Red), SprPixels().solid(32 * 20, 1024 - 32 * 20, Blue).bytes() });
    const ThingTypePtr type = read(shaped(1, 1, 1, 1, 2, { 1, 2 }));
    g_app.setLoadingAsyncTexture(true);
    {
        BlockedPool pool;
        EXPECT_FALSE(textureOf(*type, 1));
        EXPECT_TRUE(type->isLoading());
        // The claim is taken: no second build starts, and nothing is known.
        EXPECT_FALSE(textureOf(*type, 0));
        EXPECT_EQ(type->getExactHeight(), 0);
        EXPECT_EQ(type->getExactSize(), 0);
        pool.release();
    }
    EXPECT_FALSE(type->isLoading());
    // One task built every phase.
    EXPECT_TRUE(type->getTextures()[0].texture.load());
    EXPECT_TRUE(type->getTextures()[1].texture.load());
    EXPECT_EQ(type->getExactHeight(), 32);
    EXPECT_EQ(type->getExactSize(0, 0, 0, 0, 1), 32);
    EXPECT_EQ(type->getTexture(1).cells.front().opaqueOffset, Point(0, 20));
}

// A type of a loaded file travels to the worker with an owner of its own:
// the build is queued, and the type outlives the registry until it ends.
TEST_F(ThingTextureTest, LoadedTypeQueuedBuildOutlivesItsRegistry)
{
    loadSprites({ full(Red) });
    writeFile("Tibia.dat", datFile(1, { 100, 0, 0, 0 }, { plainDatRecord(1) }));
    ASSERT_TRUE(g_things.loadDat("/Tibia"));
    const std::weak_ptr<ThingType> watched = g_things.getThingType(100, ThingCategoryItem);
    ThingType* const type = watched.lock().get();
    g_app.setLoadingAsyncTexture(true);
    {
        BlockedPool pool;
        EXPECT_FALSE(textureOf(*type, 0));
        EXPECT_TRUE(type->isLoading());
        g_things.clear();
        EXPECT_FALSE(watched.expired());
        pool.release();
    }
    EXPECT_TRUE(watched.expired());
    g_things.init();
}

class SheetTextureTest : public ThingDrawTest
{
protected:
    void SetUp() override
    {
        ThingDrawTest::SetUp();
        setVersion(1281);
        g_gameHook.setProtocolVersion(1281);
        m_sheet = std::make_shared<SpriteSheet>(1000, 1143, 0, "sheet.lzma");
        g_spriteAppearances.addSpriteSheet(m_sheet);
        g_spriteAppearances.setSpritesCount(1144);
        g_spriteAppearances.setPath("/things/");
        writeFile("things/sheet.lzma", sheetFile(sheetBitmap(numberedSheet(32, 32))));
    }

    ThingTypePtr object(std::vector<uint32_t> sprites, uint32_t phases = 1)
    {
        appearances::Appearance appearance;
        appearance.set_id(100);
        appearance.set_name("Sword");
        addFrameGroup(appearance, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, sprites, phases);
        auto type = std::make_shared<ThingType>();
        type->unserializeAppearance(100, ThingCategoryItem, appearance);
        return type;
    }

    SpriteSheetPtr m_sheet;
};

TEST_F(SheetTextureTest, ForegroundBuildsAtOnceOtherPoolsOnTheWorkers)
{
    g_app.setLoadingAsyncTexture(true);
    const ThingTypePtr type = object({ 1003 });
    m_target.setType(DrawPoolForeground);
    const auto texture = textureOf(*type, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(pixel(*texture, 0, 0), (Rgba{ 3, 0x40, 0x80, 255 }));

    const ThingTypePtr queued = object({ 1004 });
    m_target.setType(DrawPoolMap);
    BlockedPool pool;
    EXPECT_FALSE(textureOf(*queued, 0));
    pool.release();
    EXPECT_TRUE(textureOf(*queued, 0));
}

TEST_F(SheetTextureTest, MissingSheetSpriteIsLoggedAtEveryTry)
{
    const ThingTypePtr type = object({ 1003, 5000 }, 2);
    EXPECT_TRUE(textureOf(*type, 0));
    for (int i = 0; i < 2; ++i) {
        LogCapture log;
        EXPECT_FALSE(textureOf(*type, 1));
        EXPECT_NE(log.text().find("Failed to fetch sprite id 5000 for thing Sword (100, item), layer 0, pattern 0x0x0, frame 1"),
                  std::string::npos);
    }
}

TEST_F(SheetTextureTest, BusySheetStopsTheBuildWithoutALine)
{
    const ThingTypePtr type = object({ 1003 });
    m_sheet->state = SpriteSheet::Loading;
    {
        LogCapture log;
        EXPECT_FALSE(textureOf(*type, 0));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_FALSE(type->isLoading());
    m_sheet->state = SpriteSheet::NotLoaded;
    EXPECT_TRUE(textureOf(*type, 0));
}

TEST_F(ThingTextureTest, CustomImageTakesPhaseZeroOnly)
{
    writeFile("big.png", pngOf(64, 64, Green));
    writeFile("things.kvml", "items\n  100\n    image: /big.png\n  101\n    image: /missing.png\n");
    writeFile("things.spr", sprFile(1, { full(Red) }));
    ASSERT_TRUE(g_sprites.loadSpr("/things"));
    writeFile("Tibia.dat", datFile(1, { 101, 0, 0, 0 }, { shaped(1, 1, 1, 1, 2, { 1, 1 }), plainDatRecord(1) }));
    ASSERT_TRUE(g_things.loadDat("/Tibia"));
    ASSERT_TRUE(g_things.loadKvml("/things"));

    ThingType& type = *g_things.getThingType(100, ThingCategoryItem);
    const auto image = textureOf(type, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(64, 64));
    EXPECT_EQ(pixel(*image, 0, 0), Green);
    const auto sprite = textureOf(type, 1);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(pixel(*sprite, 0, 0), Red);

    LogCapture log;
    ThingType& broken = *g_things.getThingType(101, ThingCategoryItem);
    broken.draw(Point(32, 32), 0, 0, 0, 0, 0, Color::white, true, &m_lights);
    EXPECT_FALSE(textureOf(broken, 0));
    EXPECT_NE(log.text().find("Unable to load image '/missing.png"), std::string::npos);
}

TEST_F(ThingTextureTest, IdleReleaseDropsTexturesAfterAMinute)
{
    loadSprites({ full(Red) });
    g_clock.pinForTesting(1'000'000);
    g_clock.update();
    const ThingTypePtr type = read(shaped(1, 1, 1, 1, 2, { 1, 1 }));
    ASSERT_TRUE(textureOf(*type, 1));
    ASSERT_TRUE(textureOf(*type, 0));

    g_clock.pinForTesting(61'000'000);
    g_clock.update();
    EXPECT_FALSE(type->releaseIdleTextures(60000));
    EXPECT_TRUE(type->getTextures()[1].texture.load());
    g_clock.pinForTesting(61'001'000);
    g_clock.update();
    EXPECT_TRUE(type->releaseIdleTextures(60000));
    EXPECT_FALSE(type->getTextures()[0].texture.load());
    EXPECT_FALSE(type->getTextures()[1].texture.load());
    EXPECT_EQ(type->getTextures()[1].cells.size(), 1u);
    // Without a first-phase texture there is nothing to release.
    EXPECT_FALSE(type->releaseIdleTextures(0));
    EXPECT_TRUE(textureOf(*type, 0));
    g_clock.pinForTesting(-1);
    g_clock.update();
}

TEST_F(ThingTextureTest, IdleReleaseWalksFiveHundredTypesARun)
{
    loadSprites({ full(Red) });
    writeFile("Tibia.dat", datFile(1, { 699, 0, 0, 0 }, std::vector<DatRecord>(600, plainDatRecord(1))));
    ASSERT_TRUE(g_things.loadDat("/Tibia"));
    g_clock.pinForTesting(1'000'000);
    g_clock.update();
    for (uint16_t id = 100; id < 700; ++id)
        ASSERT_TRUE(textureOf(*g_things.getThingType(id, ThingCategoryItem), 0));

    GraphicalServices& graphics = g_app.getGraphicalServices();
    const GraphicalServices saved = graphics;
    graphics.thingTypeCount = [](uint8_t category) { return g_things.getThingTypeCount(category); };
    graphics.releaseIdleThingType = [](uint8_t category, size_t index, int64_t idleMillis) {
        g_things.releaseIdleTextures(category, index, idleMillis);
    };
    g_clock.pinForTesting(70'000'000);
    g_clock.update();
    g_app.releaseIdleThingTextures();
    graphics = saved;
    g_clock.pinForTesting(-1);
    g_clock.update();

    // Entries 0 to 499 of the item list: ids 100 to 499 lose their textures.
    EXPECT_FALSE(g_things.getThingType(499, ThingCategoryItem)->getTextures()[0].texture.load());
    EXPECT_TRUE(g_things.getThingType(500, ThingCategoryItem)->getTextures()[0].texture.load());
    EXPECT_TRUE(g_things.getThingType(699, ThingCategoryItem)->getTextures()[0].texture.load());
    EXPECT_EQ(g_things.getThingTypeCount(ThingCategoryItem), 700u);
    EXPECT_EQ(g_things.getThingTypeCount(ThingInvalidCategory), 0u);
}

}

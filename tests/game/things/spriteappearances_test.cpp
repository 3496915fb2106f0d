#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"
#include "graphics/textures/image.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qentest;

namespace {

class SpriteAppearancesTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    }

    // One sheet of the layout, sprite ids 1000 on, from "/things/sheet.lzma".
    SpriteSheetPtr registerSheet(int layout, int count)
    {
        g_spriteAppearances.unload();
        auto sheet = std::make_shared<SpriteSheet>(1000, 1000 + count - 1, layout, "sheet.lzma");
        g_spriteAppearances.addSpriteSheet(sheet);
        g_spriteAppearances.setSpritesCount(1000 + count);
        g_spriteAppearances.setPath("/things/");
        return sheet;
    }

    void writeSheet(const std::string& bitmap, std::optional<uint8_t> properties = {})
    {
        writeFile("things/sheet.lzma", sheetFile(bitmap, properties));
    }

    ImagePtr sprite(int id, bool* loadingOut = nullptr)
    {
        bool loading = false;
        ImagePtr image = g_spriteAppearances.getSpriteImage(id, loading);
        if (loadingOut)
            *loadingOut = loading;
        return image;
    }

    static std::array<uint8_t, 4> pixelAt(const Image& image, int x, int y)
    {
        const uint8_t* p = image.getPixels().data() + (static_cast<size_t>(y) * static_cast<size_t>(image.getSize().width) + static_cast<size_t>(x)) * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    TempDir m_write;
};

TEST_F(SpriteAppearancesTest, LayoutsCutTheSheetIntoTheirGrid)
{
    const SpriteSheet big(1, 36, 3, "");
    EXPECT_EQ(big.getSpriteSize(), Size(64, 64));
    EXPECT_EQ(big.getSpritesPerSheet(), 36);
    const SpriteSheet unknown(1, 1, 40, "");
    EXPECT_EQ(unknown.getSpriteSize(), Size(32, 32));
    EXPECT_EQ(unknown.getSpritesPerSheet(), 144);
    EXPECT_EQ(SpriteSheet(1, 1, 23, "").getSpriteSize(), Size(128, 384));
    EXPECT_EQ(SpriteSheet(1, 1, 35, "").getSpritesPerSheet(), 1);

    registerSheet(3, 36);
    writeSheet(sheetBitmap(numberedSheet(64, 64)));
    const ImagePtr image = sprite(1007);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(64, 64));
    // The second sprite of the second row.
    EXPECT_EQ(pixelAt(*image, 0, 0), (std::array<uint8_t, 4>{ 7, 0x40, 0x80, 255 }));
    EXPECT_EQ(pixelAt(*image, 63, 63), (std::array<uint8_t, 4>{ 7, 0x40, 0x80, 255 }));
    EXPECT_FALSE(image->hasTransparentPixel());
    EXPECT_FALSE(sprite(999));
    EXPECT_FALSE(sprite(0));
}

TEST_F(SpriteAppearancesTest, SheetsComeOutTopRowFirstWithoutTheColourKey)
{
    std::vector<uint8_t> pixels = numberedSheet(32, 32);
    pixels[0] = 9;                                    // top-left
    const size_t magenta = (5 * 384 + 5) * 4;
    pixels[magenta] = 255, pixels[magenta + 1] = 0, pixels[magenta + 2] = 255, pixels[magenta + 3] = 17;
    registerSheet(0, 144);
    writeSheet(sheetBitmap(pixels));
    const ImagePtr first = sprite(1000);
    ASSERT_TRUE(first);
    EXPECT_EQ(pixelAt(*first, 0, 0), (std::array<uint8_t, 4>{ 9, 0x40, 0x80, 255 }));
    EXPECT_EQ(pixelAt(*first, 5, 5), (std::array<uint8_t, 4>{ 0, 0, 0, 0 }));
    EXPECT_FALSE(first->hasTransparentPixel()); // one clear pixel is not enough
    EXPECT_EQ(pixelAt(*sprite(1143), 31, 31), (std::array<uint8_t, 4>{ 143, 0x40, 0x80, 255 }));
}

TEST_F(SpriteAppearancesTest, BrokenSheetsFailAndTryAgainLater)
{
    const std::string bitmap = sheetBitmap(numberedSheet(32, 32));
    const std::string whole = sheetFile(bitmap);
    std::string offset123 = bitmap;
    offset123[10] = 123;
    struct Case
    {
        const char* name;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        { "pixel offset 123", sheetFile(offset123), "sprite sheet image offset out of bounds" },
        { "a short bitmap", sheetFile(bitmap.substr(0, 1000)), "sprite sheet image offset out of bounds" },
        { "a bitmap too long", sheetFile(bitmap + "x"), "LZMA decompression failed" },
        { "properties 255", sheetFile(bitmap, 255), "failed to initialize lzma raw decoder result: " },
        { "a cut stream", whole.substr(0, whole.size() / 2), "LZMA decompression failed" },
        { "a cut header", std::string("\0\0\x70\x01", 4), "in file" },
        { "garbage", std::string(4000, '\x5A'), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpriteSheetPtr sheet = registerSheet(0, 144);
        writeFile("things/sheet.lzma", c.file);
        LogCapture log;
        bool loading = true;
        EXPECT_FALSE(sprite(1000, &loading));
        EXPECT_FALSE(loading);
        EXPECT_EQ(sheet->state.load(), SpriteSheet::NotLoaded);
        const std::string text = log.text();
        EXPECT_NE(text.find("Failed to load single sprite sheet 'sheet.lzma': " + c.error), std::string::npos) << text;
    }

    // Offset 122 is the largest that fits; the same sheet loads once fixed.
    const SpriteSheetPtr sheet = registerSheet(0, 144);
    writeSheet(bitmap);
    EXPECT_TRUE(sprite(1000));
    EXPECT_EQ(sheet->state.load(), SpriteSheet::Loaded);
}

TEST_F(SpriteAppearancesTest, MissingSheetLoadsOnceItExists)
{
    const SpriteSheetPtr sheet = registerSheet(0, 144);
    {
        LogCapture log;
        bool loading = true;
        EXPECT_FALSE(sprite(1000, &loading));
        EXPECT_FALSE(loading);
        EXPECT_EQ(log.text(), "");
    }
    writeSheet(sheetBitmap(numberedSheet(32, 32)));
    EXPECT_TRUE(sprite(1000));
}

TEST_F(SpriteAppearancesTest, SavingWritesOnlyWhatExists)
{
    registerSheet(0, 144);
    writeSheet(sheetBitmap(numberedSheet(32, 32)));
    g_spriteAppearances.saveSpriteToFile(5000, "/none.png");
    g_spriteAppearances.saveSheetToFileBySprite(5000, "/nosheet.png");
    EXPECT_FALSE(std::filesystem::exists(m_write.path() / "none.png"));
    EXPECT_FALSE(std::filesystem::exists(m_write.path() / "nosheet.png"));

    g_spriteAppearances.saveSpriteToFile(1001, "/one.png");
    g_spriteAppearances.saveSheetToFileBySprite(1001, "/sheet.png");
    const std::string one = readDiskFile(m_write.path() / "one.png");
    const std::string whole = readDiskFile(m_write.path() / "sheet.png");
    const ImagePtr oneImage = Image::loadFromMemory(reinterpret_cast<const uint8_t*>(one.data()), one.size());
    const ImagePtr wholeImage = Image::loadFromMemory(reinterpret_cast<const uint8_t*>(whole.data()), whole.size());
    ASSERT_TRUE(oneImage && wholeImage);
    EXPECT_EQ(oneImage->getSize(), Size(32, 32));
    EXPECT_EQ(wholeImage->getSize(), Size(384, 384));
    EXPECT_EQ(pixelAt(*oneImage, 0, 0), (std::array<uint8_t, 4>{ 1, 0x40, 0x80, 255 }));
}

}

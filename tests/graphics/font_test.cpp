#include "graphics/text/bitmapfont.h"
#include "graphics/imagefixtures.h"
#include "graphics/textures/texturemanager.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/kvml/kvmlnode.h"
#include "resources/vfs_session.h"

#include <gtest/gtest.h>

#include <set>

using namespace fixtures;

namespace {

constexpr int CellWidth = 8;
constexpr int CellHeight = 10;
constexpr int Height = 9; // glyph rows: one less than the cell
constexpr int Columns = 16;
constexpr int Rows = 14;

int inkWidth(int code) { return 1 + code % 6; }

// 16 x 14 cells from code 32; a cell has ink up to inkWidth(code) columns
// within the glyph rows, plus a stray pixel in the row below them that the
// measurement must not see.
Bytes gridPng(const std::set<int>& emptyCodes, int rows = Rows)
{
    const int width = Columns * CellWidth;
    const int height = rows * CellHeight;
    Bytes rgba(static_cast<size_t>(width) * height * 4, 0);
    const auto put = [&](int x, int y) { rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] = 255; };
    for (int k = 0; k < Columns * rows; ++k) {
        const int code = 32 + k;
        const int x0 = CellWidth * (k % Columns);
        const int y0 = CellHeight * (k / Columns);
        put(x0 + CellWidth - 1, y0 + CellHeight - 1);
        if (emptyCodes.contains(code))
            continue;
        put(x0, y0);
        put(x0 + inkWidth(code) - 1, y0 + code % Height);
    }
    return rgbaPng(width, height, rgba);
}

class BitmapFontLoad : public VfsSession
{
protected:
    void SetUp() override
    {
        VfsSession::SetUp();
        g_textures.init();
        writeFont("fonts/grid.png", gridPng({ '#' }));
    }
    void TearDown() override
    {
        g_textures.terminate();
        VfsSession::TearDown();
    }

    void writeFont(const std::string& name, const Bytes& png) { writeDisk(dataDir() / name, std::string(png.begin(), png.end())); }

    // Loads a description whose lines follow "Font" (texture relative to the file).
    BitmapFontPtr load(const std::string& lines, const std::string& file = "fonts/test.kvfont")
    {
        writeDisk(dataDir() / file, "Font\n  name: test\n" + lines);
        const auto doc = KVMLDocument::parse("/" + file);
        auto font = std::make_shared<BitmapFont>("test");
        font->load(doc->at("Font"));
        return font;
    }

    static std::string basic(const std::string& extra = {})
    {
        return "  texture: grid\n  glyph-size: 8 10\n  height: 9\n" + extra;
    }

    static Rect cellRect(int code, int width)
    {
        const int k = code - 32;
        return Rect(CellWidth * (k % Columns), CellHeight * (k / Columns), width, Height);
    }
};

TEST_F(BitmapFontLoad, DefaultsCellsAndMeasuredWidths)
{
    const auto font = load(basic());
    EXPECT_EQ(font->getFirstGlyph(), 32);
    EXPECT_EQ(font->getYOffset(), 0);
    EXPECT_EQ(font->getGlyphSpacing(), Size(0, 0));
    EXPECT_EQ(font->getGlyphHeight(), Height);
    EXPECT_TRUE(font->isIntegerScale());
    ASSERT_TRUE(font->getTexture());

    struct Row
    {
        int glyph;
        int cell;
        bool present;
    };
    // 'A', '~', é, € (cp1252 0x80), Š (0x8A), Ÿ (0x9F)
    for (const Row& row : { Row{ 'A', 'A', true }, Row{ '~', '~', true }, Row{ 233, 233, true }, Row{ 402, 128, true },
                            Row{ 352, 138, true }, Row{ 376, 159, true } }) {
        SCOPED_TRACE(row.glyph);
        EXPECT_EQ(font->isGlyphPresent(row.glyph), row.present);
        const int width = inkWidth(row.cell);
        EXPECT_EQ(font->getGlyphSize(row.glyph), Size(width, Height));
        EXPECT_EQ(font->getGlyphAdvance(row.glyph), width);
        EXPECT_EQ(font->getGlyphTextureCoords(row.glyph), cellRect(row.cell, width));
    }

    // An empty cell is absent and as wide as the cell.
    EXPECT_FALSE(font->isGlyphPresent('#'));
    EXPECT_EQ(font->getGlyphSize('#'), Size(CellWidth, Height));
    // Space: present, space-width (the cell width by default); glyph 127 one wide; line feed.
    EXPECT_TRUE(font->isGlyphPresent(' '));
    EXPECT_EQ(font->getGlyphAdvance(' '), CellWidth);
    EXPECT_EQ(font->getGlyphSize(127).width, 1);
    EXPECT_EQ(font->getGlyphSize(10), Size(1, Height));
    // Below the first glyph nothing was touched.
    EXPECT_EQ(font->getGlyphSize(31), Size(-1, -1));

    // Ā has no cell (224 cells end at 255) and takes A's look, staying absent.
    EXPECT_FALSE(font->isGlyphPresent(256));
    EXPECT_EQ(font->getGlyphTextureCoords(256), font->getGlyphTextureCoords('A'));
    EXPECT_EQ(font->getGlyphAdvance(256), font->getGlyphAdvance('A'));
}

TEST_F(BitmapFontLoad, KeysOverrideDefaults)
{
    const auto font = load(basic("  space-width: 3\n  y-offset: 2\n  first-glyph: 33\n  spacing: 1 2\n  fixed-glyph-width: 5\n"));
    EXPECT_EQ(font->getYOffset(), 2);
    EXPECT_EQ(font->getFirstGlyph(), 33);
    EXPECT_EQ(font->getGlyphSpacing(), Size(1, 2));
    // The space takes the space width, but below the first glyph it has no cell and so no advance.
    EXPECT_EQ(font->getGlyphSize(' ').width, 3);
    EXPECT_EQ(font->getGlyphAdvance(' '), 0);
    // Cells now start at 33: 'A' sits one cell earlier.
    EXPECT_EQ(font->getGlyphTextureCoords('A'), Rect(cellRect('A' - 1, 5).topLeft(), Size(5, Height)));
    // The fixed width holds for every glyph with a cell; presence still follows the ink.
    EXPECT_EQ(font->getGlyphSize('B'), Size(5, Height));
    EXPECT_EQ(font->getGlyphSize('$'), Size(5, Height)); // '$' sits in the '#' cell, which is empty
    EXPECT_FALSE(font->isGlyphPresent('$'));
}

TEST_F(BitmapFontLoad, Encodings)
{
    LogCapture log;
    const auto cp1252 = load(basic());
    const auto latin1 = load(basic("  glyph-encoding: latin1\n"));
    const auto iso = load(basic("  glyph-encoding: iso-8859-1\n"));
    EXPECT_TRUE(log.empty());
    const auto wrong = load(basic("  glyph-encoding: Latin1\n"));
    EXPECT_TRUE(log.contains("font 'test': unknown glyph-encoding 'Latin1', using cp1252"));
    for (int g = 0; g < BitmapFont::GlyphCount; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(latin1->getGlyphTextureCoords(g), iso->getGlyphTextureCoords(g));
        EXPECT_EQ(wrong->getGlyphTextureCoords(g), cp1252->getGlyphTextureCoords(g));
    }
    // Latin-1 has no € cell: 402 falls back to E.
    EXPECT_FALSE(latin1->isGlyphPresent(402));
    EXPECT_EQ(latin1->getGlyphTextureCoords(402), latin1->getGlyphTextureCoords('E'));
    // ...and cell 128 is U+0080, which has no glyph use; Š has no cell either.
    EXPECT_FALSE(latin1->isGlyphPresent(352));

    const auto cp1250 = load(basic("  glyph-encoding: cp1250\n"));
    EXPECT_EQ(cp1250->getGlyphTextureCoords(346), cellRect(140, inkWidth(140))); // Ś
    EXPECT_EQ(cp1250->getGlyphTextureCoords(352), cellRect(138, inkWidth(138))); // Š
    EXPECT_TRUE(cp1250->isGlyphPresent(346));
    EXPECT_FALSE(cp1250->isGlyphPresent(224)); // à: no cell, draws as a
    EXPECT_EQ(cp1250->getGlyphTextureCoords(224), cp1250->getGlyphTextureCoords('a'));
    EXPECT_TRUE(cp1250->isGlyphPresent(0xE1)); // á is at its Latin-1 place
}

TEST_F(BitmapFontLoad, MissingGlyphs)
{
    const auto font = load(basic());
    using List = std::vector<std::string>;
    EXPECT_EQ(font->getMissingGlyphs("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 "), (List{ "\xC5\xBC", "\xC5\x82", "\xC4\x87" }));
    // Each reported once; skipped characters never.
    EXPECT_EQ(font->getMissingGlyphs("\xC5\xBC\xC5\xBC\t\x7F\xC2\xA0\xC2\xAD\xE2\x80\x8B"), (List{ "\xC5\xBC" }));
    EXPECT_TRUE(font->getMissingGlyphs("\x80").empty()); // € has ink
    // Beyond the tables: always; U+FFFD while glyph 404 is absent.
    EXPECT_EQ(font->getMissingGlyphs("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xEF\xBF\xBD"), (List{ "\xF0\x9F\x98\x80", "\xEF\xBF\xBD" }));
    font->setGlyphPresent(404, true);
    EXPECT_EQ(font->getMissingGlyphs("\xF0\x9F\x98\x80\xEF\xBF\xBD"), (List{ "\xF0\x9F\x98\x80" }));
    // A stray Latin-1 byte is reported in its UTF-8 form.
    EXPECT_EQ(font->getMissingGlyphs("#"), (List{ "#" }));

    writeFont("fonts/noeuro.png", gridPng({ 128 }));
    const auto noEuro = load("  texture: noeuro\n  glyph-size: 8 10\n  height: 9\n");
    EXPECT_EQ(noEuro->getMissingGlyphs("\x80"), (List{ "\xE2\x82\xAC" }));
}

TEST_F(BitmapFontLoad, FallbacksFollowTheChain)
{
    // No en dash (0x96) and no em dash (0x97): the em dash looks like '-'.
    writeFont("fonts/nodash.png", gridPng({ 0x96, 0x97, 'e', 233 }));
    const auto font = load("  texture: nodash\n  glyph-size: 8 10\n  height: 9\n");
    EXPECT_EQ(font->getGlyphTextureCoords(388), font->getGlyphTextureCoords('-'));
    EXPECT_FALSE(font->isGlyphPresent(388));
    // é without e draws as the question mark.
    EXPECT_EQ(font->getGlyphTextureCoords(233), font->getGlyphTextureCoords('?'));

    // Without a question mark either, é stays as it was.
    writeFont("fonts/noquestion.png", gridPng({ 'e', 233, '?' }));
    const auto bare = load("  texture: noquestion\n  glyph-size: 8 10\n  height: 9\n");
    EXPECT_EQ(bare->getGlyphTextureCoords(233), cellRect(233, CellWidth));
}

TEST_F(BitmapFontLoad, BadDescriptions)
{
    LogCapture log;
    for (const char* lines : { "  glyph-size: 8 10\n  height: 9\n", "  texture: grid\n  height: 9\n", "  texture: grid\n  glyph-size: 8 10\n",
                               "  texture: grid\n  glyph-size: eight\n  height: 9\n", "  texture: grid\n  glyph-size: 8 10\n  height: 9\n  first-glyph: -1\n",
                               // Metrics no texture could hold, whose cell positions would not fit an int.
                               "  texture: grid\n  glyph-size: -01346381892 10\n  height: 9\n", "  texture: grid\n  glyph-size: 8 10\n  height: 2147483647\n",
                               "  texture: grid\n  glyph-size: 8 10\n  height: 9\n  spacing: 0 -20000\n",
                               "  texture: grid\n  glyph-size: 8 10\n  height: 9\n  fixed-glyph-width: 99999\n" }) {
        SCOPED_TRACE(lines);
        EXPECT_THROW(load(lines), KVMLException);
    }

    // A cell width below 1 counts as 1 for the grid; the font still loads.
    const auto thin = load("  texture: grid\n  glyph-size: -2 10\n  height: 9\n");
    EXPECT_EQ(thin->getGlyphTextureCoords('!').x1, -2);

    // A first glyph past the tables: no cells at all.
    const auto high = load(basic("  first-glyph: 405\n"));
    EXPECT_EQ(high->getGlyphTextureCoords('A'), Rect());
    EXPECT_FALSE(high->isGlyphPresent('A'));

    // A texture lower than one cell: no rows, no cells.
    writeFont("fonts/flat.png", gridPng({}, 1));
    const auto flat = load("  texture: flat\n  glyph-size: 8 20\n  height: 9\n");
    EXPECT_EQ(flat->getGlyphSize('A'), Size(-1, -1));
    EXPECT_TRUE(flat->isGlyphPresent(' '));

    // A texture that cannot be had: a font without glyphs that still lays out.
    const auto none = load("  texture: nowhere\n  glyph-size: 8 10\n  height: 9\n");
    EXPECT_FALSE(none->getTexture());
    EXPECT_FALSE(none->isGlyphPresent(' '));
    EXPECT_EQ(none->calculateTextRectSize("AB"), Size(0, Height));
    EXPECT_TRUE(log.contains("Unable to load texture"));
}

}

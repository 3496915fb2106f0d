#include "graphics/imagefixtures.h"
#include "graphics/textures/imagelimits.h"
#include "graphics/ttffixtures.h"
#include "graphics/text/ttffontbuilder.h"
#include "graphics/text/ttfloader.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cmath>
#include <set>

using namespace fixtures;

namespace {

TEST(TTFOptionsParse, KeysValuesAndWarnings)
{
    struct Row
    {
        const char* text;
        int size;
        int strokeWidth;
        bool antialias;
        TTFHinting hinting;
        const char* warning; // empty: none
    };
    const Row rows[] = {
        { "size=0 stroke-width=-3 antialias=off hinting=light", 1, 0, false, TTFHinting::Light, "" },
        { "bold", 12, 0, true, TTFHinting::Normal, "TTF option 'bold' ignored (expected key=value)" },
        { "weight=700", 12, 0, true, TTFHinting::Normal, "TTF option 'weight' unknown" },
        { "hinting=slight", 12, 0, true, TTFHinting::Normal, "TTF hinting 'slight' unknown, using normal" },
        { "size=12px", 12, 0, true, TTFHinting::Normal, "" },
        { "  size=20\tstroke-width=2  antialias=yes hinting=none ", 20, 2, true, TTFHinting::None, "" },
        { "size=-5 stroke-width=x antialias=0", 1, 0, false, TTFHinting::Normal, "" },
        { "size= Size=30 size=1-2", 1, 0, true, TTFHinting::Normal, "TTF option 'Size' unknown" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        LogCapture log;
        TTFOptions options;
        TTFLoader::parseOptions(row.text, options);
        EXPECT_EQ(options.size, row.size);
        EXPECT_EQ(options.strokeWidth, row.strokeWidth);
        EXPECT_EQ(options.antialias, row.antialias);
        EXPECT_EQ(options.hinting, row.hinting);
        const auto lines = log.lines();
        if (*row.warning) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, Fw::LogWarning);
            EXPECT_EQ(lines[0].text, row.warning);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(TTFOptionsParse, StrokeColorAndHintingWords)
{
    TTFOptions options;
    TTFLoader::parseOptions("stroke-color=#ff000080", options);
    EXPECT_EQ(options.strokeColor, Color(255, 0, 0, 128));

    struct Row
    {
        const char* word;
        TTFHinting hinting;
        bool recognized;
    };
    for (const Row& row : { Row{ "none", TTFHinting::None, true }, Row{ "off", TTFHinting::None, true },
                            Row{ "false", TTFHinting::None, true }, Row{ "light", TTFHinting::Light, true },
                            Row{ "normal", TTFHinting::Normal, true }, Row{ "full", TTFHinting::Normal, true },
                            Row{ "true", TTFHinting::Normal, true }, Row{ "Light", TTFHinting::Normal, false },
                            Row{ "", TTFHinting::Normal, false } }) {
        bool recognized = !row.recognized;
        EXPECT_EQ(TTFLoader::parseHinting(row.word, &recognized), row.hinting) << row.word;
        EXPECT_EQ(recognized, row.recognized) << row.word;
    }
}

TEST(TTFFontKey, Rows)
{
    const auto options = [](int size, int strokeWidth, Color color, bool antialias, TTFHinting hinting) {
        TTFOptions o;
        o.size = size;
        o.strokeWidth = strokeWidth;
        o.strokeColor = color;
        o.antialias = antialias;
        o.hinting = hinting;
        return o;
    };
    const Color black(0, 0, 0, 255);
    struct Row
    {
        const char* name;
        TTFOptions options;
        const char* key;
    };
    const Row rows[] = {
        { "fonts/Sample.ttf", options(12, 1, black, true, TTFHinting::Normal), "Sample_12_s1_000000ff" },
        { "fonts\\Sample.TTF", options(10, 0, black, false, TTFHinting::None), "Sample_10_mono_hnone" },
        { ".ttf", options(12, 0, black, true, TTFHinting::Normal), "_12" },
        { "fonts/", options(12, 0, black, true, TTFHinting::Light), "_12_hlight" },
        { "a.b/c\\my.font.otf", options(9, 2, Color(255, 128, 0, 64), true, TTFHinting::Normal), "my.font_9_s2_ff800040" },
        { "Plain", options(8, 0, black, true, TTFHinting::Normal), "Plain_8" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(TTFLoader::makeFontKey(row.name, row.options), row.key) << row.name;
}

TEST(TTFCandidates, Order)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(TTFLoader::candidatePaths("verdana"), (List{ "verdana.ttf", "/data/fonts/ttf/verdana.ttf", "data/fonts/ttf/verdana.ttf" }));
    EXPECT_EQ(TTFLoader::candidatePaths("x.OTF"), (List{ "x.OTF", "/data/fonts/ttf/x.OTF", "data/fonts/ttf/x.OTF" }));
    EXPECT_EQ(TTFLoader::candidatePaths(".ttf"), (List{ ".ttf", "/data/fonts/ttf/.ttf", "data/fonts/ttf/.ttf" }));
    EXPECT_EQ(TTFLoader::candidatePaths("otf"), (List{ "otf.ttf", "/data/fonts/ttf/otf.ttf", "data/fonts/ttf/otf.ttf" }));
    EXPECT_EQ(TTFLoader::candidatePaths("/fonts/x.otf"), (List{ "/fonts/x.otf" }));
}

TEST(TTFScale, FactorFollowsTheHudScale)
{
    for (const auto& [scale, factor] : { std::pair{ 1.0f, 1 }, { 1.005f, 1 }, { 1.5f, 2 }, { 2.0f, 2 }, { 2.02f, 3 }, { 4.0f, 3 },
                                         { 0.5f, 1 } })
        EXPECT_EQ(TTFLoader::scaleFactorFor(scale), factor) << scale;
}

// Synthetic glyph lists: the builder's metrics and texture layout.
GlyphBitmap box(int index, int width, int height, int left, int top, int advance)
{
    GlyphBitmap glyph;
    glyph.index = index;
    glyph.fill = { width, height, left, top, std::vector<uint8_t>(static_cast<size_t>(width) * height, 255) };
    glyph.advance = advance;
    return glyph;
}

TEST(TTFFontBuilder, NoPixelsGiveAOnePixelTexture)
{
    GlyphList glyphs{ box(33, 0, 0, 0, 0, 4), box(65, 0, 0, 0, 0, 0) };
    const auto metrics = ttffontbuilder::measure(glyphs, 10 * 64, 13 * 64);
    EXPECT_GE(metrics.glyphHeight, 2);
    BitmapFont font("empty");
    ttffontbuilder::build(font, glyphs, metrics, 1, TTFOptions());
    ASSERT_TRUE(font.getTexture());
    EXPECT_EQ(font.getTexture()->getSize(), Size(1, 1));
    EXPECT_TRUE(font.isGlyphPresent(33));
    EXPECT_EQ(font.getGlyphSize(33), Size(0, 0));
    EXPECT_EQ(font.getGlyphAdvance(33), 4);
    EXPECT_EQ(font.getGlyphAdvance(65), 0);

    const auto none = ttffontbuilder::measure({}, 0, 0);
    EXPECT_EQ(none.glyphHeight, 4); // capTop 1: centre 0, half 1
}

TEST(TTFFontBuilder, GridOfThirtyTwoColumns)
{
    GlyphList glyphs;
    for (int i = 0; i < 33; ++i)
        glyphs.push_back(box(33 + i, 3 + i % 4, 5 + i % 3, 1, 7, 0));
    const auto metrics = ttffontbuilder::measure(glyphs, 8 * 64, 10 * 64);
    BitmapFont font("grid");
    ttffontbuilder::build(font, glyphs, metrics, 1, TTFOptions());
    const int cellWidth = 6 + 2;
    const int cellHeight = 7 + 2;
    EXPECT_EQ(font.getTexture()->getSize(), Size(cellWidth * 32, cellHeight * 2));
    EXPECT_EQ(font.getGlyphTextureCoords(33), Rect(0, 0, 3, 5));
    EXPECT_EQ(font.getGlyphTextureCoords(34), Rect(cellWidth, 0, 4, 6));
    EXPECT_EQ(font.getGlyphTextureCoords(33 + 32), Rect(0, cellHeight, 3, 7));
    // A zero advance is the glyph's right edge.
    EXPECT_EQ(font.getGlyphAdvance(34), 1 + 4);
    EXPECT_EQ(font.getGlyphOffset(34).x, 1);
    EXPECT_EQ(font.getGlyphOffset(34).y, metrics.baselineRow - 7);
}

TEST(TTFFontBuilder, DoubledRenderingKeepsScreenSizes)
{
    // The same 4 x 6 glyph at factor 2 is 8 x 12 texture pixels; an odd
    // bearing spreads it over one more screen pixel.
    const ttffontbuilder::Metrics metrics{ 12, 9 };
    BitmapFont font("double");
    ttffontbuilder::build(font, { box(33, 8, 12, 0, 18, 10), box(34, 8, 12, 1, 18, 10) }, metrics, 2, TTFOptions());
    EXPECT_EQ(font.getTextureScale(), 2);
    EXPECT_EQ(font.getGlyphSize(33), Size(4, 6));
    EXPECT_EQ(font.getGlyphTextureCoords(33), Rect(0, 0, 8, 12));
    EXPECT_EQ(font.getGlyphSize(34), Size(5, 6));
    EXPECT_EQ(font.getGlyphOffset(33), Point(0, 0));
    // Cells are as wide as the widest glyph in texture pixels, plus 2.
    EXPECT_EQ(font.getGlyphTextureCoords(34).topLeft(), Point(12, 0));
}

class TTFLoad : public TTFSession
{
protected:
    void SetUp() override
    {
        TTFSession::SetUp();
        installFont("DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
    }

    static TTFOptions sized(int size)
    {
        TTFOptions options;
        options.size = size;
        return options;
    }
};

// Every glyph with pixels, in index order, as the loader placed it.
std::vector<int> placedGlyphs(const BitmapFont& font)
{
    std::vector<int> placed;
    for (int g = 33; g < BitmapFont::GlyphCount; ++g) {
        if (g != 127 && font.isGlyphPresent(g) && font.getGlyphSize(g).width > 0)
            placed.push_back(g);
    }
    return placed;
}

TEST_F(TTFLoad, MetricsAndTables)
{
    const auto font = TTFLoader::load("fonts/DejaVuSans", sized(12));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getName(), "DejaVuSans_12");
    EXPECT_EQ(font->getFirstGlyph(), 32);
    EXPECT_EQ(font->getTextureScale(), 1);
    EXPECT_FALSE(font->isIntegerScale());
    EXPECT_EQ(font->getGlyphSpacing(), Size(0, 0));
    const int height = font->getGlyphHeight();
    EXPECT_EQ(height % 2, 0);
    EXPECT_GE(height, 12);
    EXPECT_LE(height, 36);

    EXPECT_TRUE(font->isGlyphPresent(' '));
    EXPECT_EQ(font->getGlyphSize(' '), Size(0, 0));
    EXPECT_GE(font->getGlyphAdvance(' '), static_cast<int>(std::lround(12 * 0.3)));
    EXPECT_EQ(font->getGlyphSize('\n'), Size(1, height));
    EXPECT_EQ(font->getGlyphAdvance('\n'), 0);
    EXPECT_EQ(font->getGlyphSize(127).width, 1);
    EXPECT_EQ(font->getGlyphAdvance(127), 1);

    // Every glyph lies inside the glyph box, and the optical centre of "H"
    // is near the middle of it.
    for (int g : placedGlyphs(*font)) {
        EXPECT_GE(font->getGlyphOffset(g).y, 0) << g;
        EXPECT_LE(font->getGlyphOffset(g).y + font->getGlyphSize(g).height, height) << g;
        EXPECT_GT(font->getGlyphAdvance(g), 0) << g;
    }
    const int hMiddle2 = 2 * font->getGlyphOffset('H').y + font->getGlyphSize('H').height;
    EXPECT_NEAR(hMiddle2, height, 3);
    EXPECT_GT(font->getGlyphSize('H').height, font->getGlyphSize('x').height);
    EXPECT_GT(font->getGlyphOffset('p').y + font->getGlyphSize('p').height, font->getGlyphOffset('H').y + font->getGlyphSize('H').height);
    // Extra glyph codes map to their characters: the euro sign and the replacement character.
    EXPECT_GT(font->getGlyphSize(402).width, 0);
    EXPECT_TRUE(font->isGlyphPresent(404));
}

TEST_F(TTFLoad, TextureLayout)
{
    const auto font = TTFLoader::load("fonts/DejaVuSans.ttf", sized(14));
    ASSERT_TRUE(font);
    const std::vector<int> placed = placedGlyphs(*font);
    ASSERT_GT(placed.size(), 300u);
    int maxWidth = 0;
    int maxHeight = 0;
    for (int g : placed) {
        maxWidth = std::max(maxWidth, font->getGlyphSize(g).width);
        maxHeight = std::max(maxHeight, font->getGlyphSize(g).height);
    }
    const int cellWidth = maxWidth + 2;
    const int cellHeight = maxHeight + 2;
    const int rows = static_cast<int>((placed.size() + 31) / 32);
    ASSERT_TRUE(font->getTexture());
    EXPECT_FALSE(font->getTexture()->getId()); // made without GL, created by the draw code
    EXPECT_TRUE(font->getTexture()->hasImage());
    EXPECT_TRUE(font->getTexture()->isSmooth());
    EXPECT_EQ(font->getTexture()->getSize(), Size(cellWidth * 32, cellHeight * rows));
    for (size_t k = 0; k < placed.size(); ++k) {
        const int g = placed[k];
        const Point cell(static_cast<int>(k % 32) * cellWidth, static_cast<int>(k / 32) * cellHeight);
        EXPECT_EQ(font->getGlyphTextureCoords(g), Rect(cell, font->getGlyphSize(g))) << g;
    }
}

TEST_F(TTFLoad, StrokeMonoAndHinting)
{
    const auto plain = TTFLoader::load("fonts/DejaVuSans.ttf", sized(12));
    TTFOptions stroked = sized(12);
    stroked.strokeWidth = 2;
    const auto outlined = TTFLoader::load("fonts/DejaVuSans.ttf", stroked);
    ASSERT_TRUE(plain && outlined);
    EXPECT_EQ(outlined->getName(), "DejaVuSans_12_s2_000000ff");
    EXPECT_EQ(outlined->getGlyphAdvance('H'), plain->getGlyphAdvance('H') + 2);
    EXPECT_GE(outlined->getGlyphSize('H').width, plain->getGlyphSize('H').width + 3);
    EXPECT_GT(outlined->getGlyphHeight(), plain->getGlyphHeight());

    TTFOptions mono = sized(12);
    mono.antialias = false;
    mono.hinting = TTFHinting::None;
    setHudScale(2.0f);
    const auto sharp = TTFLoader::load("fonts/DejaVuSans.ttf", mono, "Sharp");
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->getName(), "Sharp");
    EXPECT_EQ(sharp->getTextureScale(), 1);
    EXPECT_TRUE(sharp->isIntegerScale());
    EXPECT_FALSE(sharp->getTexture()->isSmooth());

    TTFOptions light = sized(12);
    light.hinting = TTFHinting::Light;
    const auto lightFont = TTFLoader::load("fonts/DejaVuSans.ttf", light);
    ASSERT_TRUE(lightFont);
    EXPECT_EQ(lightFont->getName(), "DejaVuSans_12_hlight");
    EXPECT_EQ(lightFont->getTextureScale(), 2);

    // A negative stroke is no stroke, also in the doubled rendering.
    TTFOptions unstroked = sized(12);
    unstroked.strokeWidth = INT_MIN;
    const auto bare = TTFLoader::load("fonts/DejaVuSans.ttf", unstroked);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getName(), "DejaVuSans_12");
    EXPECT_EQ(bare->getTextureScale(), 2);
    const auto doubled = TTFLoader::load("fonts/DejaVuSans.ttf", sized(12));
    ASSERT_TRUE(doubled);
    for (int g : { 'H', 'g', '.' }) {
        EXPECT_EQ(bare->getGlyphAdvance(g), doubled->getGlyphAdvance(g)) << g;
        EXPECT_EQ(bare->getGlyphTextureCoords(g), doubled->getGlyphTextureCoords(g)) << g;
    }
}

TEST_F(TTFLoad, HudScaleDoublesTheRendering)
{
    for (const auto& [scale, factor] : { std::pair{ 1.0f, 1 }, { 1.5f, 2 }, { 4.0f, 3 } }) {
        SCOPED_TRACE(scale);
        setHudScale(scale);
        EXPECT_EQ(TTFLoader::getScaleFactor(), factor);
        const auto font = TTFLoader::load("fonts/DejaVuSans.ttf", sized(12));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->getTextureScale(), factor);
        setHudScale(1.0f);
        const auto base = TTFLoader::load("fonts/DejaVuSans.ttf", sized(12));
        // Same screen metrics, texture rects factor times the screen size.
        EXPECT_EQ(font->getGlyphHeight(), base->getGlyphHeight());
        for (int g : { 'H', 'g', 'W', '.' }) {
            EXPECT_NEAR(font->getGlyphSize(g).width, base->getGlyphSize(g).width, 1) << g;
            EXPECT_NEAR(font->getGlyphSize(g).height, base->getGlyphSize(g).height, 1) << g;
            EXPECT_EQ(font->getGlyphTextureCoords(g).size(), font->getGlyphSize(g) * factor) << g;
        }
    }
}

// The text of a scaled interface measures as at scale 1: every advance is
// the one FreeType gives at the font's own size, only the bitmaps grow.
TEST_F(TTFLoad, AdvancesAtEveryHudScaleAreThoseOfTheScreenSize)
{
    const std::string bytes = readDisk(std::filesystem::path(DejaVuDir) / "DejaVuSans.ttf");
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    const std::string sample = "Alice Smith wins the WWW quest, 42 times!";

    for (int size : { 10, 12, 16, 24 }) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
        std::vector<int> expected(128, 0);
        for (int c = 32; c < 127; ++c) {
            ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_DEFAULT), 0);
            expected[c] = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        expected[' '] = std::max(expected[' '], static_cast<int>(std::lround(size * 0.3)));

        int screenWidth = 0;
        for (float scale : { 1.0f, 1.5f, 2.0f, 3.0f }) {
            SCOPED_TRACE(testing::Message() << "size " << size << " scale " << scale);
            setHudScale(scale);
            const auto font = TTFLoader::load("fonts/DejaVuSans.ttf", sized(size));
            ASSERT_TRUE(font);
            EXPECT_EQ(font->getTextureScale(), TTFLoader::scaleFactorFor(scale));
            for (int c = 32; c < 127; ++c)
                EXPECT_EQ(font->getGlyphAdvance(c), expected[c]) << static_cast<char>(c);
            // Only the last glyph's box may reach a pixel further.
            const int width = font->calculateTextRectSize(sample).width;
            if (scale == 1.0f)
                screenWidth = width;
            EXPECT_NEAR(width, screenWidth, 1);
        }
    }
    setHudScale(1.0f);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(TTFLoad, FileSearch)
{
    installFont("DejaVuSansMono.ttf", "data/fonts/ttf/Mono.ttf");
    // "/data/fonts/ttf/" is searched for a relative name ...
    EXPECT_TRUE(TTFLoader::load("Mono", sized(10)));
    // ... and a name beginning with "/" only as given.
    LogCapture log;
    EXPECT_FALSE(TTFLoader::load("/Mono.ttf", sized(10)));
    EXPECT_TRUE(log.contains("TTF font file not found: /Mono.ttf (searched in /data/fonts/ and other locations)"));
}

TEST_F(TTFLoad, BadInputGivesNothing)
{
    writeDisk(dataDir() / "fonts/empty.ttf", "");
    writeDisk(dataDir() / "fonts/junk.ttf", std::string(4096, 'x'));
    struct Row
    {
        const char* file;
        int size;
        const char* error;
    };
    const Row rows[] = {
        { "fonts/missing", 12, "TTF font file not found: fonts/missing (searched in /data/fonts/ and other locations)" },
        { "fonts/empty.ttf", 12, "Failed to read TTF file: fonts/empty.ttf" },
        { "fonts/junk.ttf", 12, "Failed to load TTF font: fonts/junk.ttf" },
        { "fonts/DejaVuSans.ttf", 0, "TTF font size below 1: fonts/DejaVuSans.ttf" },
        { "fonts/DejaVuSans.ttf", -1, "TTF font size below 1: fonts/DejaVuSans.ttf" },
        { "fonts/DejaVuSans.ttf", INT_MIN, "TTF font size below 1: fonts/DejaVuSans.ttf" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        LogCapture log;
        EXPECT_FALSE(TTFLoader::load(row.file, sized(row.size))) << row.file;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << row.file;
        EXPECT_EQ(lines[0].level, Fw::LogError);
        EXPECT_EQ(lines[0].text, row.error);
    }

    {
        LogCapture log;
        TTFOptions huge = sized(5000);
        EXPECT_FALSE(TTFLoader::load("fonts/DejaVuSans.ttf", huge));
        EXPECT_TRUE(log.contains("TTF font too large for a texture: fonts/DejaVuSans.ttf"));
    }
    {
        // Sides within the limit, but more pixels than a texture may hold.
        LogCapture log;
        EXPECT_FALSE(TTFLoader::load("fonts/DejaVuSans.ttf", sized(700)));
        EXPECT_TRUE(log.contains("TTF font too large for a texture: fonts/DejaVuSans.ttf"));
    }
    {
        // A small file whose outlines reach far beyond the size asked for
        // (found by fuzzing; its first byte picked the fuzzer's options):
        // its glyphs fill one texture at the size it was found with, and
        // are refused before they are rendered at four times that size.
        const std::string found = readDisk(std::filesystem::path(QEN_TEST_DATA_DIR) / "fuzz/graphics_ttf/regression-huge-glyphs");
        ASSERT_GT(found.size(), 1u);
        writeDisk(dataDir() / "fonts/huge.ttf", found.substr(1));
        TTFOptions mono = sized(16);
        mono.antialias = false;
        mono.strokeWidth = 1;
        mono.hinting = TTFHinting::None;
        const auto font = TTFLoader::load("fonts/huge.ttf", mono);
        ASSERT_TRUE(font);
        const Size texture = font->getTexture()->getSize();
        EXPECT_LE(static_cast<uint64_t>(texture.width) * texture.height, ImageLimits::MaxPixels);
        LogCapture log;
        mono.size = 64;
        EXPECT_FALSE(TTFLoader::load("fonts/huge.ttf", mono));
        EXPECT_TRUE(log.contains("TTF font too large for a texture: fonts/huge.ttf"));
    }

    TTFLoader::terminate();
    LogCapture log;
    EXPECT_FALSE(TTFLoader::load("fonts/DejaVuSans.ttf", sized(12)));
    EXPECT_TRUE(log.contains("FreeType library not initialized. Call TTFLoader::init() first"));
    TTFLoader::init();
    EXPECT_TRUE(TTFLoader::load("fonts/DejaVuSans.ttf", sized(12)));
}

}

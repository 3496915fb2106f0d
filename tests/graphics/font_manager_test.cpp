#include "graphics/text/fontmanager.h"
#include "graphics/graphicshooks.h"
#include "graphics/imagefixtures.h"
#include "graphics/textures/texturemanager.h"
#include "graphics/ttffixtures.h"
#include "app/core/graphicalservices.h"
#include "script/api/framework/fontapi.h"
#include "script/luainterface.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "waitlimit.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <limits>
#include <thread>

using namespace fixtures;

namespace {

class FontManagerTest : public TTFSession
{
protected:
    void SetUp() override
    {
        TTFSession::SetUp();
        // Renderings from the pool come back through it.
        g_dispatcher.init();
        g_fonts.clearFonts();
        installFont("DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
        installFont("DejaVuSerif.ttf", "fonts/DejaVuSerif.ttf");
    }
    void TearDown() override
    {
        g_fonts.clearFonts();
        TTFSession::TearDown();
    }

    // A TrueType description next to the fonts; lines follow "Font".
    void describe(const std::string& file, const std::string& name, const std::string& lines = {})
    {
        writeDisk(dataDir() / "fonts" / (file + ".kvfont"), "Font\n  name: " + name + "\n  ttf: DejaVuSans.ttf\n" + lines);
    }

    static std::vector<std::string> fontNames()
    {
        std::vector<std::string> names;
        for (const auto& font : g_fonts.getFonts())
            names.push_back(font->getName());
        return names;
    }
    // Runs the script thread's events until every antialiased TrueType
    // font is rendered for the factor (the renderings arrive from the pool).
    static bool waitForScale(int factor)
    {
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(20));
        while (std::chrono::steady_clock::now() < deadline) {
            g_dispatcher.poll();
            bool done = true;
            for (const TTFSource& source : g_fonts.getTTFSources()) {
                if (source.options.antialias && g_fonts.getFont(source.fontName)->getTextureScale() != factor)
                    done = false;
            }
            if (done)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static std::string defaultName() { return g_fonts.getDefaultFont() ? g_fonts.getDefaultFont()->getName() : "-"; }
    static std::string widgetDefaultName()
    {
        return g_fonts.getDefaultWidgetFont() ? g_fonts.getDefaultWidgetFont()->getName() : "-";
    }
};

TEST_F(FontManagerTest, DefaultFontSequence)
{
    describe("a", "A");
    describe("b", "B", "  size: 10\n");
    describe("c", "C", "  size: 11\n");
    describe("d", "D", "  widget-default: true\n");
    describe("e", "E", "  default: true\n");
    struct Step
    {
        const char* file;
        const char* defaultFont;
        const char* widgetFont;
    };
    for (const Step& step : { Step{ "/fonts/a", "A", "-" }, Step{ "/fonts/b", "A", "B" }, Step{ "/fonts/c", "A", "B" },
                              Step{ "/fonts/d", "A", "D" }, Step{ "/fonts/e", "E", "D" } }) {
        ASSERT_TRUE(g_fonts.importFont(step.file)) << step.file;
        EXPECT_EQ(defaultName(), step.defaultFont) << step.file;
        EXPECT_EQ(widgetDefaultName(), step.widgetFont) << step.file;
    }
    EXPECT_EQ(fontNames(), (std::vector<std::string>{ "A", "B", "C", "D", "E" }));
    EXPECT_EQ(g_fonts.getFont("B")->getGlyphHeight(), TTFLoader::load("/fonts/DejaVuSans.ttf", [] {
        TTFOptions o;
        o.size = 10;
        return o;
    }())->getGlyphHeight());
    ASSERT_EQ(g_fonts.getTTFSources().size(), 5u);
    EXPECT_EQ(g_fonts.getTTFSources()[0].fileName, "/fonts/DejaVuSans.ttf");

    g_fonts.clearFonts();
    EXPECT_TRUE(g_fonts.getFonts().empty());
    EXPECT_TRUE(g_fonts.getTTFSources().empty());
    EXPECT_FALSE(g_fonts.getDefaultFont() || g_fonts.getDefaultWidgetFont());
}

TEST_F(FontManagerTest, ImportAgainReplacesAndMovesToTheEnd)
{
    describe("a", "A");
    describe("b", "B");
    describe("a2", "A", "  size: 20\n");
    ASSERT_TRUE(g_fonts.importFont("/fonts/a"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/b"));
    const BitmapFontPtr old = g_fonts.getFont("A");
    ASSERT_TRUE(g_fonts.importFont("/fonts/a2"));
    EXPECT_EQ(fontNames(), (std::vector<std::string>{ "B", "A" }));
    EXPECT_NE(g_fonts.getFont("A"), old);
    EXPECT_GT(g_fonts.getFont("A")->getGlyphHeight(), old->getGlyphHeight());
    ASSERT_EQ(g_fonts.getTTFSources().size(), 2u);
    EXPECT_EQ(g_fonts.getTTFSources()[0].options.size, 20);
}

TEST_F(FontManagerTest, LookupsOfUnknownNames)
{
    {
        LogCapture log;
        EXPECT_FALSE(g_fonts.getFont("Nope"));
        EXPECT_TRUE(log.contains("Font 'Nope' not found"));
    }
    {
        LogCapture log;
        EXPECT_TRUE(g_fonts.getMissingGlyphs("Nope", "abc\xE4\xB8\xAD").empty());
        EXPECT_FALSE(g_fonts.fontExists("Nope"));
        EXPECT_TRUE(log.empty());
    }
    const std::string name = g_fonts.importTTF("/fonts/DejaVuSans.ttf", 0, "");
    EXPECT_EQ(name, "DejaVuSans_12");
    EXPECT_EQ(g_fonts.getMissingGlyphs(name, "abc\xE4\xB8\xAD"), (std::vector<std::string>{ "\xE4\xB8\xAD" }));
    // An unknown name falls back to the default font, with the error line.
    LogCapture log;
    EXPECT_EQ(g_fonts.getFont("Nope"), g_fonts.getFont(name));
    EXPECT_TRUE(log.contains("Font 'Nope' not found"));
}

TEST_F(FontManagerTest, TrueTypeImports)
{
    EXPECT_EQ(g_fonts.importTTF("/fonts/DejaVuSans.ttf", 14, "size=16 stroke-width=1 hinting=light"), "DejaVuSans_16_s1_000000ff_hlight");
    EXPECT_EQ(g_fonts.importTTF("/fonts/DejaVuSerif", 9, 2, Color(255, 0, 0, 255)), "DejaVuSerif_9_s2_ff0000ff");
    EXPECT_TRUE(g_fonts.importFontWithSize("/fonts/DejaVuSans.ttf", 11));
    EXPECT_TRUE(g_fonts.fontExists("DejaVuSans_11"));
    EXPECT_EQ(defaultName(), "DejaVuSans_16_s1_000000ff_hlight");
    EXPECT_EQ(widgetDefaultName(), "-");
    ASSERT_EQ(g_fonts.getTTFSources().size(), 3u);
    EXPECT_EQ(g_fonts.getTTFSources()[1].fileName, "/fonts/DejaVuSerif");
    EXPECT_EQ(g_fonts.getTTFSources()[1].options.strokeWidth, 2);
}

TEST_F(FontManagerTest, BadDescriptionsChangeNothing)
{
    ASSERT_FALSE(g_fonts.importTTF("/fonts/DejaVuSans.ttf", 12, "").empty());
    writeDisk(dataDir() / "fonts/nofont.kvfont", "Other\n  name: X\n");
    writeDisk(dataDir() / "fonts/noname.kvfont", "Font\n  ttf: DejaVuSans.ttf\n");
    writeDisk(dataDir() / "fonts/badsize.kvfont", "Font\n  name: Y\n  ttf: DejaVuSans.ttf\n  size: big\n");
    writeDisk(dataDir() / "fonts/missing.kvfont", "Font\n  name: M\n  ttf: nowhere.ttf\n");
    struct Row
    {
        const char* file;
        const char* error;
    };
    const Row rows[] = {
        { "/fonts/nofont", "Unable to load font from file '/fonts/nofont.kvfont': " },
        { "/fonts/noname.kvfont", "Unable to load font from file '/fonts/noname.kvfont': " },
        { "/fonts/badsize", "Unable to load font from file '/fonts/badsize.kvfont': " },
        { "/fonts/absent", "Unable to load font from file '/fonts/absent.kvfont': " },
        { "/fonts/missing", "Unable to load font 'M' from nowhere.ttf" },
        { "/fonts/nowhere.ttf", "Failed to load TTF font: /fonts/nowhere.ttf" },
    };
    for (const Row& row : rows) {
        LogCapture log;
        EXPECT_FALSE(g_fonts.importFont(row.file)) << row.file;
        EXPECT_TRUE(log.contains(row.error)) << row.file;
        EXPECT_EQ(fontNames(), (std::vector<std::string>{ "DejaVuSans_12" })) << row.file;
        EXPECT_EQ(g_fonts.getTTFSources().size(), 1u);
        EXPECT_EQ(widgetDefaultName(), "-");
    }
}

TEST_F(FontManagerTest, DescriptionOptions)
{
    describe("odd", "Odd", "  hinting: slight\n  stroke-width: -4\n  antialias: false\n  stroke-color: red\n");
    LogCapture log;
    ASSERT_TRUE(g_fonts.importFont("/fonts/odd"));
    EXPECT_TRUE(log.contains("font 'Odd': unknown hinting, using normal"));
    const TTFOptions& options = g_fonts.getTTFSources().at(0).options;
    EXPECT_EQ(options.hinting, TTFHinting::Normal);
    EXPECT_EQ(options.strokeWidth, 0);
    EXPECT_FALSE(options.antialias);
    EXPECT_EQ(options.strokeColor, Color(255, 0, 0, 255));
    EXPECT_TRUE(g_fonts.getFont("Odd")->isIntegerScale());
}

TEST_F(FontManagerTest, BitmapDescriptions)
{
    g_textures.init();
    const Bytes png = rgbaPng(128, 140, Bytes(128 * 140 * 4, 0xFF));
    writeDisk(dataDir() / "fonts/grid.png", std::string(png.begin(), png.end()));
    writeDisk(dataDir() / "fonts/grid.kvfont", "Font\n  name: Grid\n  texture: grid\n  glyph-size: 8 10\n  height: 9\n");
    writeDisk(dataDir() / "fonts/broken.kvfont", "Font\n  name: Broken\n  texture: grid\n  height: 9\n");
    EXPECT_TRUE(g_fonts.importFont("/fonts/grid"));
    EXPECT_EQ(defaultName(), "Grid");
    EXPECT_EQ(g_fonts.getFont("Grid")->getGlyphHeight(), 9);
    EXPECT_TRUE(g_fonts.getTTFSources().empty());
    {
        LogCapture log;
        EXPECT_FALSE(g_fonts.importFont("/fonts/broken"));
        EXPECT_TRUE(log.contains("Unable to load font from file '/fonts/broken.kvfont': "));
        EXPECT_FALSE(g_fonts.fontExists("Broken"));
    }
    // A refresh leaves fonts that no TrueType file made alone.
    setHudScale(3.0f);
    g_fonts.refreshTTFFonts();
    EXPECT_EQ(g_fonts.getFont("Grid")->getTextureScale(), 1);
    g_fonts.clearFonts();
    g_textures.terminate();
}

TEST_F(FontManagerTest, HudScaleRefreshesInPlace)
{
    GraphicalServices hooks;
    connectGraphicsHooks(hooks);
    g_app.getGraphicalServices().updateFontScale = hooks.updateFontScale;

    const std::string smooth = g_fonts.importTTF("/fonts/DejaVuSans.ttf", 12, "");
    const std::string sharp = g_fonts.importTTF("/fonts/DejaVuSans.ttf", 12, "antialias=off");
    const BitmapFontPtr font = g_fonts.getFont(smooth);
    const BitmapFontPtr mono = g_fonts.getFont(sharp);
    const int height = font->getGlyphHeight();
    const TexturePtr oldTexture = font->getTexture();
    ASSERT_EQ(font->getTextureScale(), 1);

    g_app.setHUDScale(2.0f);
    EXPECT_EQ(g_app.getHUDScale(), 2.0f);
    ASSERT_TRUE(waitForScale(2));
    EXPECT_EQ(g_fonts.getFont(smooth), font);
    EXPECT_EQ(font->getTextureScale(), 2);
    EXPECT_EQ(font->getName(), smooth);
    EXPECT_EQ(font->getGlyphHeight(), height);
    EXPECT_NE(font->getTexture(), oldTexture);
    EXPECT_EQ(font->getGlyphTextureCoords('H').size(), font->getGlyphSize('H') * 2);
    EXPECT_EQ(mono->getTextureScale(), 1);

    // Scales that are no positive number are refused; the fonts stay.
    for (float bad : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
        LogCapture log;
        g_app.setHUDScale(bad);
        EXPECT_EQ(g_app.getHUDScale(), 2.0f) << bad;
        EXPECT_TRUE(log.contains("refused")) << bad;
    }

    g_app.setHUDScale(1.0f);
    ASSERT_TRUE(waitForScale(1));
    EXPECT_EQ(font->getTextureScale(), 1);
    g_app.getGraphicalServices().updateFontScale = nullptr;
}

// The script thread keeps laying text out while the pool renders the fonts
// again, twice over and once cleared away: every font it sees is whole, and
// the last scale wins.
using FontRefreshConcurrency = FontManagerTest;

TEST_F(FontRefreshConcurrency, ScaleChangeRendersOnThePool)
{
    std::vector<BitmapFontPtr> fonts;
    for (const char* file : { "/fonts/DejaVuSans.ttf", "/fonts/DejaVuSerif.ttf" }) {
        for (int size : { 10, 14, 18 })
            fonts.push_back(g_fonts.getFont(g_fonts.importTTF(file, size, "")));
    }
    const auto whole = [](const BitmapFont& font) {
        const int factor = font.getTextureScale();
        return font.getTexture() && font.getGlyphTextureCoords('W').size() == font.getGlyphSize('W') * factor &&
               font.getGlyphAdvance('W') > 0 && font.calculateTextRectSize("Wide text").width > 0;
    };
    std::vector<int> widths;
    for (const auto& font : fonts)
        widths.push_back(font->calculateTextRectSize("Wide text").width);

    for (float scale : { 2.0f, 3.0f, 2.0f }) {
        setHudScale(scale);
        g_fonts.refreshTTFFonts();
        g_dispatcher.poll();
        for (size_t i = 0; i < fonts.size(); ++i) {
            EXPECT_TRUE(whole(*fonts[i])) << i;
            EXPECT_NEAR(fonts[i]->calculateTextRectSize("Wide text").width, widths[i], 1) << i;
        }
    }
    ASSERT_TRUE(waitForScale(2));
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(g_fonts.getFont(fonts[i]->getName()), fonts[i]);
        EXPECT_TRUE(whole(*fonts[i])) << i;
    }

    // A clear while renderings are under way: none of them comes back.
    setHudScale(1.0f);
    g_fonts.refreshTTFFonts();
    g_fonts.clearFonts();
    g_threadPool->wait();
    g_dispatcher.poll();
    EXPECT_TRUE(g_fonts.getFonts().empty());
    setHudScale(1.0f);
}

TEST_F(FontManagerTest, ScriptFunctions)
{
    describe("a", "A");
    g_lua.init();
    script::registerFontApi();
    const std::string code = R"(
        local name = g_fonts.importTTF('/fonts/DejaVuSans.ttf', 11, 'stroke-width=1')
        local parts = { name, tostring(g_fonts.fontExists(name)), tostring(g_fonts.importFont('/fonts/a')),
                        tostring(#g_fonts.getMissingGlyphs(name, 'a\228\184\173')),
                        tostring(g_fonts.importFontWithSize('/fonts/DejaVuSerif.ttf', 9)), tostring(g_fonts.fontExists('DejaVuSerif_9')) }
        g_fonts.clearFonts()
        parts[#parts + 1] = tostring(g_fonts.fontExists(name))
        return table.concat(parts, ',')
    )";
    ASSERT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), "=test"), 0);
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.popString(), "DejaVuSans_11_s1_000000ff,true,true,1,true,true,false");
    g_lua.terminate();
}

}

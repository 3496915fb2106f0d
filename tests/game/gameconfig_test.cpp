#include "game/base/gameconfig.h"

#include "graphics/text/fontmanager.h"
#include "graphics/ttffixtures.h"
#include "net/gamehook.h"
#include "resources/config/configmanager.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

namespace {

using qentest::LogCapture;

class GameConfigTest : public TTFSession
{
protected:
    void SetUp() override
    {
        TTFSession::SetUp();
        g_gameConfig = GameConfig();
        g_fonts.clearFonts();
    }
    void TearDown() override
    {
        // config.ini's font names live in the configuration manager: empty them.
        writeDisk(dataDir() / "config.ini", "[font]\nwidget=\nstatic-text=\nanimated-text=\ncreature-text=\nitem-count=\n");
        g_configs.loadPublicConfig("/config.ini");
        g_gameConfig = GameConfig();
        g_fonts.clearFonts();
        g_gameHook = GameHook();
        TTFSession::TearDown();
    }

    void writeSetup(const std::string& text) { writeDisk(dataDir() / "data/setup.kvml", text); }

    static constexpr const char* Packaged = R"(game
  sprite-size: 32
  draw-typing: false
  typing-icon: /images/game/console/typing
  map
    viewport: 8 6
    extended-view-ui: false
    max-z: 15
    sea-floor: 7
    underground-floor: 8
    aware-underground-floor-range: 2
  tile
    max-elevation: 24
    max-things: 10
    transparent-floor-view-range: 2
  creature
    draw-information-by-widget-beta: false
    force-new-walking-formula: true
    shield-blink-ticks: 500
    volatile-square-duration: 1000
    adjust-creature-information-based-crop-size: false
    use-crop-size-for-ui-draw: true
    diagonal-walk-speed: 3
  player
    diagonal-walk-speed: 2
  render
    invisible-ticks-per-frame: 75
    item-ticks-per-frame: 75
    effect-ticks-per-frame: 75
    missile-ticks-per-frame: 75
    animated-text-duration: 1000
    static-duration-per-character: 60
    min-static-text-duration: 3000
font
  widget: text
  static-text: map-text
  animated-text: map-text
  creature-text: map-text
  item-count: item-count
)";
};

TEST_F(GameConfigTest, WithoutAFileEveryValueKeepsItsDefault)
{
    LogCapture log;
    g_gameConfig.init();
    EXPECT_NE(log.text().find("Failed to read config kvml"), std::string::npos);
    EXPECT_EQ(g_gameConfig.getSpriteSize(), 32);
    EXPECT_EQ(g_gameConfig.getShieldBlinkTicks(), 500);
    EXPECT_EQ(g_gameConfig.getItemTicksPerFrame(), 500);
    EXPECT_EQ(g_gameConfig.getMapMaxZ(), 15);
    EXPECT_EQ(g_gameConfig.getMapViewPort(), Size(8, 6));
    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "text");
    EXPECT_EQ(g_gameConfig.getStaticTextFontName(), "map-text");
    EXPECT_EQ(g_gameConfig.getLastSupportedVersion(), 740);
}

TEST_F(GameConfigTest, ThePackagedFileIsReadSectionBySection)
{
    writeSetup(Packaged);
    LogCapture log;
    g_gameConfig.init();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(g_gameConfig.getPlayerDiagonalWalkSpeed(), 2.0);
    EXPECT_EQ(g_gameConfig.getCreatureDiagonalWalkSpeed(), 3.0);
    EXPECT_EQ(g_gameConfig.getMapUndergroundFloorRange(), 8);
    EXPECT_EQ(g_gameConfig.getItemTicksPerFrame(), 75);
    EXPECT_EQ(g_gameConfig.getInvisibleTicksPerFrame(), 75);
    EXPECT_EQ(g_gameConfig.getMinStaticTextDuration(), 3000);
    EXPECT_TRUE(g_gameConfig.isUseCropSizeForUIDraw());
    EXPECT_EQ(g_gameConfig.getTypingIcon(), "/images/game/console/typing");
    EXPECT_EQ(g_gameConfig.getItemCountFontDescriptor(), "item-count");
}

TEST_F(GameConfigTest, ValuesWrapToTheirWidthAndTheLastOfTwoKeysWins)
{
    writeSetup("game\n  sprite-size: 300\n  sprite-size: 48\n  render\n    item-ticks-per-frame: 65537\n  map\n    unknown: 1\n");
    g_gameConfig.init();
    EXPECT_EQ(g_gameConfig.getSpriteSize(), 48);
    EXPECT_EQ(g_gameHook.getSpriteSize(), 48);
    EXPECT_EQ(g_gameConfig.getItemTicksPerFrame(), 1);
}

TEST_F(GameConfigTest, AMalformedValueStopsTheReadingAndKeepsWhatCameBefore)
{
    writeSetup("game\n  sprite-size: 64\n  map\n    sea-floor: 6\n    max-z: deep\n    viewport: 9 7\n  tile\n    max-things: 5\n");
    LogCapture log;
    g_gameConfig.init();
    const std::string text = log.text();
    EXPECT_NE(text.find("Failed to read config kvml '/data/setup.kvml': "), std::string::npos) << text;
    EXPECT_EQ(text.back() == '\n' ? text[text.size() - 2] : text.back(), '\'') << text;
    EXPECT_EQ(g_gameConfig.getSpriteSize(), 64);
    EXPECT_EQ(g_gameConfig.getMapSeaFloor(), 6);
    EXPECT_EQ(g_gameConfig.getMapMaxZ(), 15);
    EXPECT_EQ(g_gameConfig.getMapViewPort(), Size(8, 6));
    EXPECT_EQ(g_gameConfig.getTileMaxThings(), 10);
}

TEST_F(GameConfigTest, ConfigIniFontNamesWinUnlessEmpty)
{
    writeSetup(Packaged);
    writeDisk(dataDir() / "config.ini", "[font]\nstatic-text=ini-static\nwidget=\n");
    g_configs.loadPublicConfig("/config.ini");
    g_gameConfig.init();
    EXPECT_EQ(g_gameConfig.getStaticTextFontName(), "ini-static");
    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "text");
}

TEST_F(GameConfigTest, FontDescriptorsLoadTrueTypeFonts)
{
    installFont("DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
    const std::string base = g_fonts.importTTF("/fonts/DejaVuSans.ttf", 12, "");
    ASSERT_FALSE(base.empty());
    struct Case
    {
        const char* descriptor;
        const char* name;  // after loadFonts
        const char* error; // nullptr: no line
    };
    const Case cases[] = {
        { "/fonts/DejaVuSans.ttf|14|2|#ff0000", "DejaVuSans_14_s2_ff0000ff", nullptr },
        { "/fonts/DejaVuSans.ttf|15|2|nocolour", "DejaVuSans_15", "Invalid stroke color in font descriptor: /fonts/DejaVuSans.ttf|15|2|nocolour" },
        { "/fonts/DejaVuSans.ttf|16|-3", "DejaVuSans_16", nullptr },
        { "/fonts/DejaVuSans.ttf|17|thick", "DejaVuSans_17", nullptr },
        { "/fonts/DejaVuSans.ttf|0", "/fonts/DejaVuSans.ttf|0", "TTF size must be > 0 in font descriptor: /fonts/DejaVuSans.ttf|0" },
        { "/fonts/DejaVuSans.ttf|big", "/fonts/DejaVuSans.ttf|big", "Invalid TTF size in font descriptor: /fonts/DejaVuSans.ttf|big" },
        { "/fonts/DejaVuSans.ttf|", "/fonts/DejaVuSans.ttf|", nullptr },
    };
    for (const auto& c : cases) {
        g_gameConfig = GameConfig();
        writeSetup(std::string("font\n  static-text: \"") + c.descriptor + "\"\n");
        g_gameConfig.init();
        LogCapture log;
        g_gameConfig.loadFonts();
        const std::string text = log.text();
        EXPECT_EQ(g_gameConfig.getStaticTextFontDescriptor(), c.name) << c.descriptor;
        if (c.error)
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("descriptor"), std::string::npos) << text;
    }
}

TEST_F(GameConfigTest, LoadFontsTakesTheFontsAndSetsTheWidgetDefault)
{
    installFont("DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
    writeSetup("font\n  widget: \"/fonts/DejaVuSans.ttf|13\"\n  creature-text: nosuch\n");
    g_gameConfig.init();
    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "/fonts/DejaVuSans.ttf|13");
    LogCapture log;
    g_gameConfig.loadFonts();
    EXPECT_NE(log.text().find("Font 'nosuch' not found"), std::string::npos);
    ASSERT_NE(g_gameConfig.getWidgetTextFont(), nullptr);
    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "DejaVuSans_13");
    EXPECT_EQ(g_fonts.getDefaultWidgetFont(), g_gameConfig.getWidgetTextFont());
    // The unknown name got the default font, the first one loaded.
    EXPECT_EQ(g_gameConfig.getCreatureTextFont(), g_fonts.getDefaultFont());
    g_gameConfig.terminate();
    EXPECT_EQ(g_gameConfig.getWidgetTextFont(), nullptr);
    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "DejaVuSans_13");
}

} // namespace

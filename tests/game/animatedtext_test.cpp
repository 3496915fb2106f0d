#include "kit/gameclock.h"
#include "kit/gamescript.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/animatedtext.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "net/gamefeature.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Glyphs 5 pixels wide and 10 high in the configured animated text font.
class AnimatedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_gameConfig = GameConfig();
        m_font = fixtures::syntheticFont(5, Size(0, 0), 10, "map-text");
        g_fonts.addFont(m_font);
        // The other configured fonts, so that loading names every one.
        for (const char* name : { "text", "item-count" })
            g_fonts.addFont(fixtures::syntheticFont(5, Size(0, 0), 10, name));
        g_gameConfig.loadFonts();
        g_app.optimize(false);
    }
    void TearDown() override
    {
        g_app.optimize(true);
        g_app.setAnimatedTextScale(1.0f);
        g_game.setFeature(Kvc::GameDiagonalAnimatedText, false);
        m_clock.advance(10'000);
        g_fonts.clearFonts();
        g_gameConfig = GameConfig();
    }

    static AnimatedTextPtr text(const std::string& value, const Color& color = Color::white)
    {
        auto made = AnimatedText::create();
        made->setText(value);
        made->setColor(color);
        return made;
    }

    qentest::GameClock m_clock;
    BitmapFontPtr m_font;
};

TEST_F(AnimatedTextTest, NumbersOfOneColourMergeWhileYoung)
{
    struct Case
    {
        const char* first;
        const char* second;
        int age;
        bool sameColor;
        std::optional<std::string> merged;
    };
    const Case cases[] = {
        { "10", "5", 300, true, "15" },
        { "10", "5", 401, true, std::nullopt },
        { "-5", "3", 0, true, "-2" },
        { "", "7", 0, true, "7" },
        { "7", "", 0, true, "7" },
        { "1-2", "3", 0, true, std::nullopt },
        { "-", "3", 0, true, std::nullopt },
        { "+4", "3", 0, true, std::nullopt },
        { "abc", "1", 0, true, std::nullopt },
        { "10", "5", 0, false, std::nullopt },
        { "99999999999", "1", 0, true, std::nullopt },
        // Sums beyond 32 bits keep both texts.
        { "2147483647", "1", 0, true, std::nullopt },
        { "-2147483648", "-1", 0, true, std::nullopt },
        { "2147483646", "1", 0, true, "2147483647" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        const AnimatedTextPtr shown = text(c.first, Color(200, 10, 10));
        m_clock.advance(c.age);
        const AnimatedTextPtr arriving = text(c.second, c.sameColor ? Color(200, 10, 10) : Color(10, 200, 10));
        EXPECT_EQ(shown->merge(arriving), c.merged.has_value());
        EXPECT_EQ(shown->getText(), c.merged.value_or(c.first));
        EXPECT_EQ(shown->getTimer().ticksElapsed(), c.age);
    }

    // Another font never merges.
    const AnimatedTextPtr shown = text("1");
    const AnimatedTextPtr other = text("2");
    other->setFont(fixtures::syntheticFont(6, Size(0, 0), 10, "other"));
    EXPECT_FALSE(shown->merge(other));
}

TEST_F(AnimatedTextTest, TheTextRisesDriftsAndFades)
{
    const Point dest(100, 200);
    const Rect visible(0, 0, 800, 600);
    const AnimatedTextPtr shown = text("12");
    const Size size = shown->getCachedText().getTextSize();
    ASSERT_EQ(size, Size(10, 10));

    EXPECT_EQ(shown->textRect(dest, visible), Rect(100 + 24 - 5, 200 + 8, 10, 10));
    EXPECT_EQ(shown->currentColor().a(), 255);
    m_clock.advance(833);
    EXPECT_EQ(shown->currentColor().a(), 255);
    m_clock.advance(67);
    EXPECT_EQ(shown->currentColor().a(), 153);
    m_clock.advance(100);
    EXPECT_EQ(shown->textRect(dest, visible), Rect(119, 200 - 40, 10, 10));
    EXPECT_EQ(shown->currentColor().a(), 0);

    // At age D the diagonal text has drifted twelve pixels left.
    g_game.setFeature(Kvc::GameDiagonalAnimatedText, true);
    EXPECT_EQ(shown->textRect(dest, visible), Rect(119 - 12, 160, 10, 10));
    shown->setOffset({ 3, -4 });
    EXPECT_EQ(shown->textRect(dest, visible), Rect(119 - 12 + 3, 156, 10, 10));

    // At scale 2: x 12 - 5 + 100 = 107, less 24 drifted, then halved.
    g_app.setAnimatedTextScale(2.0f);
    shown->setOffset({});
    const std::optional<Rect> scaled = shown->textRect(dest, visible);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->topLeft(), Point(41, 54));
    g_game.setFeature(Kvc::GameDiagonalAnimatedText, false);
    EXPECT_EQ(shown->textRect(dest, visible)->topLeft(), Point(53, 54));
}

TEST_F(AnimatedTextTest, ATextCrossingTheVisibleEdgeIsSkipped)
{
    const AnimatedTextPtr shown = text("12");
    // At age 0 the text covers (119, 208) to (128, 217).
    EXPECT_TRUE(shown->textRect({ 100, 200 }, Rect::fromCorners(119, 208, 128, 217)));
    for (const Rect visible : { Rect::fromCorners(120, 208, 200, 300), Rect::fromCorners(0, 209, 200, 300),
                                Rect::fromCorners(0, 0, 127, 300), Rect::fromCorners(0, 0, 200, 216) }) {
        SCOPED_TRACE(visible.left());
        EXPECT_FALSE(shown->textRect({ 100, 200 }, visible));
    }
}

TEST_F(AnimatedTextTest, ScriptsReadTextColourAndOffset)
{
    qentest::GameScript script;
    const AnimatedTextPtr shown = text("-25", Color(255, 0, 0));
    shown->setOffset({ 0, 12 });
    push_luavalue(shown);
    g_lua.setGlobal("t");
    EXPECT_EQ(script.eval("t:getText() .. ' ' .. t:getColor().r .. ' ' .. t:getOffset().y"), "-25 255 12");
    EXPECT_EQ(script.run("t = nil"), "");
}

} // namespace

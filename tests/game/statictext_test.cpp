#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"

#include "app/core/graphicalapplication.h"
#include "game/base/gameconfig.h"
#include "game/objects/statictext.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "resources/kvml_test_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kvc::MessageMode;

// Glyphs 5 pixels wide and 10 high in the font "map-text".
class StaticTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_gameConfig = GameConfig();
        m_font = fixtures::syntheticFont(5, Size(0, 0), 10, "map-text");
        g_fonts.addFont(m_font);
        // Without frames drawn the application would count as optimising.
        g_app.optimize(false);
    }
    void TearDown() override
    {
        g_app.optimize(true);
        g_app.setStaticTextScale(1.0f);
        // Every bubble runs out, so no expiry task is left holding its text.
        for (int i = 0; i < 16; ++i)
            m_clock.advance(60'000);
        g_fonts.clearFonts();
        g_gameConfig = GameConfig();
    }

    bool erased(const StaticTextPtr& text) const
    {
        const auto& list = m_map.erasedTexts();
        return std::find(list.begin(), list.end(), text) != list.end();
    }

    qentest::GameClock m_clock;
    qentest::FakeMapServices m_map;
    BitmapFontPtr m_font;
};

TEST_F(StaticTextTest, EachModeComposesItsRowAndColour)
{
    struct Case
    {
        MessageMode mode;
        const char* text;
        Color color;
    };
    const Color red(255, 0, 0);
    const Case cases[] = {
        { MessageMode::Say, "Knight says:\nhi", Color(239, 239, 0) },
        { MessageMode::Whisper, "Knight whispers:\nhi", Color(239, 239, 0) },
        { MessageMode::Yell, "Knight yells:\nhi", Color(239, 239, 0) },
        { MessageMode::NpcFrom, "Knight says:\nhi", Color(95, 247, 247) },
        { MessageMode::NpcFromStartBlock, "Knight says:\nhi", Color(95, 247, 247) },
        { MessageMode::Spell, "hi", Color(254, 101, 0) },
        { MessageMode::BarkLow, "hi", Color(254, 101, 0) },
        { MessageMode::BarkLoud, "hi", Color(254, 101, 0) },
        { MessageMode::MonsterYell, "hi", Color(254, 101, 0) },
        { MessageMode::MonsterSay, "hi", Color(254, 101, 0) },
        { MessageMode::None, "hi", red },
        { static_cast<MessageMode>(200), "hi", red },
    };
    for (const auto& c : cases) {
        const auto text = StaticText::create();
        text->setColor(red);
        kvmltest::LogCapture log;
        EXPECT_TRUE(text->addMessage("Knight", c.mode, "hi"));
        const std::string lines = log.text();
        EXPECT_EQ(text->getText(), c.text) << static_cast<int>(c.mode);
        EXPECT_EQ(text->getColor(), c.color) << static_cast<int>(c.mode);
        const bool unknown = c.color == red;
        EXPECT_EQ(lines.find("Unknown speak type: " + std::to_string(static_cast<int>(c.mode))) != std::string::npos, unknown)
            << lines;
    }
}

TEST_F(StaticTextTest, LinesLiveByTheirLengthAndMode)
{
    struct Case
    {
        size_t length;
        MessageMode mode;
        bool optimizing;
        int life;
    };
    const Case cases[] = {
        { 2, MessageMode::Say, false, 3000 },        { 100, MessageMode::Say, false, 6000 },
        { 100, MessageMode::Yell, false, 12000 },    { 100, MessageMode::Yell, true, 6000 },
        { 10, MessageMode::BarkLoud, false, 6000 },  { 10, MessageMode::MonsterYell, false, 6000 },
        { 10, MessageMode::Say, true, 1500 },
    };
    for (const auto& c : cases) {
        g_app.optimize(c.optimizing);
        const auto text = StaticText::create();
        ASSERT_TRUE(text->addMessage("Knight", c.mode, std::string(c.length, 'a')));
        m_clock.advance(c.life - 1);
        EXPECT_EQ(text->getMessageCount(), 1u) << c.length << " " << static_cast<int>(c.mode);
        m_clock.advance(1);
        EXPECT_EQ(text->getMessageCount(), 0u) << c.length << " " << static_cast<int>(c.mode);
        // The last line's text stays until the map lets the bubble go.
        EXPECT_FALSE(text->isEmpty());
        EXPECT_TRUE(erased(text));
    }
}

TEST_F(StaticTextTest, OtherSpeakersAndModesAreRefused)
{
    const auto text = StaticText::create();
    ASSERT_TRUE(text->addMessage("Knight", MessageMode::Say, "hello"));
    EXPECT_FALSE(text->addMessage("Druid", MessageMode::Say, "hi"));
    EXPECT_FALSE(text->addMessage("Knight", MessageMode::Whisper, "hi"));
    EXPECT_FALSE(text->addMessage("knight", MessageMode::Say, "hi"));
    EXPECT_EQ(text->getMessageCount(), 1u);
    EXPECT_EQ(text->getText(), "Knight says:\nhello");
    EXPECT_EQ(text->getName(), "Knight");
    EXPECT_EQ(text->getMode(), MessageMode::Say);
}

TEST_F(StaticTextTest, ElevenLinesAtMostAndEachExpiresInTurn)
{
    const auto text = StaticText::create();
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(text->addMessage("Knight", MessageMode::Say, "line " + std::to_string(i)));
        m_clock.advance(1);
    }
    EXPECT_EQ(text->getMessageCount(), StaticText::MaxLines);
    EXPECT_EQ(text->getFirstMessage(), "line 2");
    // Line 2 was added at 1 ms and lives 3000 ms: the dropped line's expiry
    // at 3000 ms must not take a line.
    m_clock.advance(3000 - 12);
    EXPECT_EQ(text->getMessageCount(), 11u);
    m_clock.advance(1);
    EXPECT_EQ(text->getMessageCount(), 10u);
    EXPECT_EQ(text->getFirstMessage(), "line 3");

    const auto two = StaticText::create();
    ASSERT_TRUE(two->addMessage("Knight", MessageMode::Say, "first"));
    m_clock.advance(500);
    ASSERT_TRUE(two->addMessage("Knight", MessageMode::Say, "second"));
    m_clock.advance(2500);
    EXPECT_EQ(two->getText(), "Knight says:\nsecond");
    EXPECT_FALSE(erased(two));
    m_clock.advance(500);
    EXPECT_TRUE(erased(two));
}

// Its pending expiry holds only a plain pointer: the text that goes first
// must leave nothing behind that runs.
TEST_F(StaticTextTest, ATextLetGoBeforeItsLinesExpireLeavesNothingToRun)
{
    auto text = StaticText::create();
    ASSERT_TRUE(text->addMessage("Knight", MessageMode::Say, "first"));
    m_clock.advance(500);
    ASSERT_TRUE(text->addMessage("Knight", MessageMode::Say, "second"));
    const std::weak_ptr<StaticText> watch = text;
    text.reset();
    ASSERT_TRUE(watch.expired());
    m_clock.advance(60'000);
    EXPECT_TRUE(m_map.erasedTexts().empty());
}

TEST_F(StaticTextTest, WhereTheTextIsDrawn)
{
    const auto text = StaticText::create();
    text->setFont("map-text");
    text->setText(std::string(20, 'a')); // 100 × 10 pixels
    const Rect visible(0, 0, 400, 300);
    struct Case
    {
        float scale;
        Point dest;
        Rect visible;
        Rect rect;
    };
    const Case cases[] = {
        // dest.x − 50 + 20 and dest.y − 10 + 5.
        { 1.0f, Point(200, 100), visible, Rect(170, 95, 100, 10) },
        // 30 pixels from the right edge: moved left until the edges meet.
        { 1.0f, Point(370, 100), visible, Rect(300, 95, 100, 10) },
        { 1.0f, Point(200, 400), visible, Rect(170, 290, 100, 10) },
        { 1.0f, Point(0, 0), visible, Rect(0, 0, 100, 10) },
        // Larger than the visible rectangle: left and top win.
        { 1.0f, Point(200, 100), Rect(150, 90, 50, 5), Rect(150, 90, 100, 10) },
        // A null visible rectangle moves nothing.
        { 1.0f, Point(370, 100), Rect(), Rect(340, 95, 100, 10) },
        // Scale 2: offsets 10 and 2, never moved.
        { 2.0f, Point(370, 100), visible, Rect(330, 92, 100, 10) },
        { 2.0f, Point(0, 0), visible, Rect(-40, -8, 100, 10) },
    };
    for (const auto& c : cases) {
        g_app.setStaticTextScale(c.scale);
        EXPECT_EQ(text->textRect(c.dest, c.visible), c.rect) << c.scale << " at " << c.dest.x << "," << c.dest.y;
    }
}

TEST_F(StaticTextTest, FontsByName)
{
    const auto text = StaticText::create();
    text->setFont("map-text");
    text->setText("hello");
    const int layouts = text->getCachedText().getCounters().layouts;
    text->setFont("map-text");
    EXPECT_EQ(text->getCachedText().getCounters().layouts, layouts);
    EXPECT_EQ(text->getCachedText().getFont(), m_font);

    kvmltest::LogCapture log;
    text->setFont("no such font");
    EXPECT_NE(log.text().find("Font 'no such font' not found"), std::string::npos);
    EXPECT_EQ(text->getCachedText().getFont(), g_fonts.getDefaultFont());

    // A new text takes the configured static text font.
    g_gameConfig.loadFonts();
    EXPECT_EQ(StaticText::create()->getCachedText().getFont(), m_font);
}

TEST_F(StaticTextTest, ScriptsMakeBubblesAndLabels)
{
    qentest::GameScript script;
    EXPECT_EQ(script.eval("(function() local t = StaticText.create()\n"
                          "  local first = t:addMessage('Knight', 1, 'hi')\n"
                          "  local other = t:addMessage('Druid', 1, 'hi')\n"
                          "  t:setColor('#ff0000') t:setFont('map-text') t:setText('label')\n"
                          "  return tostring(first) .. ' ' .. tostring(other) .. ' ' .. t:getColor().r .. ',' .. t:getColor().g end)()"),
              "true false 255,0");
    m_clock.advance(3000);
}

} // namespace

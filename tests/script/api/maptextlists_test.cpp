// The map's text lists: removing one entry and dropping the plain labels
// the map can no longer see.

#include "game/kit/gameclock.h"
#include "game/kit/gametest.h"

#include "game/objects/animatedtext.h"
#include "game/map/core/map.h"
#include "game/objects/statictext.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kvc::MessageMode;

const Position Centre(100, 100, 7);

class MapTextListsTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_map.init();
        m_clock.emplace();
        g_map.setCentralPosition(Centre);
        m_clock->poll();
    }
    void TearDown() override
    {
        g_map.cleanTexts();
        m_clock.reset();
        g_map.shutdown();
        GameTest::TearDown();
    }

    static StaticTextPtr label(const std::string& name)
    {
        auto text = StaticText::create();
        text->setText(name);
        return text;
    }
    static StaticTextPtr spoken(const std::string& line)
    {
        auto text = StaticText::create();
        text->addMessage("Knight", MessageMode::Say, line);
        return text;
    }

    std::optional<qentest::GameClock> m_clock;
};

TEST_F(MapTextListsTest, RemovingATextTakesOnlyItsFirstEntry)
{
    const auto a = AnimatedText::create();
    const auto b = AnimatedText::create();
    a->setText("a");
    b->setText("b");
    const StaticTextPtr s = spoken("s");
    const StaticTextPtr t = spoken("t");
    // The same text added at two places stands in the list twice.
    const Position places[] = { Centre, { 101, 100, 7 }, { 102, 100, 7 } };
    g_map.addAnimatedText(a, places[0]);
    g_map.addAnimatedText(b, places[1]);
    g_map.addAnimatedText(a, places[2]);
    g_map.addStaticText(s, places[0]);
    g_map.addStaticText(t, places[1]);
    g_map.addStaticText(s, places[2]);
    m_clock->poll();
    ASSERT_EQ(g_map.getAnimatedTexts(), (std::vector<AnimatedTextPtr>{ a, b, a }));
    ASSERT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{ s, t, s }));

    EXPECT_FALSE(g_map.eraseAnimatedText(AnimatedText::create()));
    EXPECT_FALSE(g_map.eraseStaticText(spoken("absent")));
    EXPECT_FALSE(g_map.eraseStaticText(nullptr));
    EXPECT_EQ(g_map.getAnimatedTexts(), (std::vector<AnimatedTextPtr>{ a, b, a }));
    EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{ s, t, s }));

    EXPECT_TRUE(g_map.eraseAnimatedText(a));
    EXPECT_TRUE(g_map.eraseStaticText(s));
    EXPECT_EQ(g_map.getAnimatedTexts(), (std::vector<AnimatedTextPtr>{ b, a }));
    EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{ t, s }));
    EXPECT_TRUE(g_map.eraseStaticText(s));
    EXPECT_FALSE(g_map.eraseStaticText(s));
    EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{ t }));
}

TEST_F(MapTextListsTest, TheCleanDropsUnseenLabelsAndKeepsSpeech)
{
    struct Entry
    {
        std::string name;
        StaticTextPtr text;
        Position at;
    };
    // Floors 14 and 15 lie below what a player on floor 7 sees.
    const std::vector<Entry> entries = {
        { "far speech", spoken("far speech"), { 100, 100, 15 } },
        { "far label", label("far label"), { 100, 100, 15 } },
        { "next far label", label("next far label"), { 101, 100, 15 } },
        { "near label", label("near label"), Centre },
        { "last far label", label("last far label"), { 102, 100, 14 } },
    };
    const auto listed = [&entries] {
        std::string out;
        for (const auto& text : g_map.getStaticTexts()) {
            for (const auto& entry : entries)
                out += entry.text == text ? (out.empty() ? "" : ", ") + entry.name : "";
        }
        return out;
    };
    for (const auto& entry : entries)
        g_map.addStaticText(entry.text, entry.at);
    m_clock->poll();
    ASSERT_EQ(listed(), "far speech, far label, next far label, near label, last far label");

    g_map.removeUnawareThings();
    // The clean is a task of the text dispatcher: nothing goes before it runs.
    EXPECT_EQ(g_map.getStaticTexts().size(), entries.size());
    m_clock->poll();
    EXPECT_EQ(listed(), "far speech, near label");
}

} // namespace

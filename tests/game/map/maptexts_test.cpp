#include "game/map/mapviewtest.h"

#include "app/core/graphicalapplication.h"
#include "game/animatedtext.h"
#include "game/kit/gamescript.h"
#include "script/luavaluecasts.h"
#include "game/statictext.h"
#include "graphics/drawpoolmanager.h"
#include "ui/widget/uiwidget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace mapviewtest;
using Kvc::MessageMode;

class MapTextsTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        g_lua.registerClass("UIWidget");
        // Without frames drawn the application would count as optimising.
        g_app.optimize(false);
    }
    void TearDown() override
    {
        g_app.optimize(true);
        g_app.setDrawTexts(true);
        g_map.cleanTexts();
        // g_map outlives the test: no widget may stay in its table.
        for (const auto& widget : m_widgets)
            g_map.removeAttachedWidgetFromObject(widget);
        MapViewTest::TearDown();
    }

    std::shared_ptr<UIWidget> widget(const Rect& rect = Rect(0, 0, 20, 10))
    {
        auto made = std::make_shared<UIWidget>();
        made->setRect(rect);
        m_widgets.push_back(made);
        return made;
    }

    std::vector<std::shared_ptr<UIWidget>> m_widgets;

    static AnimatedTextPtr animated(const std::string& value)
    {
        auto text = AnimatedText::create();
        text->setText(value);
        return text;
    }
    static StaticTextPtr spoken(const std::string& name, MessageMode mode, const std::string& line)
    {
        auto text = StaticText::create();
        text->addMessage(name, mode, line);
        return text;
    }
};

TEST_F(MapTextsTest, AnimatedTextsMergeStackAndExpire)
{
    const Position at = Camera;
    const AnimatedTextPtr first = animated("10");
    g_map.addAnimatedText(first, at);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    m_clock.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(first->getPosition(), at);

    m_clock.advance(300);
    g_map.addAnimatedText(animated("5"), at);
    m_clock.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(first->getText(), "15");

    // Too late to merge: stacked under the first, which is past a quarter
    // of its life, so the offset stays.
    m_clock.advance(101);
    const AnimatedTextPtr late = animated("7");
    g_map.addAnimatedText(late, at);
    m_clock.poll();
    EXPECT_EQ(late->getOffset(), Point(0, 0));

    // Young earlier texts push the next one down by 12, at most to 12.
    const AnimatedTextPtr word = animated("miss");
    const AnimatedTextPtr other = animated("block");
    g_map.addAnimatedText(word, at);
    m_clock.poll();
    g_map.addAnimatedText(other, at);
    m_clock.poll();
    EXPECT_EQ(word->getOffset(), Point(0, 12));
    EXPECT_EQ(other->getOffset(), Point(0, 12));
    // Elsewhere nothing stacks.
    const AnimatedTextPtr apart = animated("3");
    g_map.addAnimatedText(apart, { at.x + 1, at.y, at.z });
    m_clock.poll();
    EXPECT_EQ(apart->getOffset(), Point(0, 0));
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 5u);

    // The first leaves a duration after it joined, the others later.
    m_clock.advance(598);
    EXPECT_EQ(g_map.getAnimatedTexts().front(), first);
    m_clock.advance(1);
    EXPECT_NE(g_map.getAnimatedTexts().front(), first);
    m_clock.advance(1000);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(MapTextsTest, UnderOptimisationATextLeavesHalfwayThrough)
{
    g_app.optimize(true);
    ASSERT_TRUE(g_app.mustOptimize());
    g_map.addAnimatedText(animated("1"), Camera);
    m_clock.poll();
    m_clock.advance(499);
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 1u);
    m_clock.advance(1);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(MapTextsTest, StaticTextsJoinTheSpeakersBubble)
{
    const StaticTextPtr knight = spoken("Knight", MessageMode::Say, "hi");
    g_map.addStaticText(knight, Camera);
    g_map.addStaticText(spoken("Knight", MessageMode::Say, "again"), Camera);
    g_map.addStaticText(spoken("Knight", MessageMode::Yell, "HEY"), Camera);
    g_map.addStaticText(spoken("Druid", MessageMode::Say, "hello"), Camera);
    g_map.addStaticText(spoken("Knight", MessageMode::Say, "there"), { Camera.x, Camera.y + 1, 7 });
    m_clock.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 4u);
    EXPECT_EQ(knight->getMessageCount(), 2u);
    EXPECT_EQ(g_map.getStaticTexts()[1]->getMode(), MessageMode::Yell);

    EXPECT_TRUE(g_map.eraseStaticText(knight));
    EXPECT_FALSE(g_map.eraseStaticText(knight));
    EXPECT_EQ(g_map.getStaticTexts().front()->getMode(), MessageMode::Yell);
    g_map.addAnimatedText(animated("1"), Camera);
    m_clock.poll();
    g_map.cleanTexts();
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(MapTextsTest, WithTextDrawingOffNothingIsAdded)
{
    g_app.setDrawTexts(false);
    g_map.addAnimatedText(animated("1"), Camera);
    g_map.addStaticText(spoken("Knight", MessageMode::Say, "hi"), Camera);
    m_clock.poll();
    g_app.setDrawTexts(true);
    m_clock.advance(10);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

TEST_F(MapTextsTest, AttachedWidgetsKeepTheirFirstObject)
{
    const TilePtr tile = g_map.acquireTile(Camera);
    const TilePtr other = g_map.acquireTile({ Camera.x + 1, Camera.y, 7 });
    const auto badge = widget();
    g_map.addAttachedWidget(badge, tile);
    g_map.addAttachedWidget(badge, other);
    EXPECT_TRUE(g_map.hasAttachedWidget(badge));

    const auto stranger = widget();
    EXPECT_FALSE(g_map.removeAttachedWidgetFromObject(stranger));
    EXPECT_FALSE(stranger->isDestroyed());

    // Placed over the first tile, not the second.
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    m_view->updateRect({ 0, 0, 480, 352 });
    g_map.placeAttachedWidgets(*m_view);
    EXPECT_EQ(badge->getPosition(), Point(7 * 32, 5 * 32));

    EXPECT_TRUE(g_map.removeAttachedWidgetFromObject(badge));
    EXPECT_TRUE(badge->isDestroyed());
    EXPECT_FALSE(g_map.hasAttachedWidget(badge));
}

TEST_F(MapTextsTest, AttachedWidgetsFollowTilesAndCreaturesAtHudScale2)
{
    m_hudScale = 2.0f;
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    m_view->updateRect({ 10, 20, 480, 352 });

    const auto onTile = widget();
    const auto onUpperTile = widget();
    const auto onCreature = widget();
    const auto hidden = widget();
    const auto lost = widget();
    g_map.addAttachedWidget(onTile, g_map.acquireTile({ 102, 101, 7 }));
    g_map.addAttachedWidget(onUpperTile, g_map.acquireTile({ 103, 102, 6 }));
    hidden->hide();
    g_map.addAttachedWidget(hidden, g_map.acquireTile({ 102, 101, 7 }));
    g_map.addAttachedWidget(lost, Item::create(Common));

    const CreaturePtr walker = creature({ 101, 100, 7 });
    walker->setSpeed(220);
    walker->walk(Camera, { 101, 100, 7 });
    walker->jump(30, 400);
    m_clock.advance(100);
    walker->nextWalkUpdate();
    g_map.addAttachedWidget(onCreature, walker);
    const Point walked = walker->getWalkOffset();
    const PointF jump = walker->getJumpOffset();
    ASSERT_NE(walked, Point());
    ASSERT_NE(jump, PointF());

    g_map.placeAttachedWidgets(*m_view);
    // (x + 8 - 100 - dz) * 32 - 32 + 10, then halved; y likewise with 6 and 20.
    EXPECT_EQ(onTile->getRect(), Rect(149, 106, 20, 10));
    EXPECT_EQ(onUpperTile->getRect(), Rect(149, 106, 20, 10));
    const int x = 256 + static_cast<int>(walked.x + 16.0f) - static_cast<int>(std::round(jump.x)) + 10;
    const int y = 160 + static_cast<int>(walked.y - 2.0f) - static_cast<int>(std::round(jump.y)) + 20;
    EXPECT_EQ(onCreature->getPosition(), Point(static_cast<int>(x - 0.5f * x), static_cast<int>(y - 0.5f * y)));
    EXPECT_EQ(hidden->getPosition(), Point(0, 0));
    EXPECT_EQ(lost->getPosition(), Point(0, 0));
    EXPECT_TRUE(g_drawPool.get(DrawPoolForeground)->isRepaintRequested());
    walker->stopWalk();
}

TEST_F(MapTextsTest, CleanSessionLeavesAnEmptyMapAndDestroysEveryWidget)
{
    g_map.setCentralPosition(Camera);
    const CreaturePtr followed = creature(Camera);
    const auto information = widget();
    followed->setWidgetInformation(information);
    m_view->followCreature(followed);
    place(Ground, Camera);

    // Each widget leaves the table through its owner as it is destroyed,
    // and nothing but the table and its owner holds it.
    std::vector<std::weak_ptr<UIWidget>> badges;
    for (int i = 0; i < 50; ++i) {
        const TilePtr tile = g_map.acquireTile({ Camera.x - 5 + i % 10, Camera.y - 2 + i / 10, 7 });
        auto badge = std::make_shared<UIWidget>();
        tile->attachWidget(badge);
        ASSERT_TRUE(g_map.hasAttachedWidget(badge));
        badges.push_back(badge);
    }
    g_map.addAnimatedText(animated("1"), Camera);
    g_map.addStaticText(spoken("Knight", MessageMode::Say, "bye"), Camera);
    m_clock.poll();

    g_map.cleanSession();
    EXPECT_FALSE(m_view->getFollowingCreature());
    EXPECT_FALSE(followed->isCameraFollowing());
    EXPECT_FALSE(g_map.getCreatureById(followed->getId()));
    EXPECT_TRUE(information->isDestroyed());
    for (const auto& badge : badges)
        EXPECT_TRUE(badge.expired());
    EXPECT_FALSE(g_map.getTile(Camera));
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    EXPECT_NE(std::find(m_sounds.calls().begin(), m_sounds.calls().end(), "clearItemAmbients"), m_sounds.calls().end());

    // The view keeps working on the empty map.
    m_view->refreshVisibleFloors();
    m_view->onMouseMove(Camera);
}

TEST_F(MapTextsTest, ScriptsAddAndCleanTexts)
{
    qentest::GameScript script;
    ASSERT_EQ(script.run("local t = StaticText.create()\n"
                         "t:addMessage('Knight', 1, 'hi')\n"
                         "g_map.addStaticText(t, { x = 100, y = 100, z = 7 })"),
              "");
    push_luavalue(animated("5"));
    g_lua.setGlobal("hit");
    ASSERT_EQ(script.run("g_map.addAnimatedText(hit, { x = 100, y = 100, z = 7 }) hit = nil"), "");
    m_clock.poll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 1u);
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 1u);
    ASSERT_EQ(script.run("g_map.cleanTexts()"), "");
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());

    place(Ground, Camera);
    ASSERT_EQ(script.run("g_map.clean()"), "");
    EXPECT_FALSE(g_map.getTile(Camera));
}

} // namespace

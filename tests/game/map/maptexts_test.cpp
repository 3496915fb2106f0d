#include "game/map/mapviewtest.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/animatedtext.h"
#include "game/kit/gamescript.h"
#include "script/luavaluecasts.h"
#include "game/objects/statictext.h"
#include "app/platform/platformwindow.h"
#include "game/map/core/tile.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "ui/widget/uiwidget.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(MapTextsTest, CleanedSquaresDropTheirPlainTextsWhenTheBatchCloses)
{
    const Position first = Camera;
    const Position second{ Camera.x + 1, Camera.y, 7 };
    const Position untouched{ Camera.x + 2, Camera.y, 7 };
    std::vector<StaticTextPtr> plain;
    for (const Position& at : { first, second, untouched }) {
        plain.push_back(StaticText::create());
        plain.back()->setText("sign");
        g_map.addStaticText(plain.back(), at);
    }
    // Speech stays whatever square it stands on.
    const Position talk{ Camera.x, Camera.y + 1, 7 };
    const StaticTextPtr speech = spoken("Knight", MessageMode::Say, "hi");
    g_map.addStaticText(speech, talk);
    m_clock.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 4u);
    {
        const Map::DescriptionBatch batch(g_map);
        g_map.cleanTile(first);
        g_map.cleanTile(talk);
        {
            const Map::DescriptionBatch inner(g_map);
            g_map.cleanTile(second);
        }
        // Nothing goes before the outermost batch closes.
        m_clock.poll();
        EXPECT_EQ(g_map.getStaticTexts().size(), 4u);
    }
    m_clock.poll();
    EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{ plain[2], speech }));
    // Outside a batch a clean drops its square's texts by itself.
    g_map.cleanTile(untouched);
    m_clock.poll();
    EXPECT_EQ(g_map.getStaticTexts(), std::vector<StaticTextPtr>{ speech });
    // Later batches drop the texts of their own squares, none of an earlier one's.
    const StaticTextPtr again = StaticText::create();
    again->setText("sign");
    g_map.addStaticText(again, first);
    for (int i = 0; i < 3; ++i) {
        {
            const Map::DescriptionBatch batch(g_map);
            g_map.cleanTile(second);
        }
        m_clock.poll();
        EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{ speech, again })) << "batch " << i;
    }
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

// A widget destroyed anywhere leaves the table at once, one destroyed before
// it is handed over never joins it, and cleaning reaches creatures the map
// never knew: nothing is left for the map to free after the graphics.
TEST_F(MapTextsTest, DestroyedWidgetsLeaveTheTableAndCleanReachesEveryCreature)
{
    const CreaturePtr stranger = Creature::create();
    const CreaturePtr other = Creature::create();
    const ItemPtr item = Item::create(Common);

    const auto information = widget();
    stranger->setWidgetInformation(information);
    ASSERT_TRUE(g_map.hasAttachedWidget(information));
    information->destroy();
    EXPECT_FALSE(g_map.hasAttachedWidget(information));

    const auto early = widget();
    early->destroy();
    other->setWidgetInformation(early);
    item->attachWidget(early);
    EXPECT_FALSE(g_map.hasAttachedWidget(early));
    EXPECT_FALSE(item->hasAttachedWidget(early));

    const auto badge = widget();
    item->attachWidget(badge);
    badge->destroy();
    EXPECT_FALSE(g_map.hasAttachedWidget(badge));
    EXPECT_FALSE(item->hasAttachedWidget(badge));

    const auto kept = widget();
    const auto label = widget();
    other->setWidgetInformation(kept);
    item->attachWidget(label);
    ASSERT_TRUE(g_map.hasAttachedWidget(kept));
    g_map.cleanSession();
    EXPECT_FALSE(g_map.hasAttachedWidget(kept));
    EXPECT_FALSE(g_map.hasAttachedWidget(label));
    EXPECT_TRUE(kept->isDestroyed());
    EXPECT_TRUE(label->isDestroyed());
    EXPECT_FALSE(other->getWidgetInformation());
}

// Owners that only the table holds (a script dropped them) end while the
// table drops their entry, by a destroyed widget or by the clean: each entry
// goes once, and each widget keeps exactly the shares still held.
TEST_F(MapTextsTest, OwnersHeldOnlyByTheTableEndWithTheirEntry)
{
    struct Case
    {
        const char* name;
        bool information;
        bool destroyFirst;
    };
    const Case cases[] = {
        { "attached, destroyed", false, true },
        { "attached, cleaned", false, false },
        { "information, destroyed", true, true },
        { "information, cleaned", true, false },
    };
    for (const Case& c : cases) {
        const auto held = std::make_shared<UIWidget>();
        std::weak_ptr<AttachableObject> owner;
        if (c.information) {
            const CreaturePtr creature = Creature::create();
            creature->setWidgetInformation(held);
            owner = creature;
        } else {
            const ItemPtr item = Item::create(Common);
            item->attachWidget(held);
            owner = item;
        }
        ASSERT_FALSE(owner.expired()) << c.name;
        if (c.destroyFirst)
            held->destroy();
        g_map.cleanSession();
        EXPECT_TRUE(owner.expired()) << c.name;
        EXPECT_FALSE(g_map.hasAttachedWidget(held)) << c.name;
        EXPECT_TRUE(held->isDestroyed()) << c.name;
        EXPECT_EQ(held.use_count(), 1) << c.name;
    }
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

TEST_F(MapTextsTest, PrepareFramePlacesAttachedWidgets)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    m_view->updateRect({ 10, 20, 480, 352 });
    const auto onTile = widget();
    g_map.addAttachedWidget(onTile, g_map.acquireTile({ 102, 101, 7 }));
    m_view->prepareFrame();
    // (102 + 8 - 100) * 32 - 32 + 10, (101 + 6 - 100) * 32 - 32 + 20.
    EXPECT_EQ(onTile->getPosition(), Point(298, 212));

    // Destroyed widgets are skipped, and the next frame still places the rest.
    const auto gone = widget();
    g_map.addAttachedWidget(gone, g_map.acquireTile({ 101, 101, 7 }));
    gone->destroy();
    m_view->setCameraPosition({ 101, 100, 7 });
    m_view->updateRect({ 10, 20, 480, 352 });
    m_view->prepareFrame();
    EXPECT_EQ(onTile->getPosition(), Point(266, 212));
    EXPECT_EQ(gone->getPosition(), Point(0, 0));
}

// Reaches the window's own delivery to its input listeners.
struct WindowInput : PlatformWindow
{
    static void send(int modifiers)
    {
        (g_window.*&WindowInput::setKeyboardModifiers)(modifiers);
        (g_window.*&WindowInput::notifyInputListeners)();
    }
};

TEST_F(MapTextsTest, WindowInputReachesEveryView)
{
    m_view->setDrawHighlightTarget(true);
    const auto second = makeView();
    for (const auto& view : { m_view, second }) {
        view->setVisibleDimension({ 15, 11 });
        view->setCameraPosition(Camera);
    }
    place(Ground, Camera);
    m_view->onMouseMove(Camera);
    ASSERT_EQ(m_view->getHighlightedTile(), g_map.getTile(Camera));

    WindowInput::send(Fw::KeyboardShiftModifier);
    EXPECT_TRUE(m_view->isShiftHeld());
    EXPECT_TRUE(second->isShiftHeld());
    // Shift looks for the top thing to use: the highlight moves with it.
    EXPECT_EQ(m_view->getHighlightedTile(), m_view->getTopTile(Camera));
    WindowInput::send(Fw::KeyboardNoModifier);
    EXPECT_FALSE(m_view->isShiftHeld());
    EXPECT_FALSE(second->isShiftHeld());

    // A view gone from the map hears nothing more.
    g_map.unregisterMapView(second);
    WindowInput::send(Fw::KeyboardShiftModifier);
    EXPECT_FALSE(second->isShiftHeld());
    WindowInput::send(Fw::KeyboardNoModifier);
}

// Texts in glyphs 5 pixels wide, drawn into the map pool and read back as
// vertices.
class MapTextPointsTest : public MapTextsTest
{
protected:
    void SetUp() override
    {
        MapTextsTest::SetUp();
        g_fonts.addFont(fixtures::syntheticFont(5, Size(0, 0), 10, "map-text"));
        g_gameConfig.loadFonts();
        m_view->setVisibleDimension({ 9, 9 });
        m_view->setCameraPosition(Camera);
    }
    void TearDown() override
    {
        g_app.setStaticTextScale(1.0f);
        g_app.setAnimatedTextScale(1.0f);
        MapTextsTest::TearDown();
        g_fonts.clearFonts();
    }

    // Every vertex the pool took since the last call.
    std::vector<float> takeVertices()
    {
        DrawPool& pool = m_pool->pool();
        std::vector<float> out;
        for (int order = 0; order < DrawOrderCount; ++order)
            for (const DrawObject& object : pool.getObjects(static_cast<DrawOrder>(order)))
                if (object.coords)
                    out.insert(out.end(), object.coords->getVertexArray().data().begin(), object.coords->getVertexArray().data().end());
        // Handed on, as a frame is, so that the next adds start a batch.
        pool.publishFrame();
        pool.takeFrame();
        pool.resetState();
        return out;
    }
};

TEST_F(MapTextPointsTest, TextsLandOnTheirTilesThroughStretchAndScales)
{
    const TilePtr tile = g_map.acquireTile(Camera);
    struct Case
    {
        const char* name;
        Rect rect;
        float staticScale;
        float animatedScale;
    };
    // 9 x 9 tiles of 32 pixels: the source is 288 pixels from (32, 32), and
    // the camera's tile lies at (160, 160) of the buffer.
    const Case cases[] = {
        { "unstretched", { 0, 0, 288, 288 }, 1.0f, 1.0f },
        { "stretched 1.5 at an offset", { 10, 20, 432, 432 }, 1.0f, 1.0f },
        { "stretched, texts scaled 2 and 1.5", { 10, 20, 432, 432 }, 2.0f, 1.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_app.setStaticTextScale(c.staticScale);
        g_app.setAnimatedTextScale(c.animatedScale);
        m_view->updateRect(c.rect);
        const float stretch = c.rect.width() / 288.0f;
        const Point tilePoint(c.rect.left() + static_cast<int>(128 * stretch), c.rect.top() + static_cast<int>(128 * stretch));
        // The widget's rect: where texts start and what they stay inside.
        const Rect& visible = c.rect;
        DrawPool& pool = m_pool->pool();

        // One kind of text at a time: what the view draws against the text
        // drawn at its expected point.
        const StaticTextPtr said = spoken("Knight", MessageMode::Say, "hi");
        g_map.addStaticText(said, Camera);
        m_clock.poll();
        takeVertices();
        m_view->drawText(visible);
        const std::vector<float> drawnStatic = takeVertices();
        pool.setScaleFactor(c.staticScale);
        said->drawText(Point(static_cast<int>(tilePoint.x / c.staticScale), static_cast<int>(tilePoint.y / c.staticScale)), visible);
        EXPECT_EQ(drawnStatic, takeVertices()) << "static";
        ASSERT_FALSE(drawnStatic.empty());
        g_map.cleanTexts();
        m_clock.poll();

        const AnimatedTextPtr hit = animated("12");
        g_map.addAnimatedText(hit, Camera);
        // Another floor's text is not drawn.
        g_map.addAnimatedText(animated("7"), { 101, 101, 6 });
        m_clock.poll();
        m_view->drawText(visible);
        const std::vector<float> drawnAnimated = takeVertices();
        pool.setScaleFactor(c.animatedScale);
        hit->drawText(tilePoint, visible);
        EXPECT_EQ(drawnAnimated, takeVertices()) << "animated";
        ASSERT_FALSE(drawnAnimated.empty());
        g_map.cleanTexts();
        m_clock.poll();

        tile->setText("sign", Color::white);
        m_view->addTileWithText(tile);
        m_view->drawText(visible);
        const std::vector<float> drawnTile = takeVertices();
        // Unscaled, five pixels lower.
        tile->drawTexts(Point(tilePoint.x, tilePoint.y + 5));
        EXPECT_EQ(drawnTile, takeVertices()) << "tile";
        ASSERT_FALSE(drawnTile.empty());
        m_view->removeTileWithText(tile);
        tile->setText("", Color::white);
    }
}

} // namespace

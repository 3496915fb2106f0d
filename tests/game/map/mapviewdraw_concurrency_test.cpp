#include "game/map/mapviewtest.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/objects/animatedtext.h"
#include "game/map/widgets/uicreature.h"
#include "game/objects/statictext.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mapviewtest;

class MapViewDrawConcurrencyTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        // Every thread draws into its own selected pool.
        m_pool.reset();
        g_drawPool.init(32);
        // The view keeps the pools it was made with.
        g_map.unregisterMapView(m_view);
        m_view = makeView();
        loadSprites(1);
        (void)g_things.getThingType(Solid, ThingCategoryItem)->getTexture(0);
    }
    void TearDown() override
    {
        g_map.cleanTexts();
        g_textDispatcher.poll();
        g_drawPool.terminate();
        g_sprites.loadSpr("/none");
        MapViewTest::TearDown();
    }
};

// The light and text tasks read the caches beside the map pass, as the
// client's parallel draw steps do, while texts come and go through the text
// dispatcher.
TEST_F(MapViewDrawConcurrencyTest, LightAndTextTasksBesideTheMapPass)
{
    m_view->setVisibleDimension(Size(15, 11));
    m_view->setDrawLights(true);
    g_map.setWorldLight({ 0, 215 });
    for (int dx = -9; dx <= 9; ++dx)
        for (int dy = -7; dy <= 7; ++dy)
            place(dx % 3 == 0 ? Solid : Common, Position(Camera.x + dx, Camera.y + dy, 7));
    for (int i = 0; i < 6; ++i)
        creature(Position(Camera.x + i - 3, Camera.y + 1, 7));
    const TilePtr textTile = g_map.getTile(Camera);
    textTile->setText("here", Color::white);
    m_view->addTileWithText(textTile);

    const Rect rect(0, 0, 480, 352);
    for (int frame = 0; frame < 200; ++frame) {
        m_view->setCameraPosition(Position(Camera.x + frame % 4, Camera.y, 7));
        m_view->updateRect(rect);
        m_view->prepareFrame();
        if (frame % 5 == 0) {
            auto text = StaticText::create();
            text->addMessage("Someone", Kvc::MessageMode::Say, "line " + std::to_string(frame));
            g_map.addStaticText(text, Position(Camera.x + frame % 3, Camera.y, 7));
        }
        auto animated = AnimatedText::create();
        animated->setText(std::to_string(frame));
        g_map.addAnimatedText(animated, Position(Camera.x - 1, Camera.y + frame % 2, 7));

        auto task = g_threadPool->submitUrgent([this, rect] {
            g_drawPool.select(DrawPoolLight);
            m_view->drawLights();
            g_drawPool.select(DrawPoolForegroundMap);
            // The client's text step takes the text dispatcher's work first.
            g_textDispatcher.poll();
            m_view->drawText(rect);
            g_drawPool.resetSelectedPool();
        });
        g_drawPool.select(DrawPoolMap);
        m_view->registerEvents();
        m_view->drawFloor();
        g_drawPool.resetSelectedPool();
        task.get();
        for (const DrawPoolType type : { DrawPoolMap, DrawPoolLight, DrawPoolForegroundMap })
            g_drawPool.get(type)->resetState();
        m_clock.advance(16);
    }
    EXPECT_FALSE(g_map.getAnimatedTexts().empty());
    EXPECT_FALSE(m_view->getFloorCache(7).shades.empty());
    m_view->removeTileWithText(textTile);
    EXPECT_TRUE(m_view->getTilesWithTexts().empty());
}

// Creature widgets draw map creatures in the UI pass on a worker while the
// processing thread runs the map pass over the same creatures; their looks
// are settled on the processing thread before both passes begin.
TEST_F(MapViewDrawConcurrencyTest, CreatureWidgetsBesideTheMapPass)
{
    g_lua.registerClass("UIWidget");
    g_lua.registerClass("UICreature", "UIWidget");
    m_view->setVisibleDimension(Size(15, 11));
    for (int dx = -9; dx <= 9; ++dx)
        for (int dy = -7; dy <= 7; ++dy)
            place(Common, Position(Camera.x + dx, Camera.y + dy, 7));
    std::vector<CreaturePtr> shown;
    std::vector<std::shared_ptr<UICreature>> widgets;
    for (int i = 0; i < 8; ++i) {
        shown.push_back(creature(Position(Camera.x + i - 4, Camera.y, 7)));
        auto widget = std::make_shared<UICreature>();
        widget->setRect(Rect(i * 40, 0, 36, 36));
        widget->setCreature(shown.back());
        widget->setImageColor(Color(255, 255, 255, 128 + i));
        widgets.push_back(widget);
    }

    const Rect rect(0, 0, 480, 352);
    for (int frame = 0; frame < 200; ++frame) {
        if (frame % 10 == 0) {
            Outfit look = shown[frame / 10 % shown.size()]->getOutfit();
            look.setHead(static_cast<uint8_t>(frame % 100));
            shown[frame / 10 % shown.size()]->setOutfit(look, false);
        }
        if (frame % 3 == 0)
            shown[frame % shown.size()]->turn(static_cast<uint8_t>(frame % 4));
        m_view->setCameraPosition(Position(Camera.x + frame % 2, Camera.y, 7));
        m_view->updateRect(rect);
        m_view->prepareFrame();
        UICreature::applyLooks();

        auto task = g_threadPool->submitUrgent([&widgets] {
            g_drawPool.select(DrawPoolForeground);
            for (const auto& widget : widgets)
                widget->drawSelf(DrawPoolForeground);
            g_drawPool.resetSelectedPool();
        });
        g_drawPool.select(DrawPoolMap);
        m_view->drawFloor();
        g_drawPool.resetSelectedPool();
        task.get();
        for (const DrawPoolType type : { DrawPoolMap, DrawPoolMapLayer, DrawPoolForeground })
            g_drawPool.get(type)->resetState();
        m_clock.advance(16);
    }
    // Each preparation gave the map's creatures their widgets' outfits back.
    for (size_t i = 0; i < widgets.size(); ++i) {
        EXPECT_EQ(widgets[i]->getOutfit(), shown[i]->getOutfit());
        EXPECT_EQ(shown[i]->getColor(), widgets[i]->getImageColor());
    }
    EXPECT_EQ(shown[0]->getOutfit().getHead(), 0);
}

} // namespace

#include "game/map/mapviewtest.h"

#include "app/core/threadpool.h"
#include "game/kit/capturinggameprotocol.h"
#include "game/kit/gamescript.h"
#include "game/map/widgets/client.h"
#include "game/map/core/map.h"
#include "game/objects/statictext.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "ui/base/uidrawhooks.h"
#include "ui/manager/uimanager.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace mapviewtest;

constexpr const char* PanelKvui = "UIMap\n"
                                  "  id: gameMapPanel\n"
                                  "  size: 482 354\n"
                                  "  draw-lights: true\n";

// g_client over the real draw pools headless: the test's thread is the
// processing and script thread, the pool's workers run the parallel steps.
class ClientConcurrencyTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_script.emplace();
        m_pool.reset();
        g_drawPool.init(32);
        g_map.unregisterMapView(m_view);
        m_view.reset();
        loadSprites(1);
        g_ui.init();
        g_uiDrawHooks.viewportSize = [] { return Size(482, 354); };
        g_uiDrawHooks.preDraw = [](DrawPoolType pool, const std::function<void()>& draw, const std::function<void()>& afterDraw,
                                   const Rect& dest, const Rect& src, const Color& color) {
            g_drawPool.preDraw(pool, draw, afterDraw, dest, src, color);
        };
        g_uiDrawHooks.drawWidget = [](UIWidget& widget, const Rect& visibleRect, DrawPoolType pool) {
            widget.draw(visibleRect, pool);
        };
        g_game.setProtocolGame(std::make_shared<qentest::CapturingGameProtocol>());
        g_game.setOnline(true);
    }

    void TearDown() override
    {
        g_client = Client();
        g_game.setOnline(false);
        g_game.setProtocolGame(nullptr);
        g_ui.terminate();
        g_uiDrawHooks = {};
        g_map.cleanTexts();
        g_textDispatcher.poll();
        g_drawPool.terminate();
        g_sprites.loadSpr("/none");
        m_clock.poll();
        m_script.reset();
        MapViewTest::TearDown();
    }

    std::shared_ptr<UIMap> addMapPanel()
    {
        auto map = std::dynamic_pointer_cast<UIMap>(g_ui.loadUIFromString(PanelKvui, g_ui.getRootWidget()));
        if (!map)
            return nullptr;
        map->getMapView()->setPlatform(testPlatform());
        map->setLimitVisibleDimension(false);
        map->setVisibleDimension({ 15, 11 });
        map->getMapView()->setCameraPosition(Camera);
        m_clock.poll();
        return map;
    }

    // One iteration as the processing loop runs it while online: the
    // preparation, then the interface, light and text steps on workers beside
    // the map pass; the built frames are then taken as the main thread would.
    // Counts the frames each pool built.
    void frame()
    {
        g_client.preDraw();
        std::vector<std::future<void>> tasks;
        tasks.push_back(g_threadPool->submitUrgent([] { g_client.draw(DrawPoolForeground); }));
        for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap })
            if (g_client.canDraw(type))
                tasks.push_back(g_threadPool->submitUrgent([type] { g_client.draw(type); }));
        g_client.draw(DrawPoolMap);
        for (auto& task : tasks)
            task.get();
        for (uint8_t type = 0; type < DrawPoolCount; ++type) {
            DrawPool* pool = g_drawPool.get(static_cast<DrawPoolType>(type));
            if (pool->takeFrame())
                ++m_built[type];
            pool->repaint();
        }
    }

    std::optional<qentest::GameScript> m_script;
    int m_built[DrawPoolCount]{};
};

}

// The demo's frames on their real threads, with lights and texts and the
// panel destroyed and made again mid-run.
TEST_F(ClientConcurrencyTest, TheParallelStepsReadTheFramesWidgetWhileItIsReplaced)
{
    g_map.setCentralPosition(Camera);
    g_map.setWorldLight({ 40, 215 });
    for (int dx = -10; dx < 10; ++dx)
        for (int dy = -10; dy < 10; ++dy)
            place(dx % 4 == 0 ? Solid : Ground, Position(Camera.x + dx, Camera.y + dy, 7));
    place(Lamp, Position(Camera.x + 1, Camera.y + 1, 7));
    const CreaturePtr walker = creature(Position(Camera.x + 2, Camera.y - 1, 7));
    creature(Position(Camera.x + 4, Camera.y - 1, 7));

    auto shown = addMapPanel();
    ASSERT_TRUE(shown);
    for (int i = 0; i < 60; ++i) {
        if (i == 30) {
            shown->destroy();
            shown = addMapPanel();
            ASSERT_TRUE(shown);
        }
        if (i % 10 == 0) {
            auto said = StaticText::create();
            said->addMessage("Kay", Kvc::MessageMode::Say, "frame " + std::to_string(i));
            g_map.addStaticText(said, Position(Camera.x + 2, Camera.y - 1, 7));
        }
        walker->turn(static_cast<uint8_t>(i % 4));
        frame();
        ASSERT_EQ(g_client.getMapWidget(), shown) << i;
        m_clock.advance(16);
    }
    // The interface every frame, the map once its rect is prepared, the light
    // and text steps except where only the map pass found the panel (0, 30).
    EXPECT_EQ(m_built[DrawPoolForeground], 60);
    EXPECT_EQ(m_built[DrawPoolMap], 59);
    EXPECT_EQ(m_built[DrawPoolLight], 58);
    EXPECT_EQ(m_built[DrawPoolForegroundMap], 58);
    EXPECT_EQ(shown->getMapView()->getPlacement().rect, shown->getScaledMapRect());
}

// The game widgets seen from a script: their own names first, the widget's
// through the base, and the map widget drawing as itself.

#include "game/kit/gamescript.h"
#include "game/kit/poolrects.h"

#include "app/core/eventdispatcher.h"
#include "game/map/widgets/uimap.h"
#include "game/map/widgets/uimapanchorlayout.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GameWidgetsApiTest : public ::testing::Test
{
protected:
    void TearDown() override { g_dispatcher.poll(); }

    std::string eval(const std::string& expression) { return m_script.eval(expression); }
    std::string run(const std::string& code) { return m_script.run(code); }

    qentest::GameScript m_script;
};

TEST_F(GameWidgetsApiTest, MinimapZoomIsSetBySetMixZoom)
{
    EXPECT_EQ(eval("rawget(UIMinimap, 'setMinZoom') == nil and UIMinimap.setMinZoom == nil"), "true");
    ASSERT_EQ(run("minimap = UIMinimap.create() minimap:setMixZoom(-3) minimap:setMaxZoom(4)"), "");
    EXPECT_EQ(eval("minimap:getMinZoom() .. ' ' .. minimap:getMaxZoom()"), "-3 4");
}

TEST_F(GameWidgetsApiTest, MapDrawSelfDrawsAsTheMap)
{
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    const auto drawn = [&](const std::function<void()>& draw) {
        pool.publishFrame();
        pool.resetState();
        pool.setClipRect(Rect(0, 0, 640, 480));
        draw();
        return qentest::poolRects(pool).size();
    };
    const auto map = std::make_shared<UIMap>();
    map->setRect(Rect(10, 10, 200, 100));
    g_lua.pushObject(map);
    g_lua.setGlobal("map");
    const size_t fromScript = drawn([&] { EXPECT_EQ(run("map:drawSelf(" + std::to_string(DrawPoolForeground) + ")"), ""); });
    const size_t asWidget = drawn([&] { map->UIWidget::drawSelf(DrawPoolForeground); });
    const size_t asMap = drawn([&] { map->drawSelf(DrawPoolForeground); });
    // The map's frame and the hole over its area come on top of the widget's own.
    EXPECT_EQ(fromScript, asMap);
    EXPECT_GT(fromScript, asWidget);
    g_lua.pushNil();
    g_lua.setGlobal("map");
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

TEST_F(GameWidgetsApiTest, SharedWidgetNamesFindTheMapsOwnOnTheMapOnly)
{
    ASSERT_EQ(run("map = UIMap.create() item = UIItem.create() graph = UIGraph.create()"), "");
    EXPECT_EQ(eval("map.getPosition == UIMap.getPosition and map.getPosition ~= UIWidget.getPosition and "
                   "map.setShader == UIMap.setShader and map.setShader ~= UIWidget.setShader"),
              "true");
    for (const char* widget : { "UIItem", "UIEffect", "UIMissile", "UISprite", "UIMinimap" }) {
        const std::string w = std::string("w = ") + widget + ".create() return ";
        EXPECT_EQ(eval("(function() " + w + "w.getPosition == UIWidget.getPosition and w.setShader == UIWidget.setShader end)()"), "true")
            << widget;
    }
    // The map's getPosition takes a point and answers a map position or nil.
    EXPECT_EQ(eval("type(map:getPosition({ x = 1, y = 1 })) ~= 'number'"), "true");
    ASSERT_EQ(run("map:setShader('', 0, 0) item:setId('slot') graph:setId('fps') graph:setVisible(false)"), "");
    EXPECT_EQ(eval("item:getId() .. ' ' .. graph:getId() .. ' ' .. tostring(graph:isVisible())"), "slot fps false");
    EXPECT_EQ(eval("graph.getId == UIWidget.getId and getmetatable(graph) == UIGraph_mt"), "true");
}

TEST_F(GameWidgetsApiTest, MapAnchorLayoutFindsTheAnchorAndLayoutFunctions)
{
    EXPECT_EQ(eval("rawget(UIMapAnchorLayout, 'create')"), "nil");
    EXPECT_EQ(eval("UIMapAnchorLayout.create == UIAnchorLayout.create"), "true");
    g_lua.pushObject(std::make_shared<UIMapAnchorLayout>(nullptr));
    g_lua.setGlobal("layout");
    EXPECT_EQ(eval("getmetatable(layout) == UIMapAnchorLayout_mt and layout.centerIn == UIAnchorLayout.centerIn and "
                   "layout.update == UILayout.update"),
              "true");
    EXPECT_EQ(eval("tostring(layout:isUIAnchorLayout()) .. ' ' .. tostring(layout:isUIBoxLayout())"), "true false");
}

} // namespace

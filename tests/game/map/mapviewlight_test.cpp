#include "game/map/mapviewtest.h"

#include "game/session/game.h"
#include "game/map/view/lightview.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace mapviewtest;

TEST_F(MapViewTest, GlobalLightByFloorAmbientAndWorldLight)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        uint8_t floor;
        float ambient;
        Light world;
        bool drawLights;
        bool dark;
        Color color;
    };
    const Case cases[] = {
        { "underground, no ambient", 8, 0.0f, { 255, 215 }, true, true, Color(0, 0, 0, 255) },
        { "underground, full ambient", 8, 1.0f, { 0, 0 }, true, false, Color(255, 255, 255, 255) },
        { "daylight", 7, 0.0f, { 250, 215 }, true, false, Color(250, 250, 250, 255) },
        { "dusk", 7, 0.0f, { 249, 215 }, true, true, Color(249, 249, 249, 255) },
        { "blue night", 7, 0.0f, { 200, 1 }, true, true, Color(0, 0, 40, 255) },
        { "ambient wins", 7, 0.5f, { 40, 215 }, true, true, Color(127, 127, 127, 255) },
        { "colour 0", 7, 0.0f, { 100, 0 }, true, true, Color(0, 0, 0, 0) },
        { "colour 216", 7, 0.0f, { 100, 216 }, true, true, Color(0, 0, 0, 0) },
        { "lights off", 8, 0.0f, { 0, 0 }, false, true, Color(0, 0, 0, 255) },
        // Scripts may pass anything: it is clamped to 0 .. 1.
        { "ambient 5", 8, 5.0f, { 0, 0 }, true, false, Color(255, 255, 255, 255) },
        { "ambient -1", 8, -1.0f, { 0, 0 }, true, true, Color(0, 0, 0, 255) },
        { "ambient NaN", 8, nan, { 0, 0 }, true, true, Color(0, 0, 0, 255) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_map.setWorldLight(c.world);
        m_view->setCameraPosition({ 100, 100, c.floor });
        m_view->setDrawLights(c.drawLights);
        m_view->setMinimumAmbientLight(c.ambient);
        const LightView& light = m_view->getLightView();
        EXPECT_EQ(light.isDark(), c.dark);
        EXPECT_EQ(light.getGlobalColor().rgba(), c.color.rgba()) << light.getGlobalColor().toString();
        EXPECT_EQ(light.isEnabled(), c.dark && c.drawLights);
        EXPECT_EQ(m_view->isDrawingLights(), c.dark && c.drawLights);
        EXPECT_GE(m_view->getMinimumAmbientLight(), 0.0f);
        EXPECT_LE(m_view->getMinimumAmbientLight(), 1.0f);
    }
}

TEST_F(MapViewTest, SwitchingLightsOnResizesTheLightView)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition({ 100, 100, 8 });
    m_view->setDrawLights(false);
    DrawPool& lightPool = *g_drawPool.get(DrawPoolLight);
    EXPECT_FALSE(lightPool.isEnabled());

    m_view->clearTilesDirty();
    m_view->setDrawLights(true);
    EXPECT_TRUE(lightPool.isEnabled());
    EXPECT_TRUE(m_view->areTilesDirty());
    // The 18 x 14 drawn tiles exceed the 17 x 13 the map is aware of.
    EXPECT_EQ(m_view->getLightView().getSize(), Size(18, 14));
    EXPECT_EQ(m_view->getLightView().getTileSize(), 32);

    // With the pool on, a new geometry resizes the light view too.
    m_view->setAntiAliasingMode(Kvc::AntialiasingSmoothRetro);
    EXPECT_EQ(m_view->getLightView().getTileSize(), 64);

    // A camera that changes floor re-lights at the next refresh.
    m_view->setCameraPosition({ 100, 100, 7 });
    g_map.setWorldLight({ 255, 215 });
    m_view->setCameraPosition({ 100, 100, 8 });
    m_view->refreshVisibleFloors();
    EXPECT_TRUE(lightPool.isEnabled());
    m_view->setCameraPosition({ 100, 100, 7 });
    m_view->refreshVisibleFloors();
    EXPECT_FALSE(lightPool.isEnabled());
}

TEST_F(MapViewTest, CursorFollowsWhatLiesUnderTheMouse)
{
    const Position c = Camera;
    struct Case
    {
        const char* name;
        std::vector<uint16_t> items;
        int creature; // 0 none, 1 monster, 2 npc
        std::vector<std::string> registered;
        bool quickLoot;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> all = { "attack", "talk", "containercursor", "quicklootcursor", "pointinghand", "walk", "default" };
    const Case cases[] = {
        { "monster", { Ground }, 1, all, false, { "attack" } },
        { "npc", { Ground }, 2, all, false, { "talk" } },
        { "container", { Ground, Box }, 0, all, false, { "containercursor" } },
        { "corpse", { Ground, Corpse }, 0, all, false, { "containercursor" } },
        { "corpse with quick loot", { Ground, Corpse }, 0, all, true, { "quicklootcursor" } },
        { "quick loot cursor missing", { Ground, Corpse }, 0, { "containercursor", "walk" }, true, { "walk" } },
        { "lever", { Ground, Lever }, 0, all, false, { "pointinghand" } },
        { "bare ground", { Ground }, 0, all, false, { "walk" } },
        { "attack missing", { Ground }, 1, { "talk", "walk", "default" }, false, { "default" } },
        { "wall", { Ground, Wall }, 0, all, false, { "default" } },
        { "no tile", {}, 0, all, false, { "default" } },
        { "no default cursor", {}, 0, { "walk" }, false, { "restored" } },
    };
    int id = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_map.init();
        for (const uint16_t item : k.items)
            place(item, c);
        if (k.creature == 1)
            creature<Monster>(c);
        else if (k.creature == 2)
            creature<Npc>(c);
        g_game.setFeature(Kvc::GameThingQuickLoot, k.quickLoot);
        m_cursors.clear();
        for (const std::string& name : k.registered)
            m_cursors[name] = ++id;
        m_cursorLog.clear();
        m_view->setCameraPosition(c);
        m_view->refreshVisibleFloors();
        m_view->onMouseMove(c);
        EXPECT_EQ(m_cursorLog, k.expected);
    }

    g_game.setFeature(Kvc::GameThingQuickLoot, false);

    // Another component's cursor stays; without animations the default shows.
    m_cursorLog.clear();
    m_cursorChangedElsewhere = true;
    m_view->onMouseMove(c);
    EXPECT_TRUE(m_cursorLog.empty());
    m_cursorChangedElsewhere = false;
    m_cursors = { { "walk", 1 }, { "default", 2 } };
    g_map.init();
    place(Ground, c);
    m_view->setCursorAnimations(false);
    m_view->onMouseMove(c);
    EXPECT_EQ(m_cursorLog, (std::vector<std::string>{ "default" }));
}

TEST_F(MapViewTest, HighlightFollowsTheMouseAndShift)
{
    const Position c = Camera;
    place(Ground, c);
    place(Ground, { c.x + 1, c.y + 1, 6 });
    m_view->setCameraPosition(c);
    m_view->refreshVisibleFloors();

    // Switched off, nothing is selected.
    m_view->onMouseMove(c);
    EXPECT_FALSE(m_view->getHighlightedTile());

    m_view->setDrawHighlightTarget(true);
    m_view->onMouseMove(c);
    const TilePtr ground = g_map.getTile(c);
    ASSERT_EQ(m_view->getHighlightedTile(), ground);
    EXPECT_EQ(ground->getSelectType(), TileSelectLook);

    // Shift (4) from any event: the top tile, selected for use. The
    // covering tile above ends the floors at 7, so the camera tile is it.
    InputEvent event;
    event.type = Fw::InputMouseMove;
    event.keyboardModifiers = Fw::KeyboardShiftModifier;
    m_view->onInputEvent(event);
    EXPECT_TRUE(m_view->isShiftHeld());
    EXPECT_EQ(m_view->getHighlightedTile(), m_view->getTopTile(m_view->getMousePosition()));

    m_view->onMouseMove(c);
    ASSERT_EQ(m_view->getHighlightedTile(), ground);
    EXPECT_EQ(ground->getSelectType(), TileSelectUse);

    event.keyboardModifiers = Fw::KeyboardCtrlModifier;
    m_view->onInputEvent(event);
    EXPECT_FALSE(m_view->isShiftHeld());
    m_view->onMouseMove({ c.x + 1, c.y, 7 });
    EXPECT_EQ(ground->getSelectType(), TileSelectNone);
    EXPECT_FALSE(m_view->getHighlightedTile());
}

} // namespace

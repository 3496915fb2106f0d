#include "game/kit/chunkwriter.h"
#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"
#include "game/kit/poolrects.h"
#include "game/map/minimaptest.h"

#include "game/map/minimap/satellitemap.h"
#include "game/map/widgets/uimapanchorlayout.h"
#include "game/map/widgets/uiminimap.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/kvml_test_helpers.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using qentest::ChunkWriter;
using qentest::PoolRect;

class UIMinimapTest : public qentest::MinimapTest
{
protected:
    void SetUp() override
    {
        MinimapTest::SetUp();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        m_script.emplace();
        m_minimap = std::make_shared<UIMinimap>();
        m_minimap->setRect(View);
        g_lua.pushObject(m_minimap);
        g_lua.setGlobal("mm");
        // Events as "new|old" texts, positions as "x,y,z" (nil as "nil").
        ASSERT_EQ(run(R"(
            events = {}
            local function text(v) return type(v) == 'table' and (v.x .. ',' .. v.y .. ',' .. v.z) or tostring(v) end
            function mm.onZoomChange(self, new, old) table.insert(events, 'zoom ' .. new .. '|' .. old) end
            function mm.onCameraPositionChange(self, new, old) table.insert(events, 'camera ' .. text(new) .. '|' .. text(old)) end
        )"),
                  "");
    }
    void TearDown() override
    {
        m_minimap->destroy();
        m_minimap.reset();
        m_clock.poll();
        m_script.reset();
        g_satelliteMap.clear();
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        MinimapTest::TearDown();
    }

    std::string run(const std::string& code) { return m_script->run(code); }
    std::string eval(const std::string& expression) { return m_script->eval(expression); }

    std::vector<std::string> takeEvents()
    {
        std::vector<std::string> out;
        const int count = std::stoi(eval("#events"));
        for (int i = 1; i <= count; ++i)
            out.push_back(eval("events[" + std::to_string(i) + "]"));
        EXPECT_EQ(run("events = {}"), "");
        return out;
    }

    static DrawPool& pool() { return *g_drawPool.get(DrawPoolForeground); }

    // One foreground draw of the widget alone: what it recorded.
    std::vector<PoolRect> draw()
    {
        pool().publishFrame();
        pool().resetState();
        m_minimap->drawSelf(DrawPoolForeground);
        // Chunks decode on the worker pool: frames follow until they are in.
        for (int frame = 0; frame < 20000 && g_satelliteMap.isRedrawRequested(); ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pool().publishFrame();
            pool().resetState();
            m_minimap->drawSelf(DrawPoolForeground);
        }
        return qentest::poolRects(pool());
    }

    // Whether something asked for a repaint since the last look.
    static bool repaintAsked()
    {
        const bool asked = pool().isRepaintRequested();
        pool().publishFrame();
        return asked;
    }

    void chunkFile(const std::string& name, uint32_t rgba)
    {
        std::filesystem::create_directories(m_data.path() / "chunks");
        writeFile("chunks/" + name, ChunkWriter::chunk(ChunkWriter::plainBmp(rgba)));
    }

    static void paint(int x, int y, int z, uint8_t color)
    {
        const MinimapTileSource seen{ color, true, true, 100 };
        g_minimap.updateTile(Position(x, y, z), &seen);
    }

    static constexpr Rect View{ 0, 0, 256, 256 };

    qentest::GameClock m_clock;
    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<UIMinimap> m_minimap;
};

TEST_F(UIMinimapTest, ZoomStepsInPowersOfTwoWithinItsLimits)
{
    UIMinimap& w = *m_minimap;
    EXPECT_TRUE(w.zoomIn());
    EXPECT_EQ(w.getScale(), 2.0f);
    EXPECT_EQ(w.getDisplayScale(), 2.0f) << "no layout yet: no animation";
    EXPECT_FALSE(w.isZoomAnimating());

    EXPECT_TRUE(w.setZoom(3));
    EXPECT_TRUE(w.setZoom(3)) << "the same zoom is no failure";
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{ "zoom 1|0", "zoom 3|1" })) << "the repeat raised nothing";

    struct Case
    {
        int zoom;
        bool accepted;
        float scale;
    };
    const Case cases[] = { { 5, true, 32 }, { 6, false, 32 }, { -2, true, 0.25f }, { -5, true, 1 / 32.0f }, { -6, false, 1 / 32.0f },
                           { 0, true, 1 } };
    for (const Case& c : cases) {
        EXPECT_EQ(w.setZoom(static_cast<int8_t>(c.zoom)), c.accepted) << c.zoom;
        EXPECT_EQ(w.getScale(), c.scale) << c.zoom;
    }

    ASSERT_TRUE(w.setZoom(-5));
    EXPECT_FALSE(w.zoomOut()) << "at the lowest level";
    EXPECT_EQ(w.getZoom(), -5);

    // The limits move without touching the zoom; a minimum above the maximum
    // leaves no level to go to.
    w.setMaxZoom(-6);
    EXPECT_EQ(w.getZoom(), -5);
    w.setMixZoom(6);
    w.setMaxZoom(5);
    takeEvents();
    EXPECT_FALSE(w.zoomIn());
    EXPECT_FALSE(w.zoomOut());
    EXPECT_FALSE(w.setZoom(std::numeric_limits<int8_t>::max()));
    EXPECT_TRUE(takeEvents().empty());

    // At the ends of the 8-bit range a step does not wrap around.
    w.setMixZoom(-128);
    w.setMaxZoom(127);
    ASSERT_TRUE(w.setZoom(127));
    EXPECT_FALSE(w.zoomIn());
    ASSERT_TRUE(w.setZoom(-128));
    EXPECT_FALSE(w.zoomOut());
    EXPECT_EQ(w.getZoom(), -128);
}

TEST_F(UIMinimapTest, SmoothZoomEasesOverTheDrawsOnceThereIsALayout)
{
    UIMinimap& w = *m_minimap;
    draw();
    ASSERT_TRUE(w.getLayout()) << "made by the first foreground draw";
    repaintAsked();

    ASSERT_TRUE(w.zoomIn());
    EXPECT_TRUE(w.isZoomAnimating());
    EXPECT_EQ(w.getScale(), 2.0f);
    EXPECT_EQ(w.getDisplayScale(), 1.0f) << "the display scale moves at the draws";
    EXPECT_TRUE(repaintAsked());

    m_clock.advance(60);
    draw();
    EXPECT_NEAR(w.getDisplayScale(), std::pow(2.0f, 0.875f), 1e-5f);
    EXPECT_NEAR(w.getDisplayScale(), 1.834f, 0.001f);
    EXPECT_TRUE(repaintAsked()) << "the next frame goes on";

    m_clock.advance(60);
    draw();
    EXPECT_FALSE(w.isZoomAnimating());
    EXPECT_EQ(w.getDisplayScale(), 2.0f);

    // A step from the caller; then turning smooth zoom off ends it at once.
    ASSERT_TRUE(w.zoomIn());
    w.stepZoomAnimation(60);
    EXPECT_NEAR(w.getDisplayScale(), 2 * std::pow(2.0f, 0.875f), 1e-4f);
    w.setSmoothZoom(false);
    EXPECT_FALSE(w.isZoomAnimating());
    EXPECT_EQ(w.getDisplayScale(), 4.0f);
    EXPECT_TRUE(w.zoomOut());
    EXPECT_EQ(w.getDisplayScale(), 2.0f) << "without smooth zoom the scale jumps";
    w.stepZoomAnimation(60);
    EXPECT_EQ(w.getDisplayScale(), 2.0f) << "nothing to step";

    // Time before the start reads as no progress, not as the end.
    w.setSmoothZoom(true);
    ASSERT_TRUE(w.zoomIn());
    w.stepZoomAnimation(-50);
    EXPECT_TRUE(w.isZoomAnimating());
    EXPECT_EQ(w.getDisplayScale(), 2.0f);
}

TEST_F(UIMinimapTest, CameraAndFloors)
{
    UIMinimap& w = *m_minimap;
    EXPECT_FALSE(w.getCameraPosition().isValid());
    w.setCameraPosition(Position(100, 200, 0));
    w.setCameraPosition(Position(100, 200, 0));
    EXPECT_FALSE(w.floorUp()) << "no floor above 0";
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{ "camera 100,200,0|nil" }));

    EXPECT_TRUE(w.floorDown());
    EXPECT_EQ(w.getCameraPosition(), Position(100, 200, 1));
    w.setCameraPosition(Position(100, 200, 15));
    EXPECT_FALSE(w.floorDown()) << "no floor below 15";
    EXPECT_TRUE(w.floorUp());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{ "camera 100,200,1|100,200,0", "camera 100,200,15|100,200,1",
                                                       "camera 100,200,14|100,200,15" }));
    repaintAsked();
    w.setCameraPosition(Position(101, 200, 14));
    EXPECT_TRUE(repaintAsked()) << "a moved camera shows at the next frame";

    // Points and rects at the display scale, around the padding rect's centre.
    w.setSmoothZoom(false);
    ASSERT_TRUE(w.setZoom(1));
    const Position tile(103, 201, 14);
    EXPECT_EQ(w.getTilePoint(tile), Minimap::getTilePoint(tile, View, w.getCameraPosition(), 2.0f));
    EXPECT_EQ(w.getTileRect(tile), Minimap::getTileRect(tile, View, w.getCameraPosition(), 2.0f));
    EXPECT_EQ(w.getTilePosition(w.getTilePoint(tile)), tile);
}

TEST_F(UIMinimapTest, SwitchesRepaintOnlyWhenTheyChange)
{
    UIMinimap& w = *m_minimap;
    struct Case
    {
        float given;
        float stored;
        bool repaints;
    };
    const Case cases[] = { { 1.5f, 1.0f, false }, { -1, 0, true }, { 0.25f, 0.25f, true }, { 0.25f, 0.25f, false },
                           { std::nanf(""), 0, true } };
    repaintAsked();
    for (const Case& c : cases) {
        w.setFloorSeparatorOpacity(c.given);
        EXPECT_EQ(w.getFloorSeparatorOpacity(), c.stored) << c.given;
        EXPECT_EQ(repaintAsked(), c.repaints) << c.given;
    }
    w.setSatelliteMode(true);
    EXPECT_TRUE(repaintAsked());
    w.setSatelliteMode(true);
    EXPECT_FALSE(repaintAsked());
    w.setUseStaticMinimap(true);
    EXPECT_TRUE(w.isUseStaticMinimap());
    EXPECT_TRUE(repaintAsked());
}

TEST_F(UIMinimapTest, StyleKeysApplyInNodeOrder)
{
    struct Case
    {
        const char* style;
        int zoom;
        int minZoom;
        int maxZoom;
        bool smooth;
    };
    const Case cases[] = {
        { "  zoom: 7\n  max-zoom: 8\n", 0, -5, 8, true }, // the zoom meets the old maximum
        { "  max-zoom: 8\n  zoom: 7\n", 7, -5, 8, true }, // and here the new one
        { "  min-zoom: -9\n  zoom: -9\n  smooth-zoom: false\n", -9, -9, 5, false },
        { "  zoom: 300\n  max-zoom: 300\n", 0, -5, 127, true }, // beyond 8 bits: the 8-bit limits
    };
    for (const Case& c : cases) {
        auto w = std::make_shared<UIMinimap>();
        w->onStyleApply("Minimap", kvmltest::parseNode(std::string("Minimap\n") + c.style));
        EXPECT_EQ(w->getZoom(), c.zoom) << c.style;
        EXPECT_EQ(w->getMinZoom(), c.minZoom) << c.style;
        EXPECT_EQ(w->getMaxZoom(), c.maxZoom) << c.style;
        EXPECT_EQ(w->isSmoothZoom(), c.smooth) << c.style;
    }
    auto bad = std::make_shared<UIMinimap>();
    EXPECT_ANY_THROW(bad->onStyleApply("Minimap", kvmltest::parseNode("Minimap\n  zoom: lots\n")));
}

TEST_F(UIMinimapTest, DrawsFromTheFirstSourceThatApplies)
{
    chunkFile("satellite-32-31-31-7-.bmp.lzma", 0xFF0000FF);
    chunkFile("minimap-32-31-31-7-.bmp.lzma", 0xFF00FF00);
    chunkFile("minimap-32-31-31-8-.bmp.lzma", 0xFF00FF00);
    chunkFile("satellite-32-31-31-6-.bmp.lzma", 0xFFFF0000);
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 4);
    paint(1000, 1000, 7, 180);
    paint(1000, 1000, 8, 180);
    const Color tint(10, 20, 30);
    m_minimap->setColor(tint);
    const auto satellite = [](int floor) { return g_satelliteMap.findRecord(SatelliteChunk::Kind::Satellite, { 32, 31, 31, floor }); };
    const auto staticChunk = [](int floor) { return g_satelliteMap.findRecord(SatelliteChunk::Kind::Minimap, { 32, 31, 31, floor }); };

    enum class Source
    {
        Satellite,
        StaticChunks,
        Blocks
    };
    struct Case
    {
        const char* name;
        bool satelliteMode;
        bool staticMinimap;
        int floor;
        Source source;
    };
    const Case cases[] = {
        { "both off", false, false, 7, Source::Blocks },
        { "satellite", true, true, 7, Source::Satellite },
        { "satellite has no view underground", true, true, 8, Source::StaticChunks },
        { "static chunks", false, true, 7, Source::StaticChunks },
        { "no static chunks on floor 9", false, true, 9, Source::Blocks },
    };
    for (const Case& c : cases) {
        m_minimap->setSatelliteMode(c.satelliteMode);
        m_minimap->setUseStaticMinimap(c.staticMinimap);
        m_minimap->setCameraPosition(Position(1000, 1000, static_cast<uint8_t>(c.floor)));
        const std::vector<PoolRect> rects = draw();
        ASSERT_FALSE(rects.empty()) << c.name;
        EXPECT_EQ(rects[0].dest, View) << c.name;
        switch (c.source) {
            case Source::Satellite:
                EXPECT_EQ(rects[0].color, Color(39, 76, 165)) << c.name;
                ASSERT_EQ(rects.size(), 2u) << c.name;
                EXPECT_EQ(rects[1].texture, satellite(7)->texture) << c.name;
                break;
            case Source::StaticChunks:
                ASSERT_EQ(rects.size(), 2u) << c.name;
                EXPECT_EQ(rects[1].texture, staticChunk(c.floor)->texture) << c.name;
                break;
            case Source::Blocks:
                EXPECT_EQ(rects[0].color, tint) << c.name;
                EXPECT_EQ(rects.size(), c.floor == 7 ? 2u : 1u) << c.name;
                if (c.floor == 7) {
                    EXPECT_EQ(rects[1].texture, g_minimap.findBlock(Position(1000, 1000, 7))->getTexture()) << c.name;
                }
                break;
        }
    }

    // Under the camera's floor 6 the ground floor gets the separator opacity.
    m_minimap->setSatelliteMode(true);
    m_minimap->setFloorSeparatorOpacity(0.5f);
    m_minimap->setCameraPosition(Position(1000, 1000, 6));
    const std::vector<PoolRect> rects = draw();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].texture, satellite(7)->texture);
    EXPECT_EQ(rects[1].opacity, 0.5f);
    EXPECT_EQ(rects[2].texture, satellite(6)->texture);
    EXPECT_EQ(rects[2].opacity, 1.0f);
}

TEST_F(UIMinimapTest, LeftoverBlocksAskForTheNextFrame)
{
    // 5 × 4 blocks: more than one draw's rebuild budget.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 5; ++bx)
            paint(bx * 64, by * 64, 7, 24);
    m_minimap->setRect(Rect(0, 0, 320, 256));
    m_minimap->setCameraPosition(Position(159, 127, 7));
    repaintAsked();
    draw();
    EXPECT_TRUE(g_minimap.isRedrawRequested());
    EXPECT_TRUE(repaintAsked());
    draw();
    EXPECT_FALSE(g_minimap.isRedrawRequested());
    EXPECT_FALSE(repaintAsked()) << "all blocks built";
}

TEST_F(UIMinimapTest, CamerasThatShowNothingDrawOnlyTheBackground)
{
    chunkFile("satellite-32-31-31-7-.bmp.lzma", 0xFF0000FF);
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 1);
    paint(1000, 1000, 7, 180);
    for (bool satellite : { false, true }) {
        m_minimap->setSatelliteMode(satellite);
        for (const Position& camera : { Position(1000, 1000, 16), Position(), Position(70000, -5, 7) }) {
            m_minimap->setCameraPosition(camera);
            const std::vector<PoolRect> rects = draw();
            EXPECT_LE(rects.size(), 1u) << camera.toString() << (satellite ? " satellite" : "");
        }
    }
    // Zoomed beyond what a block may take.
    m_minimap->setSatelliteMode(false);
    m_minimap->setCameraPosition(Position(1000, 1000, 7));
    m_minimap->setMixZoom(-128);
    m_minimap->setSmoothZoom(false);
    ASSERT_TRUE(m_minimap->setZoom(-128));
    EXPECT_LE(draw().size(), 1u);
}

TEST_F(UIMinimapTest, ChildrenFollowTheirMapPositions)
{
    UIMinimap& w = *m_minimap;
    w.setCameraPosition(Position(1000, 1000, 7));
    auto flag = std::make_shared<UIWidget>();
    auto cross = std::make_shared<UIWidget>();
    const Position flagTile(1010, 995, 7);

    // Before the first draw and the first child there is no layout to anchor in.
    w.centerInPosition(cross, flagTile);
    EXPECT_FALSE(w.getLayout());
    // A child's coming makes it, of the kind that knows map positions.
    for (const auto& child : { flag, cross }) {
        m_minimap->addChild(child);
        child->setRect(Rect(1, 2, 3, 4));
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<UIMapAnchorLayout>(w.getLayout()));
    EXPECT_EQ(cross->getRect(), Rect(1, 2, 3, 4)) << "the earlier call left it unanchored";

    draw();
    w.fillPosition(flag, flagTile);
    w.centerInPosition(cross, Position(1000, 1000, 7));
    const auto tileRect = [&](const Position& tile) { return Minimap::getTileRect(tile, View, w.getCameraPosition(), w.getDisplayScale()); };
    EXPECT_EQ(flag->getRect(), tileRect(flagTile));
    EXPECT_EQ(cross->getRect().center(), View.center()) << "the camera's tile sits in the middle";

    w.setCameraPosition(Position(1004, 1000, 7));
    EXPECT_EQ(flag->getRect(), tileRect(flagTile)) << "the camera moved";
    const Rect before = flag->getRect();

    // Along the eased zoom the children follow the display scale.
    ASSERT_TRUE(w.zoomIn());
    w.stepZoomAnimation(60);
    EXPECT_EQ(flag->getRect(), tileRect(flagTile));
    EXPECT_GT(flag->getRect().width(), before.width());
    m_clock.advance(120);
    draw();
    EXPECT_EQ(w.getDisplayScale(), 2.0f);
    EXPECT_EQ(flag->getRect(), tileRect(flagTile));

    // A position on another floor has no rect: the anchors give 0.
    w.floorUp();
    EXPECT_EQ(flag->getRect().topLeft(), Point(0, 0));
}

TEST_F(UIMinimapTest, Scripts)
{
    ASSERT_EQ(run(R"(
        m = UIMinimap.create()
        m:setRect({ x = 0, y = 0, width = 256, height = 256 })
        m:setSmoothZoom(false)
        ok = m:zoomIn() and m:setZoom(2) and not m:setZoom(9)
        m:setMixZoom(-2)
        m:setMaxZoom(3)
        m:setCameraPosition({ x = 10, y = 20, z = 7 })
        up = m:floorUp()
        m:setFloorSeparatorOpacity(2)
        m:setSatelliteMode(true)
        m:setUseStaticMinimap(true)
        m:stepZoomAnimation(30)
        child = UIWidget.create()
        m:addChild(child)
        m:centerInPosition(child, { x = 10, y = 20, z = 6 })
        m:fillPosition(child, { x = 10, y = 20, z = 6 })
        m:anchorPosition(child, 3, { x = 10, y = 20, z = 6 }, 3)
    )"),
              "");
    struct Value
    {
        const char* expression;
        const char* text;
    };
    const Value values[] = {
        { "ok", "true" },
        { "m:getZoom()", "2" },
        { "m:getScale()", "4" },
        { "m:getDisplayScale()", "4" },
        { "m:getMinZoom() .. ' ' .. m:getMaxZoom()", "-2 3" },
        { "m:getCameraPosition().z", "6" },
        { "up", "true" },
        { "m:getFloorSeparatorOpacity()", "1" },
        { "m:isSatelliteMode() and m:isUseStaticMinimap()", "true" },
        { "m:isSmoothZoom() or m:isZoomAnimating()", "false" },
        { "m:getClassName()", "UIMinimap" },
        { "m:getLayout():getClassName()", "UIMapAnchorLayout" },
        { "m:getTilePosition(m:getTilePoint({ x = 11, y = 20, z = 6 })).x", "11" },
        { "m:getTileRect({ x = 10, y = 20, z = 6 }).width", "128" },
    };
    for (const Value& v : values)
        EXPECT_EQ(eval(v.expression), v.text) << v.expression;
    EXPECT_EQ(run("m:destroy()"), "");
}

} // namespace

#include "game/map/mapviewtest.h"

#include "app/core/threadpool.h"
#include "game/map/view/lightview.h"
#include "graphics/textures/apngcodec.h"
#include "graphics/textures/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace {

using namespace mapviewtest;
using qentest::PoolAdd;

// A 9 x 9 view: 12 x 12 cells drawn, the camera at cell (5, 5).
class MapViewDrawTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        // Solid's sprite, loaded so that it draws and counts as opaque.
        loadSprites(1);
        (void)g_things.getThingType(Solid, ThingCategoryItem)->getTexture(0);
        m_view->setVisibleDimension(Size(9, 9));
        m_view->setCameraPosition(Camera);
    }
    void TearDown() override
    {
        // A failed load leaves the store unloaded for the tests that follow.
        g_sprites.loadSpr("/none");
        MapViewTest::TearDown();
    }

    void frame()
    {
        m_view->updateRect(m_rect);
        m_view->prepareFrame();
    }

    // The map pool of one frame, recorded.
    std::vector<PoolAdd> drawFrame()
    {
        frame();
        m_pool->clear();
        m_view->drawFloor();
        return m_pool->adds();
    }

    Point pointOf(const Position& position) const
    {
        const Position camera = m_view->getPlacement().camera;
        const Point& center = m_view->getCenterOffset();
        const int lift = camera.z - position.z;
        const int size = m_view->getTileSize();
        return { (position.x + center.x - camera.x - lift) * size, (position.y + center.y - camera.y - lift) * size };
    }

    // The last add drawn at the tile's point, or none.
    std::optional<PoolAdd> addAt(const std::vector<PoolAdd>& adds, const Position& position) const
    {
        // Covering tiles share a point: the upper floor is drawn later.
        const Point point = pointOf(position);
        for (auto it = adds.rbegin(); it != adds.rend(); ++it)
            if (it->texture && it->dest.topLeft() == point)
                return *it;
        return std::nullopt;
    }

    int indexAt(const std::vector<PoolAdd>& adds, const Position& position) const
    {
        const Point point = pointOf(position);
        for (size_t i = 0; i < adds.size(); ++i)
            if (adds[i].texture && adds[i].dest.topLeft() == point)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<Position> cachedPositions(uint8_t floor) const
    {
        std::vector<Position> positions;
        for (const TilePtr& tile : m_view->getFloorCache(floor).tiles)
            positions.push_back(tile->getPosition());
        return positions;
    }

    void fillFloor(uint8_t z, int radius, uint16_t id = Solid)
    {
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy)
                place(id, Position(Camera.x + dx, Camera.y + dy, z));
    }

    Rect m_rect{ 0, 0, 288, 288 };
};

TEST_F(MapViewDrawTest, TilesAreCollectedAndDrawnInDiagonalOrder)
{
    fillFloor(7, 8);
    frame();
    const std::vector<Position> cached = cachedPositions(7);
    const Point& center = m_view->getCenterOffset();
    const Size& drawn = m_view->getDrawDimension();
    // Every cell of the draw dimension and the row below it.
    EXPECT_EQ(cached.size(), static_cast<size_t>(drawn.width * drawn.height + drawn.width - 1));
    for (size_t i = 1; i < cached.size(); ++i) {
        const int previous = cached[i - 1].x + cached[i - 1].y;
        const int current = cached[i].x + cached[i].y;
        ASSERT_TRUE(previous < current || (previous == current && cached[i - 1].x < cached[i].x))
            << "tile " << i << " at " << cached[i];
    }
    EXPECT_EQ(cached.front(), Position(Camera.x - center.x, Camera.y - center.y, 7));

    // Without walkers every drawn tile follows the one collected before it.
    const std::vector<PoolAdd> adds = drawFrame();
    std::vector<int> order;
    for (const Position& position : cached)
        if (const int index = indexAt(adds, position); index >= 0)
            order.push_back(index);
    EXPECT_GT(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// A frame reads tiles that keep their items as records without making an
// item, and draws them as it draws those items.
TEST_F(MapViewDrawTest, AFrameOverTilesOfRecordsMakesNoItemAndDrawsAsTheirItems)
{
    std::vector<TilePtr> tiles;
    for (int dx = -7; dx <= 7; ++dx) {
        for (int dy = -7; dy <= 7; ++dy) {
            const Position below(Camera.x + dx, Camera.y + dy, 7);
            std::vector<ItemRecord> records{ { Ground, 0 }, { Solid, 0 } };
            g_map.addItemRecords(below, records, 0);
            tiles.push_back(g_map.getTile(below));
            // A roof over the camera's west half.
            if (dx < 0) {
                const Position roof(below.x + 1, below.y + 1, 6);
                std::vector<ItemRecord> roofRecords{ { Solid, 0 } };
                g_map.addItemRecords(roof, roofRecords, 0);
                tiles.push_back(g_map.getTile(roof));
            }
        }
    }
    const auto summary = [](const std::vector<PoolAdd>& adds) {
        std::ostringstream out;
        for (const PoolAdd& add : adds)
            out << add.dest.left() << "," << add.dest.top() << " " << add.texture.get() << " " << add.src.left() << " o"
                << static_cast<int>(add.drawOrder) << " " << add.opacity << "; ";
        return out.str();
    };
    const std::string fromRecords = summary(drawFrame());
    EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](const TilePtr& tile) { return tile && tile->holdsRecords(); }));
    for (const TilePtr& tile : tiles)
        tile->getThings();
    EXPECT_NE(fromRecords, "");
    EXPECT_EQ(summary(drawFrame()), fromRecords);
}

TEST_F(MapViewDrawTest, AWalkerUpRightDelaysTheTileBesideIt)
{
    fillFloor(7, 8);
    const Position below(Camera.x, Camera.y, 7);
    const Position walked(Camera.x + 1, Camera.y - 1, 7);
    const Position beyond(Camera.x + 2, Camera.y - 2, 7);
    EXPECT_LT(indexAt(drawFrame(), below), indexAt(drawFrame(), walked));

    auto walker = std::make_shared<Creature>();
    const TilePtr tile = g_map.getTile(walked);
    tile->addWalkingCreature(walker);
    const std::vector<PoolAdd> adds = drawFrame();
    // Drawn together once the walker's tile is in, the later one first;
    // the tile after them is not held back.
    EXPECT_LT(indexAt(adds, walked), indexAt(adds, below));
    EXPECT_LT(indexAt(adds, below), indexAt(adds, beyond));
    tile->removeWalkingCreature(walker);
}

// The walker's tile was empty at the last collection, so it is not cached:
// the tile below it still waits, here for the next one collected.
TEST_F(MapViewDrawTest, AWalkerOnAnUncachedTileStillDelaysTheTileBesideIt)
{
    fillFloor(7, 8);
    const Position below(Camera.x, Camera.y, 7);
    const Position walked(Camera.x + 1, Camera.y - 1, 7);
    const Position beyond(Camera.x + 2, Camera.y - 2, 7);
    ASSERT_TRUE(g_map.removeThingByPos(walked, 0));
    frame();
    const std::vector<Position> cached = cachedPositions(7);
    ASSERT_EQ(std::find(cached.begin(), cached.end(), walked), cached.end());

    auto walker = std::make_shared<Creature>();
    const TilePtr tile = g_map.getTile(walked) ? g_map.getTile(walked) : g_map.createTile(walked);
    tile->addWalkingCreature(walker);
    const std::vector<PoolAdd> adds = drawFrame();
    EXPECT_LT(indexAt(adds, beyond), indexAt(adds, below));
    tile->removeWalkingCreature(walker);
}

TEST_F(MapViewDrawTest, TheFloorBelowTheCameraIsVeiled)
{
    const Position camera(100, 100, 8);
    m_view->setCameraPosition(camera);
    m_view->setShadowFloorIntensity(0.3f);
    for (const uint8_t z : { 8, 9, 10 })
        place(Solid, Position(camera.x, camera.y, z));
    const std::vector<PoolAdd> adds = drawFrame();

    std::vector<size_t> veils;
    for (size_t i = 0; i < adds.size(); ++i)
        if (!adds[i].texture && adds[i].dest == m_view->getBufferRect())
            veils.push_back(i);
    ASSERT_EQ(veils.size(), 1u);
    const PoolAdd& veil = adds[veils.front()];
    EXPECT_EQ(veil.color, Color::black);
    EXPECT_EQ(veil.drawOrder, DrawOrderFifth);
    EXPECT_FLOAT_EQ(veil.opacity, 0.3f);
    // After floor 9's tiles, before the camera floor's; the tile after it
    // is opaque again.
    EXPECT_LT(indexAt(adds, Position(camera.x, camera.y, 9)), static_cast<int>(veils.front()));
    const int cameraFloor = indexAt(adds, camera);
    EXPECT_GT(cameraFloor, static_cast<int>(veils.front()));
    EXPECT_FLOAT_EQ(adds[cameraFloor].opacity, 1.0f);

    m_view->setShadowFloorIntensity(0.0f);
    for (const PoolAdd& add : drawFrame())
        EXPECT_TRUE(add.texture);
}

TEST_F(MapViewDrawTest, UpperFloorsFadeWithTheRoof)
{
    // A roof over (100, 100) keeps the first floor at 7; two tiles east the
    // sky is open.
    fillFloor(7, 6, Ground);
    const Position roof(100, 100, 6);
    place(Ground, roof);
    place(Solid, roof);
    m_view->setFloorViewMode(Kvc::Fade);
    m_view->setFloorFading(500);

    const auto roofOpacity = [&] {
        const auto add = addAt(drawFrame(), roof);
        return add ? add->opacity : 0.0f;
    };

    struct Step
    {
        Position camera;
        int advance;
        float opacity;
        int fadingState;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "out from under the roof fades in",
          { { { 102, 100, 7 }, 0, 0.0f, 1 }, { { 102, 100, 7 }, 250, 0.5f, 1 }, { { 102, 100, 7 }, 400, 1.0f, 1 } } },
        { "back under before the end reverses from the level",
          { { { 102, 100, 7 }, 300, 0.6f, 1 }, { { 100, 100, 7 }, 0, 0.6f, 2 }, { { 100, 100, 7 }, 200, 0.2f, 2 },
            { { 100, 100, 7 }, 200, 0.0f, 2 } } },
        { "three tiles show at once", { { { 103, 100, 7 }, 0, 1.0f, 0 } } },
        { "a floor change shows at once", { { { 102, 100, 8 }, 0, 0.0f, 0 }, { { 102, 100, 7 }, 0, 1.0f, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setCameraPosition(Camera);
        frame();
        ASSERT_EQ(m_view->getFirstFloor(), 7);
        m_clock.advance(1000);
        for (const Step& step : c.steps) {
            m_view->setCameraPosition(step.camera);
            frame();
            m_clock.advance(step.advance);
            const float opacity = roofOpacity();
            EXPECT_NEAR(opacity, step.opacity, 0.02f) << step.camera << " +" << step.advance;
            EXPECT_EQ(m_view->getFadingState(), step.fadingState);
        }
    }

    // A finished fade-in rebuilds the caches once more.
    m_view->setCameraPosition(Camera);
    frame();
    m_clock.advance(1000);
    m_view->setCameraPosition({ 102, 100, 7 });
    frame();
    EXPECT_FALSE(m_view->areTilesDirty());
    m_clock.advance(600);
    frame();
    EXPECT_TRUE(m_view->areTilesDirty());
    frame();
    EXPECT_FALSE(m_view->areTilesDirty());

    // Without a fading time nothing fades and nothing stops the pass.
    m_view->setFloorFading(0);
    m_view->setCameraPosition(Camera);
    frame();
    m_view->setCameraPosition({ 102, 100, 7 });
    EXPECT_FLOAT_EQ(roofOpacity(), 1.0f);
}

TEST_F(MapViewDrawTest, TransparentUpperFloorsAreSeeThrough)
{
    fillFloor(7, 6);
    // The roof keeps the first floor at 7.
    place(Ground, Position(100, 100, 6));
    const Position near(102, 101, 6);
    const Position far(105, 101, 6);
    place(Solid, near);
    place(Solid, far);
    m_view->setFloorViewMode(Kvc::AlwaysWithTransparency);
    const std::vector<PoolAdd> adds = drawFrame();
    ASSERT_TRUE(addAt(adds, near));
    ASSERT_TRUE(addAt(adds, far));
    EXPECT_FLOAT_EQ(addAt(adds, near)->opacity, 0.16f);
    EXPECT_FLOAT_EQ(addAt(adds, far)->opacity, 0.7f);
    EXPECT_FLOAT_EQ(addAt(adds, Camera)->opacity, 1.0f);
}

TEST_F(MapViewDrawTest, ShadesAreCollectedOnlyInDarkness)
{
    fillFloor(7, 3);
    m_view->setDrawLights(true);
    g_map.setWorldLight({ 255, 215 });
    m_view->setCameraPosition(Camera);
    frame();
    EXPECT_TRUE(m_view->getFloorCache(7).shades.empty());

    g_map.setWorldLight({ 0, 215 });
    m_view->onCentralPositionChange(Camera);
    frame();
    EXPECT_EQ(m_view->getFloorCache(7).shades.size(), m_view->getFloorCache(7).tiles.size());
    EXPECT_FALSE(m_view->getFloorCache(7).shades.empty());
}

TEST_F(MapViewDrawTest, TransparentUpperFloorsShadeOnlyAwayFromTheCamera)
{
    fillFloor(7, 6);
    m_view->setDrawLights(true);
    g_map.setWorldLight({ 0, 215 });
    place(Ground, Position(100, 100, 6));
    const Position near(102, 101, 6);
    const Position far(105, 101, 6);
    place(Solid, near);
    place(Solid, far);
    // Lamps one floor down, under the same screen points as the two tiles.
    place(Lamp, Position(101, 100, 7));
    place(Lamp, Position(104, 100, 7));
    m_view->setFloorViewMode(Kvc::AlwaysWithTransparency);
    frame();

    LightView& light = m_view->getLightView();
    light.clear();
    m_view->drawLights();
    light.updatePixels();
    const auto red = [&](const Position& position) {
        const Point point = pointOf(position);
        const int index = point.y / light.getTileSize() * light.getSize().width + point.x / light.getTileSize();
        return light.getPixels().at(static_cast<size_t>(index) * 4);
    };
    const uint8_t ambient = light.getPixels().at(0);
    // The tile near the camera is seen through, so its lamp still shows.
    EXPECT_GT(red(near), ambient);
    EXPECT_EQ(red(far), ambient);
}

TEST_F(MapViewDrawTest, TheCrosshairMarksTheTileUnderTheMouse)
{
    const uint8_t pixels[16] = { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 };
    std::ostringstream png;
    encodePng(png, 2, 2, 4, pixels);
    writeFile("crosshair.png", png.str());
    m_view->setCrosshairTexture("/crosshair.png");
    ASSERT_TRUE(m_view->getCrosshairTexture());
    const auto crosshairs = [&](const std::vector<PoolAdd>& adds) {
        std::vector<Rect> rects;
        for (const PoolAdd& add : adds)
            if (add.texture == m_view->getCrosshairTexture())
                rects.push_back(add.dest);
        return rects;
    };

    struct Case
    {
        const char* name;
        float hud;
        Point mouse;
        bool shown;
    };
    // The rect is the window's 288 x 288 at (0, 0); a tile is 32 pixels.
    const Case cases[] = {
        { "over the camera", 1.0f, { 144, 144 }, true },
        { "at HUD scale 2 the window point is halved", 2.0f, { 72, 72 }, true },
        { "outside the map", 1.0f, { 300, 144 }, false },
        { "outside once scaled", 2.0f, { 150, 72 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_hudScale = c.hud;
        m_mouse = c.mouse;
        // A new rect makes the view read the mouse again.
        m_rect = Rect(0, 0, 288, 288 + (m_rect.height() == 288 ? 1 : -1));
        const std::vector<Rect> drawn = crosshairs(drawFrame());
        if (c.shown) {
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn.front(), Rect(pointOf(m_view->getMousePosition()), Size(32, 32)));
        } else {
            EXPECT_TRUE(drawn.empty());
            EXPECT_FALSE(m_view->getMousePosition().isValid());
        }
    }
    // Without a texture nothing is drawn.
    m_view->setCrosshairTexture("");
    m_hudScale = 1.0f;
    m_mouse = { 144, 144 };
    EXPECT_TRUE(crosshairs(drawFrame()).empty());
}

TEST_F(MapViewDrawTest, AnInvalidCameraKeepsTheCaches)
{
    fillFloor(7, 3);
    frame();
    const std::vector<Position> before = cachedPositions(7);
    ASSERT_FALSE(before.empty());
    m_view->setCameraPosition({});
    frame();
    EXPECT_EQ(cachedPositions(7), before);
    m_view->drawFloor();
}

TEST_F(MapViewDrawTest, LargeViewsCollectOnAllWorkersInTheSerialOrder)
{
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension(Size(121, 121));
    ASSERT_TRUE(m_view->isLargeView());
    for (int dx = -60; dx <= 60; dx += 3)
        for (int dy = -60; dy <= 60; dy += 2)
            place(Common, Position(Camera.x + dx, Camera.y + dy, 7));
    for (int dx = -60; dx <= 60; dx += 7)
        place(Common, Position(Camera.x + dx, Camera.y - 20, 5));
    // Out of the camera's way: a solid tile on floor 6 covers the tile
    // above and to the left of it on floor 7.
    const Position covering(Camera.x + 20, Camera.y + 20, 6);
    const Position covered(Camera.x + 19, Camera.y + 19, 7);
    place(Solid, covering);
    place(Common, covered);

    ASSERT_TRUE(g_map.getTile(covered)->isCompletelyCovered(0, true));
    std::unique_ptr<ThreadPool> original = std::move(g_threadPool);
    std::vector<std::vector<Position>> serial;
    for (const size_t workers : { 1u, 2u, 8u }) {
        SCOPED_TRACE(workers);
        g_threadPool = std::make_unique<ThreadPool>(workers);
        m_view->onCentralPositionChange(Camera);
        frame();
        std::vector<std::vector<Position>> floors;
        for (uint8_t z = 0; z <= 7; ++z)
            floors.push_back(cachedPositions(z));
        if (serial.empty())
            serial = floors;
        EXPECT_EQ(floors, serial);
        EXPECT_EQ(std::count(floors[7].begin(), floors[7].end(), covered), 0);
        EXPECT_EQ(m_view->getCachedTopFloor(), 5);
        EXPECT_EQ(m_view->getCachedBottomFloor(), 7);
        g_threadPool.reset();
    }
    g_threadPool = std::move(original);
    EXPECT_GT(serial[7].size(), 1000u);

    // During a fade the covered tile is kept.
    m_view->setFloorViewMode(Kvc::Fade);
    m_view->setFloorFading(500);
    place(Ground, Position(Camera.x, Camera.y, 6));
    m_view->setCameraPosition(Position(Camera.x + 10, Camera.y, 7));
    frame();
    m_view->setCameraPosition(Camera);
    frame();
    m_view->setCameraPosition(Position(Camera.x + 2, Camera.y, 7));
    frame();
    ASSERT_EQ(m_view->getFadingState(), 1);
    const std::vector<Position> fading = cachedPositions(7);
    EXPECT_EQ(std::count(fading.begin(), fading.end(), covered), 1);
}

} // namespace

namespace {

// Ground draws in the first order, what stands on it in the third, and the
// next tile's ground in the first again: a stack's orders never leak.
TEST_F(MapViewDrawTest, StackedItemsDrawInTheirOrdersAndTheNextTileStartsAtTheFirst)
{
    const Position at = Camera;
    const Position east(Camera.x + 1, Camera.y, Camera.z);
    place(RoofGround, at);
    place(Brick, at);
    place(Chest, at);
    place(Chest, at)->setMarkedColor(Color::red);
    place(RoomGround, east);

    const std::vector<PoolAdd> adds = drawFrame();
    const auto ordersAt = [&](const Position& position) {
        std::vector<std::pair<DrawOrder, Texture*>> orders;
        for (const PoolAdd& add : adds)
            if (add.texture && add.dest.topLeft() == pointOf(position))
                orders.emplace_back(add.drawOrder, add.texture.get());
        return orders;
    };
    const auto texture = [](uint16_t id) { return g_things.getThingType(id, ThingCategoryItem)->getTextures()[0].texture.peek(); };
    // Commons from the top down; the marked one twice, the second time in its mark's colour.
    const std::vector<std::pair<DrawOrder, Texture*>> stacked{ { DrawOrderFirst, texture(RoofGround) },
                                                               { DrawOrderThird, texture(Brick) },
                                                               { DrawOrderThird, texture(Chest) },
                                                               { DrawOrderThird, texture(Chest) },
                                                               { DrawOrderThird, texture(Chest) } };
    EXPECT_EQ(ordersAt(at), stacked);
    EXPECT_EQ(ordersAt(east), (std::vector<std::pair<DrawOrder, Texture*>>{ { DrawOrderFirst, texture(RoomGround) } }));
    EXPECT_EQ(m_pool->drawOrder(), DrawOrderFirst);
}

} // namespace

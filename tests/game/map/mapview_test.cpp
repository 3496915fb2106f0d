#include "game/map/mapviewtest.h"

#include "game/map/view/lightview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>

namespace {

using namespace mapviewtest;
using qentest::LogCapture;

struct ViewState
{
    Size visible;
    Size drawn;
    Point center;
    uint16_t tileSize;
    Rect buffer;
    float scale;
    bool large;
    bool edge;

    bool operator==(const ViewState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ViewState& s)
{
    return out << s.visible.width << "x" << s.visible.height << " drawn " << s.drawn.width << "x" << s.drawn.height << " tile "
               << s.tileSize << " scale " << s.scale << " large " << s.large << " edge " << s.edge;
}

ViewState stateOf(const MapView& view, const DrawPool& pool)
{
    EXPECT_EQ(view.getPlacement().scaleFactor, pool.getScaleFactor());
    return { view.getVisibleDimension(), view.getDrawDimension(), view.getCenterOffset(), view.getTileSize(),
             view.getBufferRect(), view.getPlacement().scaleFactor, view.isLargeView(), view.isDrawingViewportEdge() };
}

TEST_F(MapViewTest, VisibleDimensionsApplyOrAreRefused)
{
    struct Case
    {
        const char* name;
        Size dimension;
        Kvc::AntialiasingMode mode;
        bool limit;
        // Empty: refused, the earlier state stays.
        std::optional<ViewState> expected;
        const char* message;
    };
    const Case cases[] = {
        { "15x11", { 15, 11 }, Kvc::AntialiasingNone, true,
          ViewState{ { 15, 11 }, { 18, 14 }, { 8, 6 }, 32, { 0, 0, 576, 448 }, 1.0f, false, false }, "" },
        { "even width", { 16, 11 }, Kvc::AntialiasingNone, true, std::nullopt, "visible dimension must be odd" },
        { "negative", { -3, 11 }, Kvc::AntialiasingNone, false, std::nullopt, "visible dimension must be odd" },
        { "one tile", { 1, 1 }, Kvc::AntialiasingNone, true, std::nullopt, "reach max zoom in" },
        { "201 halves once", { 201, 201 }, Kvc::AntialiasingNone, false,
          ViewState{ { 201, 201 }, { 204, 204 }, { 101, 101 }, 16, { 0, 0, 3264, 3264 }, 0.5f, true, true }, "" },
        { "401 halves twice", { 401, 401 }, Kvc::AntialiasingNone, false,
          ViewState{ { 401, 401 }, { 404, 404 }, { 201, 201 }, 8, { 0, 0, 3232, 3232 }, 0.25f, true, true }, "" },
        { "115 is not large", { 115, 115 }, Kvc::AntialiasingNone, false,
          ViewState{ { 115, 115 }, { 118, 118 }, { 58, 58 }, 16, { 0, 0, 1888, 1888 }, 0.5f, false, true }, "" },
        { "117 is large", { 117, 117 }, Kvc::AntialiasingNone, false,
          ViewState{ { 117, 117 }, { 120, 120 }, { 59, 59 }, 16, { 0, 0, 1920, 1920 }, 0.5f, true, true }, "" },
        { "smooth retro", { 15, 11 }, Kvc::AntialiasingSmoothRetro, true,
          ViewState{ { 15, 11 }, { 18, 14 }, { 8, 6 }, 64, { 0, 0, 1152, 896 }, 2.0f, false, false }, "" },
        // The map is aware of 8 tiles left and 6 up.
        { "beyond aware, limited", { 19, 11 }, Kvc::AntialiasingNone, true, std::nullopt, "" },
        { "beyond aware, unlimited", { 19, 11 }, Kvc::AntialiasingNone, false,
          ViewState{ { 19, 11 }, { 22, 14 }, { 10, 6 }, 32, { 0, 0, 704, 448 }, 1.0f, false, true }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = makeView();
        view->setLimitVisibleDimension(c.limit);
        view->setAntiAliasingMode(c.mode);
        view->setVisibleDimension({ 13, 9 });
        const ViewState before = stateOf(*view, m_pool->pool());
        view->clearTilesDirty();

        LogCapture log;
        view->setVisibleDimension(c.dimension);
        const std::string text = log.text();
        if (*c.message)
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("visible dimension"), std::string::npos) << text;
        EXPECT_EQ(stateOf(*view, m_pool->pool()), c.expected.value_or(before));
        EXPECT_EQ(view->areTilesDirty(), c.expected.has_value());
        g_map.unregisterMapView(view);
    }
}

TEST_F(MapViewTest, GeometrySetsTheAwareRangeAndTheViewports)
{
    m_view->setVisibleDimension({ 15, 11 });
    const AwareRange& range = m_view->getPlacement().awareRange;
    EXPECT_EQ((std::vector<int>{ range.left, range.top, range.right, range.bottom }), (std::vector<int>{ 8, 6, 9, 7 }));
    const AwareRange& viewport = m_view->getViewport();
    EXPECT_EQ((std::vector<int>{ viewport.left, viewport.top, viewport.right, viewport.bottom }),
              (std::vector<int>{ 9, 7, 10, 8 }));

    // A draw width of 512 no longer fits 8 bits on the right.
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension({ 509, 11 });
    for (uint8_t direction = 0; direction <= 8; ++direction) {
        const AwareRange& entry = m_view->getDirectionViewport(direction);
        EXPECT_EQ((std::vector<int>{ entry.left, entry.top, entry.right, entry.bottom }),
                  (std::vector<int>{ 254, 7, 255, 8 }))
            << int(direction);
    }
    // The light view covers the drawn tiles once they exceed the aware area.
    m_view->setDrawLights(true);
    EXPECT_EQ(m_view->getLightView().getSize(), Size(512, 14));
}

TEST_F(MapViewTest, ARefusedZoomOutKeepsTheWholeGeometry)
{
    m_maxTextureSize = 600;
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension({ 13, 9 });
    const ViewState before = stateOf(*m_view, m_pool->pool());
    ASSERT_EQ(before.tileSize, 32);

    // 17 x 11 needs 640 pixels; 201 x 201 would also halve the scale and
    // make the view large.
    for (const Size dimension : { Size(17, 11), Size(201, 201) }) {
        SCOPED_TRACE(dimension.width);
        LogCapture log;
        m_view->setVisibleDimension(dimension);
        EXPECT_NE(log.text().find("reached max zoom out"), std::string::npos);
        EXPECT_EQ(stateOf(*m_view, m_pool->pool()), before);
    }
    m_maxTextureSize = 640;
    m_view->setVisibleDimension({ 17, 11 });
    EXPECT_EQ(m_view->getVisibleDimension(), Size(17, 11));
}

TEST_F(MapViewTest, NoDimensionOutgrowsTheScreenNorShrinksASquareBelowAPixel)
{
    struct Case
    {
        Size screen;
        int side;
        bool taken;
        const char* message;
    };
    const Case cases[] = {
        { { 1280, 1024 }, 0, false, "visible dimension must be odd" },
        { { 1280, 1024 }, 201, true, "" },
        { { 1280, 1024 }, 1023, true, "" },
        { { 1280, 1024 }, 1025, false, "reached max zoom out" },
        { { 1280, 1024 }, 1601, false, "reached max zoom out" },
        { { 1280, 1024 }, 3201, false, "reached max zoom out" },
        { { 1280, 1024 }, 100001, false, "reached max zoom out" },
        // Before the window knows its screen.
        { {}, 4095, true, "" },
        { {}, 100001, false, "reached max zoom out" },
    };
    m_view->setLimitVisibleDimension(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        m_screen = c.screen;
        m_view->setVisibleDimension({ 13, 9 });
        LogCapture log;
        m_view->setVisibleDimension({ c.side, c.side });
        EXPECT_EQ(m_view->getVisibleDimension() == Size(c.side, c.side), c.taken);
        if (*c.message) {
            EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        }
        EXPECT_GE(m_view->getTileSize(), 1);
    }
    // Six halvings of 4095 leave half a pixel of a 32-pixel sprite.
    m_screen = Size();
    m_view->setVisibleDimension({ 4095, 4095 });
    EXPECT_EQ(m_view->getTileSize(), 1);
}

TEST_F(MapViewTest, MovingTheFreeCameraKeepsThePixelRemainder)
{
    struct Case
    {
        Point pan;
        Point tiles;
        Point remainder;
    };
    const Case cases[] = {
        { { 40, 0 }, { 1, 0 }, { 8, 0 } },
        { { -40, 0 }, { -1, 0 }, { -8, 0 } },
        { { 10, 70 }, { 0, 2 }, { 10, 6 } },
        { { 31, -31 }, { 0, 0 }, { 31, -31 } },
    };
    for (const Case& c : cases) {
        const auto view = makeView();
        view->setCameraPosition(Camera);
        view->clearTilesDirty();
        view->move(c.pan.x, c.pan.y);
        EXPECT_EQ(view->getCameraPosition(), Position(Camera.x + c.tiles.x, Camera.y + c.tiles.y, Camera.z));
        EXPECT_EQ(view->getPanOffset(), c.remainder);
        EXPECT_EQ(view->areTilesDirty(), c.tiles != Point(0, 0));
        EXPECT_TRUE(view->isSourceRectDirty());
        g_map.unregisterMapView(view);
    }
}

TEST_F(MapViewTest, VisibleFloorsFollowTheCameraAndTheMode)
{
    struct Case
    {
        const char* name;
        Position camera;
        Kvc::FloorViewMode mode;
        int first;
        int last;
    };
    const Case cases[] = {
        { "ground", { 100, 100, 7 }, Kvc::Normal, 0, 7 },
        { "above ground", { 100, 100, 5 }, Kvc::Normal, 0, 7 },
        { "underground", { 100, 100, 9 }, Kvc::Normal, 8, 11 },
        { "deep", { 100, 100, 14 }, Kvc::Normal, 12, 15 },
        { "locked", { 100, 100, 5 }, Kvc::Locked, 5, 7 },
        { "locked underground", { 100, 100, 10 }, Kvc::Locked, 10, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setFloorViewMode(c.mode);
        m_view->setCameraPosition(c.camera);
        m_view->refreshVisibleFloors();
        EXPECT_EQ(m_view->getFirstFloor(), c.first);
        EXPECT_EQ(m_view->getLastFloor(), c.last);
        EXPECT_EQ(m_view->getCachedBottomFloor(), c.camera.z);
    }

    // A lock beyond the deepest floor is bounded by it, until a refresh
    // outside Locked mode lifts it.
    m_view->setFloorViewMode(Kvc::Normal);
    m_view->setCameraPosition(Camera);
    m_view->lockVisibleFloor(200);
    EXPECT_EQ(m_view->computeFirstFloor(true), 15);
    EXPECT_EQ(m_view->computeLastFloor(), 15);
    m_view->refreshVisibleFloors();
    EXPECT_EQ(m_view->getLockedFloor(), 255);
    EXPECT_EQ(m_view->getFirstFloor(), 0);

    // Without a camera the sea floor is both ends, and a refresh keeps what
    // it found last.
    m_view->setCameraPosition({});
    EXPECT_EQ(m_view->computeFirstFloor(true), 7);
    EXPECT_EQ(m_view->computeLastFloor(), 7);
    EXPECT_TRUE(m_view->refreshVisibleFloors());
    EXPECT_FALSE(m_view->refreshVisibleFloors());
}

TEST_F(MapViewTest, RoofsAndCoveringTilesLimitTheFirstFloor)
{
    struct Thing
    {
        uint16_t id;
        Position position;
    };
    struct Case
    {
        const char* name;
        std::vector<Thing> things;
        Kvc::FloorViewMode mode;
        int first;
    };
    const Position c = Camera;
    const Case cases[] = {
        { "open sky", { { Ground, c } }, Kvc::Normal, 0 },
        { "roof straight above", { { Ground, c }, { Ground, { c.x, c.y, 6 } } }, Kvc::Normal, 7 },
        { "high roof", { { Ground, c }, { Ground, { c.x, c.y, 4 } } }, Kvc::Normal, 5 },
        { "covering tile", { { Ground, c }, { Ground, { c.x + 1, c.y + 1, 6 } } }, Kvc::Normal, 7 },
        { "ignored in Always", { { Ground, c }, { Ground, { c.x, c.y, 6 } } }, Kvc::Always, 0 },
        { "roof over an open neighbour",
          { { Ground, c }, { Ground, { c.x + 1, c.y, 7 } }, { Ground, { c.x + 1, c.y, 5 } } }, Kvc::Normal, 6 },
        { "roof over a walled neighbour",
          { { Ground, c }, { Wall, { c.x + 1, c.y, 7 } }, { Ground, { c.x + 1, c.y, 5 } } }, Kvc::Normal, 0 },
        { "diagonal neighbours are skipped",
          { { Ground, c }, { Ground, { c.x + 1, c.y - 1, 7 } }, { Ground, { c.x + 1, c.y - 1, 6 } } }, Kvc::Normal, 0 },
        // A bottom thing that lets projectiles through hides the floor only
        // on the covering diagonal of a tile one can see through.
        { "fence straight above", { { Ground, c }, { Fence, { c.x, c.y, 6 } } }, Kvc::Normal, 0 },
        { "fence covering", { { Ground, c }, { Fence, { c.x + 1, c.y + 1, 6 } } }, Kvc::Normal, 7 },
        { "underground starts at the aware range", { { Ground, { c.x, c.y, 9 } } }, Kvc::Normal, 8 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_map.init();
        for (const Thing& thing : k.things)
            place(thing.id, thing.position);
        const auto view = makeView();
        view->setFloorViewMode(k.mode);
        view->setCameraPosition(k.things.front().position);
        view->refreshVisibleFloors();
        EXPECT_EQ(view->getFirstFloor(), k.first);
        g_map.unregisterMapView(view);
    }
}

TEST_F(MapViewTest, FollowingAndLeavingACreature)
{
    const CreaturePtr first = creature(Camera);
    const CreaturePtr second = creature({ 120, 120, 7 });
    m_view->followCreature(first);
    EXPECT_TRUE(first->isCameraFollowing());
    EXPECT_EQ(m_view->getCameraPosition(), Camera);

    m_view->followCreature(second);
    EXPECT_FALSE(first->isCameraFollowing());
    EXPECT_TRUE(second->isCameraFollowing());
    EXPECT_EQ(m_view->getCameraPosition(), Position(120, 120, 7));
    EXPECT_FALSE(m_view->getRefreshedCamera().isValid());

    // Dropped, the camera stays where the creature stood.
    g_map.removeThing(second);
    g_map.addThing(second, { 121, 120, 7 }, -1);
    m_view->clearTilesDirty();
    m_view->followCreature(nullptr);
    EXPECT_FALSE(second->isCameraFollowing());
    EXPECT_FALSE(m_view->getFollowingCreature());
    EXPECT_EQ(m_view->getCameraPosition(), Position(121, 120, 7));
    EXPECT_TRUE(m_view->areTilesDirty());

    m_view->followCreature(first);
    m_view->setCameraPosition({ 90, 90, 6 });
    EXPECT_FALSE(first->isCameraFollowing());
    EXPECT_EQ(m_view->getCameraPosition(), Position(90, 90, 6));
}

TEST_F(MapViewTest, AViewWithoutGeometryOrCameraPlacesNothing)
{
    m_view->updateRect({ 0, 0, 480, 352 });
    EXPECT_EQ(m_view->getPlacement().horizontalStretchFactor, 1.0f);
    EXPECT_FALSE(m_view->getMousePosition().isValid());
    EXPECT_FALSE(m_view->getTopTile(Camera));
    m_view->setDrawViewportEdge(true);
    m_view->updateRect({ 0, 0, 960, 704 });
    EXPECT_TRUE(std::isfinite(m_view->getPlacement().verticalStretchFactor));
}

TEST_F(MapViewTest, AFollowedCreatureRemovedFromTheMapBreaksNothing)
{
    const CreaturePtr followed = creature(Camera);
    m_view->setVisibleDimension({ 15, 11 });
    m_view->followCreature(followed);
    g_map.removeThing(followed);
    g_map.removeCreatureById(followed->getId());

    m_view->refreshVisibleFloors();
    m_view->updateRect({ 0, 0, 480, 352 });
    m_view->updateViewport();
    m_view->updateLight();
    (void)m_view->getPosition(Point(100, 100));
    (void)m_view->getTopTile(Camera);
    (void)m_view->getSpectators(true);
    m_view->followCreature(nullptr);
    EXPECT_FALSE(followed->isCameraFollowing());
}

TEST_F(MapViewTest, TheSourceRectFollowsWalkOffsetPanAndAspect)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    const Size same(480, 352);
    EXPECT_EQ(m_view->computeSourceRect(same), Rect(32, 32, 480, 352));
    // Wider and taller widgets keep their aspect: the source is cut.
    EXPECT_EQ(m_view->computeSourceRect({ 960, 352 }), Rect(32, 32 + 88, 480, 176));
    EXPECT_EQ(m_view->computeSourceRect({ 240, 352 }), Rect(32 + 120, 32, 240, 352));
    EXPECT_EQ(m_view->computeSourceRect({ 0, 0 }), Rect(32, 32, 480, 352));

    m_view->move(10, -5);
    EXPECT_EQ(m_view->computeSourceRect(same), Rect(42, 27, 480, 352));
    m_view->setAntiAliasingMode(Kvc::AntialiasingSmoothRetro);
    EXPECT_EQ(m_view->computeSourceRect({ 960, 704 }), Rect(64 + 20, 64 - 10, 960, 704));
    m_view->setAntiAliasingMode(Kvc::AntialiasingNone);

    // Following, the walk offset replaces the pan.
    const CreaturePtr walker = creature({ 101, 100, 7 });
    walker->setSpeed(220);
    m_view->followCreature(walker);
    walker->walk(Camera, { 101, 100, 7 });
    m_clock.advance(100);
    walker->nextWalkUpdate();
    const Point offset = walker->getWalkOffset();
    ASSERT_LT(offset.x, 0);
    EXPECT_EQ(m_view->computeSourceRect(same), Rect(32 + offset.x, 32, 480, 352));
    walker->stopWalk();
}

TEST_F(MapViewTest, ScreenPointsAndPositionsRoundTrip)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    struct Case
    {
        float density;
        Rect rect;
    };
    const Case cases[] = {
        { 1.0f, { 10, 20, 480, 352 } },
        { 2.0f, { 20, 40, 480, 352 } },
        { 1.0f, { 0, 0, 960, 704 } },
        { 2.0f, { 40, 60, 960, 704 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.width());
        m_hudScale = c.density;
        m_view->updateRect(c.rect);
        const MapPlacement& placement = m_view->getPlacement();
        const int tile = m_view->getTileSize();
        for (const Position position : { Position(93, 95, 7), Position(100, 100, 7), Position(107, 105, 7), Position(95, 104, 7) }) {
            SCOPED_TRACE(position.toString());
            // The middle of the tile, in interface units.
            const float x = (((position.x - Camera.x + m_view->getCenterOffset().x) * tile - placement.drawOffset.x) +
                             tile / 2.0f) * placement.horizontalStretchFactor + c.rect.left();
            const float y = (((position.y - Camera.y + m_view->getCenterOffset().y) * tile - placement.drawOffset.y) +
                             tile / 2.0f) * placement.verticalStretchFactor + c.rect.top();
            const Point screen(static_cast<int>(x / c.density), static_cast<int>(y / c.density));
            EXPECT_EQ(m_view->getPosition(screen), position);
        }
        EXPECT_FALSE(m_view->getPosition(Point(c.rect.left() - 1, c.rect.top()) / c.density).isValid());
    }
    m_view->setCameraPosition({});
    EXPECT_FALSE(m_view->getPosition(Point(50, 50), Size(480, 352)).isValid());
}

TEST_F(MapViewTest, UpdateRectPlacesTheFrameAndFollowsTheMouse)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    m_view->setDrawHighlightTarget(true);
    place(Ground, Camera);
    // The camera tile's middle: one tile of margin and seven across.
    m_mouse = Point(7 * 32 + 16, 5 * 32 + 16);
    m_view->updateRect({ 0, 0, 480, 352 });

    const MapPlacement& placement = m_view->getPlacement();
    EXPECT_EQ(placement.camera, Camera);
    EXPECT_EQ(placement.srcRect, Rect(32, 32, 480, 352));
    EXPECT_EQ(placement.drawOffset, Point(32, 32));
    EXPECT_EQ(placement.horizontalStretchFactor, 1.0f);
    EXPECT_FALSE(m_view->isSourceRectDirty());
    EXPECT_EQ(m_view->getMousePosition(), Camera);
    ASSERT_TRUE(m_view->getHighlightedTile());
    EXPECT_EQ(m_view->getHighlightedTile()->getPosition(), Camera);

    m_view->updateRect({ 0, 0, 960, 704 });
    EXPECT_EQ(placement.horizontalStretchFactor, 2.0f);
    EXPECT_EQ(m_view->getMousePosition(), Position(Camera.x - 4, Camera.y - 3, 7));

    // At density 2 the window's point and the rect are both in pixels.
    m_hudScale = 2.0f;
    m_mouse = Point(7 * 32 + 16, 5 * 32 + 16);
    m_view->updateRect({ 0, 0, 480, 352 });
    EXPECT_EQ(m_view->getMousePosition(), Camera);
}

TEST_F(MapViewTest, TopTilesAcrossFloors)
{
    const Position c = Camera;
    place(Ground, c);
    place(Ground, { c.x + 5, c.y + 5, 7 });
    place(Ground, { c.x + 6, c.y + 6, 6 });
    place(Common, { c.x + 3, c.y, 7 });
    place(Common, { c.x + 4, c.y + 1, 6 });
    place(Ground, { c.x + 2, c.y + 2, 7 });
    place(Ground, { c.x + 3, c.y + 3, 6 });
    m_view->setCameraPosition(c);

    struct Case
    {
        const char* name;
        Kvc::FloorViewMode mode;
        Position query;
        std::optional<Position> found;
    };
    const Case cases[] = {
        { "camera tile", Kvc::Normal, c, c },
        { "clickable tile above", Kvc::Normal, { c.x + 5, c.y + 5, 7 }, Position(c.x + 6, c.y + 6, 6) },
        { "unclickable tile above", Kvc::Normal, { c.x + 3, c.y, 7 }, Position(c.x + 3, c.y, 7) },
        { "nothing there", Kvc::Normal, { c.x - 3, c.y - 3, 7 }, std::nullopt },
        { "invalid", Kvc::Normal, {}, std::nullopt },
        { "transparent near the camera", Kvc::AlwaysWithTransparency, { c.x + 2, c.y + 2, 7 }, Position(c.x + 2, c.y + 2, 7) },
        { "transparent far away", Kvc::AlwaysWithTransparency, { c.x + 5, c.y + 5, 7 }, Position(c.x + 6, c.y + 6, 6) },
        { "transparent range on both axes", Kvc::AlwaysWithTransparency, { c.x + 3, c.y, 7 }, Position(c.x + 3, c.y, 7) },
        { "normal near the camera", Kvc::Normal, { c.x + 2, c.y + 2, 7 }, Position(c.x + 3, c.y + 3, 6) },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_view->setFloorViewMode(k.mode);
        m_view->refreshVisibleFloors();
        const TilePtr tile = m_view->getTopTile(k.query);
        ASSERT_EQ(static_cast<bool>(tile), k.found.has_value());
        if (tile) {
            EXPECT_EQ(tile->getPosition(), *k.found);
        }
    }
}

TEST_F(MapViewTest, TileUpdatesMarkWhatTheyChange)
{
    loadSprites(1);
    const ThingTypePtr& solidType = g_things.getThingType(Solid, ThingCategoryItem);
    (void)solidType->getTexture(0);
    ASSERT_EQ(solidType->getOpaque(), 1);

    const ItemPtr solid = place(Solid, Camera);
    const ItemPtr common = place(Common, Camera);
    m_view->setDrawHighlightTarget(true);
    m_view->onMouseMove(Camera);
    ASSERT_TRUE(m_view->getHighlightedTile());

    struct Case
    {
        const char* name;
        ThingPtr thing;
        TileUpdateOperation operation;
        bool tiles;
        bool cover;
    };
    const Case cases[] = {
        { "opaque removal", solid, TileThingRemoved, false, true },
        { "other removal", common, TileThingRemoved, false, false },
        { "addition", solid, TileThingAdded, false, false },
        { "cleaned", nullptr, TileCleaned, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->clearTilesDirty();
        m_view->clearCoverDirty();
        g_map.notifyTileUpdate(Camera, c.thing, c.operation);
        EXPECT_EQ(m_view->areTilesDirty(), c.tiles);
        EXPECT_EQ(m_view->isCoverDirty(), c.cover);
    }
    EXPECT_FALSE(m_view->getHighlightedTile());

    m_view->clearTilesDirty();
    g_map.setCentralPosition({ 200, 200, 7 });
    EXPECT_TRUE(m_view->areTilesDirty());
    // Unloading keeps the store marked loaded; a failed load clears it for
    // the tests that follow.
    g_sprites.loadSpr("/none");
}

TEST_F(MapViewTest, SpectatorsAndSightSpectatorsUseTheViewRange)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition(Camera);
    // Aware range 8, 6, 9, 7; sight 7, 5, 7, 5.
    const Position c = Camera;
    g_map.setCentralPosition(c);
    const CreaturePtr centre = creature(c);
    const CreaturePtr eastEdge = creature({ c.x + 9, c.y, 7 });
    const CreaturePtr eastSight = creature({ c.x + 7, c.y, 7 });
    const CreaturePtr westEdge = creature({ c.x - 8, c.y, 7 });
    const CreaturePtr southEdge = creature({ c.x, c.y + 7, 7 });
    const CreaturePtr northSight = creature({ c.x, c.y - 5, 7 });
    const CreaturePtr outside = creature({ c.x + 10, c.y, 7 });
    const CreaturePtr above = creature({ c.x, c.y, 6 });

    const auto contains = [](const std::vector<CreaturePtr>& list, const CreaturePtr& one) {
        return std::find(list.begin(), list.end(), one) != list.end();
    };
    const auto view = m_view->getSpectators(false);
    const auto sight = m_view->getSightSpectators(false);
    for (const auto& [who, inView, inSight] : std::vector<std::tuple<CreaturePtr, bool, bool>>{
             { centre, true, true },
             { eastEdge, true, false },
             { eastSight, true, true },
             { westEdge, true, false },
             { southEdge, true, false },
             { northSight, true, true },
             { outside, false, false },
             { above, false, false } }) {
        SCOPED_TRACE(who->getPosition().toString());
        EXPECT_EQ(contains(view, who), inView);
        EXPECT_EQ(contains(sight, who), inSight);
    }
    EXPECT_TRUE(contains(m_view->getSpectators(true), above));
}

TEST_F(MapViewTest, FrameBufferResizeWaitsForTheMainThreadAndHoldsTheView)
{
    // Posted from the processing thread, so it waits for a main-thread poll.
    g_mainDispatcher.init();
    std::thread([this] { m_view->setVisibleDimension({ 15, 11 }); }).join();
    std::weak_ptr<MapView> weak = m_view;
    g_map.unregisterMapView(m_view);
    m_view.reset();
    // The posted resize keeps the view until it has run.
    EXPECT_FALSE(weak.expired());
    g_mainDispatcher.poll();
    EXPECT_TRUE(weak.expired());
}

} // namespace

#include "game/map/mapviewtest.h"

#include "game/objects/missile.h"
#include "graphics/textures/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace mapviewtest;
using qentest::PoolAdd;

// The order in which the map pool draws a frame, as the pool replays its
// flushes and draw orders, not as the view adds.
class MapViewFloorsTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        loadSprites(1);
        for (const uint16_t id : { RoomGround, RoofGround, Brick, Chest })
            m_textures[id] = texture(id, ThingCategoryItem);
        m_textures[0] = texture(1, ThingCategoryMissile);
    }
    void TearDown() override
    {
        g_sprites.loadSpr("/none");
        MapViewTest::TearDown();
    }

    static Texture* texture(uint16_t id, ThingCategory category)
    {
        return g_things.getThingType(id, category)->getTexture(0).texture.load().get();
    }

    std::vector<PoolAdd> drawnFrame(const Size& dimension = Size(9, 9))
    {
        m_view->setVisibleDimension(dimension);
        m_view->updateRect(Rect(0, 0, dimension.width * 32, dimension.height * 32));
        m_view->prepareFrame();
        m_pool->clear();
        m_view->drawFloor();
        return m_pool->drawnOrder();
    }

    bool isVeil(const PoolAdd& add) const { return !add.texture && add.dest == m_view->getBufferRect(); }

    // A room of 3 x 3 on floor 7 with a wall, a chest and a missile, and
    // its roof on floor 6 one step further up and left, as the floor above
    // lies on the screen.
    void buildHouse()
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                place(RoomGround, Position(Room.x + dx, Room.y + dy, 7));
                place(RoofGround, Position(Room.x + dx - 1, Room.y + dy - 1, 6));
            }
        place(Brick, Position(Room.x - 1, Room.y, 7));
        place(Chest, Position(Room.x + 1, Room.y + 1, 7));
        const MissilePtr missile = Missile::create();
        missile->setId(1);
        g_map.addThing(missile, Position(Room.x, Room.y - 1, 7), -1);
    }

    static constexpr Position Room{ 100, 100, 7 };
    std::map<uint16_t, Texture*> m_textures;
};

TEST_F(MapViewFloorsTest, TheRoofComesAfterEverythingOfTheRoomBelowIt)
{
    buildHouse();
    m_view->setShadowFloorIntensity(0.3f);
    struct Case
    {
        const char* where;
        Position camera;
        Kvc::FloorViewMode mode;
        bool veiled;
    };
    // Below the roof the roof is drawn only when the view ignores it.
    const Case cases[] = {
        { "in the room, floors always shown", Room, Kvc::Always, false },
        { "beside the house", Position(Room.x + 3, Room.y + 3, 7), Kvc::Normal, false },
        { "on the roof", Position(Room.x - 1, Room.y - 1, 6), Kvc::Normal, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        m_view->setFloorViewMode(c.mode);
        m_view->setCameraPosition(c.camera);
        const std::vector<PoolAdd> drawn = drawnFrame();

        std::optional<size_t> firstRoof;
        std::optional<size_t> lastRoom;
        std::optional<size_t> veil;
        std::map<Texture*, int> room;
        for (size_t i = 0; i < drawn.size(); ++i) {
            Texture* texture = drawn[i].texture.get();
            if (texture == m_textures[RoofGround]) {
                if (!firstRoof)
                    firstRoof = i;
            } else if (texture) {
                ++room[texture];
                lastRoom = i;
            } else if (isVeil(drawn[i])) {
                veil = i;
            }
        }
        ASSERT_TRUE(firstRoof && lastRoom);
        EXPECT_LT(*lastRoom, *firstRoof) << "floor 7 drawn over its roof";
        for (const uint16_t id : { RoomGround, Brick, Chest })
            EXPECT_GT(room[m_textures[id]], 0) << id;
        EXPECT_EQ(room[m_textures[0]], 1) << "the missile";
        ASSERT_EQ(veil.has_value(), c.veiled);
        if (veil) {
            EXPECT_GT(*veil, *lastRoom) << "the veil of the floor below darkens it";
            EXPECT_LT(*veil, *firstRoof) << "the veil darkens the camera's floor";
        }
    }
}

TEST_F(MapViewFloorsTest, EveryFloorIsDrawnAfterTheFloorsBelowIt)
{
    // One tile on each floor, lifted so that floor z lands on screen
    // column z + 2 of a 19 x 19 view; an unknown item on every tile as one
    // whose type is still loading; the camera on each floor in turn.
    const Size dimension(19, 19);
    m_view->setFloorViewMode(Kvc::Always);
    m_view->setLimitVisibleDimension(false);
    for (int cameraZ = 0; cameraZ <= 15; ++cameraZ) {
        SCOPED_TRACE(cameraZ);
        g_map.init();
        const Position camera(100, 100, static_cast<uint8_t>(cameraZ));
        for (int z = 0; z <= 15; ++z) {
            const int lift = cameraZ - z;
            const Position at(camera.x + z - 8 + lift, camera.y + lift, static_cast<uint8_t>(z));
            place(RoomGround, at);
            place(Brick, at);
            place(900, at);
        }
        m_view->setCameraPosition(camera);
        const std::vector<PoolAdd> drawn = drawnFrame(dimension);
        ASSERT_FALSE(drawn.empty());
        const int column0 = m_view->getCenterOffset().x - 8;
        int previous = 99;
        for (const PoolAdd& add : drawn) {
            if (!add.texture)
                continue;
            const int z = add.dest.left() / m_view->getTileSize() - column0;
            ASSERT_GE(z, 0);
            ASSERT_LE(z, 15);
            EXPECT_LE(z, previous) << "floor " << z << " drawn before floor " << previous;
            previous = z;
        }
    }
}

TEST_F(MapViewFloorsTest, TheSamplesRoofIsDrawnWholeFromEverySquareAroundTheDoor)
{
    // The sample's house: walls round a stone floor on floor 7 (103..107 by
    // 94..98, the door at 105,98, a chest at 106,97), the roof on floor 6
    // (103..107 by 93..98) and a lookout on floor 5.
    for (int x = 103; x <= 107; ++x)
        for (int y = 93; y <= 98; ++y) {
            const Position room(x, y, 7);
            if (y >= 94) {
                place(RoomGround, room);
                const bool inside = x > 103 && x < 107 && y > 94 && y < 98;
                if (!inside && room != Position(105, 98, 7))
                    place(Brick, room);
            }
            place(RoofGround, Position(x, y, 6));
        }
    place(Chest, Position(106, 97, 7));
    for (int x = 102; x <= 104; ++x)
        for (int y = 95; y <= 96; ++y)
            place(RoofGround, Position(x, y, 5));

    const Size dimension(15, 11);
    // Right in front of the door the door's square looks up at the roof:
    // the floors above go, as they go under a roof.
    struct Square
    {
        Position camera;
        bool roofShown;
    };
    const Square squares[] = { { { 104, 99, 7 }, true },  { { 105, 99, 7 }, false }, { { 106, 99, 7 }, true },
                               { { 104, 100, 7 }, true }, { { 105, 100, 7 }, true }, { { 106, 100, 7 }, true },
                               { { 106, 101, 7 }, true }, { { 107, 101, 7 }, true }, { { 108, 100, 7 }, true } };
    for (const auto& [camera, roofShown] : squares) {
        SCOPED_TRACE(camera);
        m_view->setCameraPosition(camera);
        const std::vector<PoolAdd> drawn = drawnFrame(dimension);
        const Point& center = m_view->getCenterOffset();
        const Size& grid = m_view->getDrawDimension();
        const int size = m_view->getTileSize();
        // Every roof square whose cell the view collects, at its point.
        std::set<std::pair<int, int>> roof;
        for (int x = 103; x <= 107; ++x)
            for (int y = 93; y <= 98; ++y) {
                const int cellX = x - camera.x + center.x - 1;
                const int cellY = y - camera.y + center.y - 1;
                if (cellX >= 0 && cellX < grid.width && cellY >= 0 && cellY < grid.height)
                    roof.insert({ cellX * size, cellY * size });
            }
        std::set<std::pair<int, int>> drawnRoof;
        std::optional<size_t> firstRoof;
        std::optional<size_t> lastRoom;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Texture* texture = drawn[i].texture.get();
            if (texture == m_textures[RoofGround]) {
                drawnRoof.insert({ drawn[i].dest.left(), drawn[i].dest.top() });
                if (!firstRoof)
                    firstRoof = i;
            } else if (texture == m_textures[RoomGround] || texture == m_textures[Brick] || texture == m_textures[Chest]) {
                lastRoom = i;
            }
        }
        ASSERT_FALSE(roof.empty());
        if (!roofShown) {
            EXPECT_FALSE(firstRoof);
            continue;
        }
        for (const auto& [x, y] : roof)
            EXPECT_TRUE(drawnRoof.count({ x, y })) << "no roof at point " << x << "," << y;
        ASSERT_TRUE(firstRoof && lastRoom);
        EXPECT_LT(*lastRoom, *firstRoof) << "the room shows through its roof";
    }
}

}

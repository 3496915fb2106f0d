#pragma once

// The map tests' kit, positions printed as x,y,z among it.
#include "game/map/maptest.h"

#include "game/kit/recordingmappool.h"

#include "app/core/eventdispatcher.h"
#include "game/map/view/mapview.h"
#include "game/creatures/monster.h"
#include "game/creatures/npc.h"
#include "resources/resources_support.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mapviewtest {

using qentest::FixtureType;
using qentest::FixtureTypes;
using tilekit::u16;

enum ViewItem : uint16_t
{
    Ground = 100,    // walkable, blocks the floor view
    Wall = 101,      // blocks projectiles, walking and the floor view
    Fence = 102,     // on bottom only: blocks the view only where looking is impossible
    Common = 103,
    Box = 104,       // a container
    Corpse = 105,    // a lying corpse
    Lever = 106,     // usable
    Solid = 107,     // one opaque sprite
    Lamp = 108,      // a light of intensity 3
    // Drawn, each with a texture of its own: a room and its roof.
    RoomGround = 109,
    RoofGround = 110,
    Brick = 111,     // a wall
    Chest = 112,
};

inline FixtureTypes viewTypes()
{
    FixtureTypes types;
    types.items = {
        FixtureType().flag(ThingAttrGround, u16(150)),
        FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrBlockProjectile).flag(ThingAttrNotWalkable),
        FixtureType().flag(ThingAttrOnBottom),
        FixtureType(),
        FixtureType().flag(ThingAttrContainer),
        FixtureType().flag(ThingAttrLyingCorpse),
        FixtureType().flag(ThingAttrUsable),
        FixtureType().sprites({ 1 }),
        FixtureType().light(3, 215),
        FixtureType().flag(ThingAttrGround, u16(150)).sprites({ 1 }),
        FixtureType().flag(ThingAttrGround, u16(150)).sprites({ 1 }),
        FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrBlockProjectile).flag(ThingAttrNotWalkable).sprites({ 1 }),
        FixtureType().flag(ThingAttrContainer).sprites({ 1 }),
    };
    types.missiles = { FixtureType().sprites({ 1 }) };
    types.creatures = { FixtureType().patterns(4).phases(3, 100) };
    return types;
}

// The packaged map configuration, the fixture types, g_map, the real draw
// pools headless and one registered view whose window, mouse and texture
// limit are the test's.
class MapViewTest : public qentest::GameTest
{
protected:
    static constexpr Position Camera{ 100, 100, 7 };

    void SetUp() override
    {
        GameTest::SetUp();
        // Creatures raise their events into the fixture's bare script state.
        for (const char* name : { "Creature", "Monster", "Npc" })
            g_lua.registerClass(name, name == std::string("Creature") ? "Thing" : "Creature");
        writeFile("data/setup.kvml", "game\n  map\n    underground-floor: 8\n");
        g_gameConfig.init();
        loadTypes(viewTypes());
        g_map.init();
        m_pool = std::make_unique<qentest::RecordingMapPool>();
        m_view = makeView();
    }
    void TearDown() override
    {
        g_map.unregisterMapView(m_view);
        m_view.reset();
        for (const uint32_t id : m_creatureIds)
            g_map.removeCreatureById(id);
        g_map.init();
        g_map.shutdown();
        m_pool.reset();
        m_clock.poll();
        GameTest::TearDown();
    }

    std::shared_ptr<MapView> makeView()
    {
        auto view = std::make_shared<MapView>();
        view->setPlatform(testPlatform());
        g_map.registerMapView(view);
        return view;
    }

    // The window, mouse and texture limit of the test.
    MapViewPlatform testPlatform()
    {
        MapViewPlatform platform;
        platform.maxTextureSize = [this] { return m_maxTextureSize; };
        platform.screenSize = [this] { return m_screen; };
        platform.hudScale = [this] { return m_hudScale; };
        platform.mousePosition = [this] { return m_mouse; };
        platform.cursorId = [this](const std::string& name) {
            const auto it = m_cursors.find(name);
            return it == m_cursors.end() ? -1 : it->second;
        };
        platform.isCursorChanged = [this] { return m_cursorChangedElsewhere; };
        platform.setMouseCursor = [this](int id) { m_cursorLog.push_back(nameOfCursor(id)); };
        platform.restoreMouseCursor = [this] { m_cursorLog.emplace_back("restored"); };
        platform.displayDensity = [this] { return m_density; };
        return platform;
    }

    std::string nameOfCursor(int id) const
    {
        for (const auto& [name, cursor] : m_cursors)
            if (cursor == id)
                return name;
        return "?";
    }

    ItemPtr place(uint16_t id, const Position& position)
    {
        ItemPtr item = Item::create(id);
        g_map.addThing(item, position, -1);
        return item;
    }

    template<typename Kind = Creature>
    std::shared_ptr<Kind> creature(const Position& position)
    {
        auto made = std::make_shared<Kind>();
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(1);
        made->setOutfit(look, false);
        const uint32_t id = 0x40000000u + static_cast<uint32_t>(m_creatureIds.size()) + 1;
        made->setCreatureId(id);
        m_creatureIds.push_back(id);
        g_map.addThing(made, position, -1);
        return made;
    }

    qentest::GameClock m_clock;
    qentest::FakeSoundHooks m_sounds;
    std::unique_ptr<qentest::RecordingMapPool> m_pool;
    std::shared_ptr<MapView> m_view;
    std::vector<uint32_t> m_creatureIds;
    int m_maxTextureSize{ 0 };
    Size m_screen;
    float m_hudScale{ 1.0f };
    float m_density{ 1.0f };
    Point m_mouse;
    std::map<std::string, int> m_cursors;
    bool m_cursorChangedElsewhere{ false };
    std::vector<std::string> m_cursorLog;
};

} // namespace mapviewtest

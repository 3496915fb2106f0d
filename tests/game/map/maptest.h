#pragma once

#include "script/luainterface.h"

#include "game/kit/fakesoundhooks.h"
#include "game/kit/gameclock.h"
#include "game/kit/gametest.h"
#include "game/map/tilekit.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/map/core/map.h"
#include "game/map/minimap/minimap.h"
#include "game/map/core/tile.h"
#include "game/objects/missile.h"

#include <fmt/format.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Test messages name positions as x,y,z.
inline std::ostream& operator<<(std::ostream& out, const Position& position)
{
    return out << position.toString();
}

namespace maptest {

using qentest::FixtureType;
using qentest::FixtureTypes;
using tilekit::u16;

// The tile most cases build around.
inline const Position Center(100, 100, 7);

inline std::vector<uint32_t> idsOf(const std::vector<CreaturePtr>& creatures)
{
    std::vector<uint32_t> ids;
    for (const CreaturePtr& creature : creatures)
        ids.push_back(creature->getCreatureId());
    return ids;
}

enum MapItem : uint16_t
{
    Grass = 100,   // ground, speed 150, minimap colour 10
    Wall = 101,    // blocks projectiles and walking
    Common = 102,
    Marble = 103,  // a full ground
    Plaza = 104,   // a ground two tiles wide and high
};

inline FixtureTypes mapTypes()
{
    FixtureTypes types;
    types.items = {
        FixtureType().flag(ThingAttrGround, u16(150)).flag(ThingAttrMinimapColor, u16(10)),
        FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrBlockProjectile).flag(ThingAttrNotWalkable),
        FixtureType(),
        FixtureType().flag(ThingAttrGround, u16(100)).flag(ThingAttrFullGround),
        FixtureType().flag(ThingAttrGround, u16(100)).size(2, 2),
    };
    types.creatures = { FixtureType() };
    types.effects = { FixtureType().phases(3, 100) };
    types.missiles = { FixtureType() };
    return types;
}

// Writes down every notification the map sends, tagged with the view's name.
class RecordingView : public MapView
{
public:
    RecordingView(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void onCentralPositionChange(const Position& position) override { m_log.push_back(fmt::format("{} central {}", m_name, position)); }
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileUpdateOperation operation) override
    {
        m_log.push_back(fmt::format("{} tile {} {} {}", m_name, position, static_cast<int>(operation), thing ? thing->getId() : 0));
    }
    void updateViewport() override { m_log.push_back(m_name + " viewport"); }
    void updateLight() override { m_log.push_back(m_name + " light"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

inline CreaturePtr creature(uint32_t id)
{
    auto made = std::make_shared<Creature>();
    Outfit look;
    look.setCategory(ThingCategoryCreature);
    look.setId(1);
    made->setOutfit(look, false);
    made->setCreatureId(id);
    return made;
}

// A fresh initialised map with one recording view, the fixture types, the
// minimap and recorded sound calls.
class MapTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Creatures raise their events into the fixture's bare script state.
        g_lua.registerClass("Creature", "Thing");
        g_lua.registerClass("LocalPlayer", "Creature");
        loadTypes(mapTypes());
        g_minimap.init();
        m_map = std::make_unique<Map>();
        m_map->init();
        m_view = std::make_shared<RecordingView>("A", m_log);
        m_map->registerMapView(m_view);
    }
    void TearDown() override
    {
        m_clock.poll();
        g_game.setLocalPlayer(nullptr);
        m_map.reset();
        g_minimap.clean();
        GameTest::TearDown();
    }

    ItemPtr place(uint16_t id, const Position& position)
    {
        ItemPtr item = Item::create(id);
        m_map->addThing(item, position, -1);
        return item;
    }
    std::vector<std::string> takeLog() { return std::exchange(m_log, {}); }

    qentest::GameClock m_clock;
    qentest::FakeSoundHooks m_sounds;
    std::unique_ptr<Map> m_map;
    std::vector<std::string> m_log;
    std::shared_ptr<RecordingView> m_view;
};

} // namespace maptest

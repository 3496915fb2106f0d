#pragma once

#include "kit/fixturetypes.h"
#include "kit/sessiontest.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>

namespace qentest {

// An online session over fixture item types 100 to 104 (103 a fluid
// container, 104 stackable), the local player at (100, 100, 7) and every
// send of the player recorded; give(name, object) names an object for the
// scripts.
class ActionsTest : public SessionTest
{
protected:
    static constexpr uint16_t FluidId = 103;
    static constexpr uint16_t StackableId = 104;
    static constexpr uint16_t TypeCount = 105;

    void SetUp() override
    {
        SessionTest::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        g_things.init();
        g_gameHook.setClientVersion(FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        FixtureTypes types;
        types.items.resize(3);
        types.items.push_back(FixtureType().flag(ThingAttrFluidContainer));
        types.items.push_back(FixtureType().flag(ThingAttrStackable));
        writeDiskFile(m_data.path() / "fixtures.dat", types.dat());
        ASSERT_TRUE(g_things.loadDat("/fixtures.dat"));

        start();
        m_player = g_game.getLocalPlayer();
        m_player->setCreatureId(1);
        m_player->setPosition(Position(100, 100, 7));
    }
    void TearDown() override
    {
        m_player.reset();
        SessionTest::TearDown();
        g_things.clear();
        g_resources.terminate();
    }

    template<typename T>
    void give(const std::string& name, const T& object)
    {
        push_luavalue(object);
        g_lua.setGlobal(name);
    }
    std::vector<std::string> sent() { return m_protocol->takeCalls(); }

    CreaturePtr creature(uint32_t id, const Position& at = Position(101, 100, 7))
    {
        CreaturePtr c = Creature::create();
        c->setCreatureId(id);
        c->setPosition(at);
        c->onAppear();
        return c;
    }
    static ItemPtr item(uint16_t id, const Position& at, int stackPos)
    {
        ItemPtr i = Item::create(id);
        i->setPosition(at);
        i->setStackPos(static_cast<int8_t>(stackPos));
        return i;
    }

    TempDir m_data;
    LocalPlayerPtr m_player;
};

} // namespace qentest

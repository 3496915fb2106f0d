#pragma once

#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qentest {

// Creatures on a real script state over fixture types: creature 1 (four
// directions, three 100 ms phases), creature 2 (mount, two pattern z
// rows), effects 1 to 13, missile 1 and item 100. Every creature event the
// test watches is recorded as "name arg arg", positions as x,y,z.
class CreatureTest : public GameTest
{
protected:
    static constexpr const char* Events[] = { "onHealthPercentChange", "onDeath", "onOutfitChange", "onTypeChange",
                                              "onIconChange", "onSkullChange", "onShieldChange", "onEmblemChange",
                                              "onChangeName", "onBaseSpeedChange", "onCovered", "onIconsChange",
                                              "onSpeedChange", "onAppear", "onDisappear", "onWalk",
                                              "onPositionChange", "onCreate" };

    void SetUp() override
    {
        GameTest::SetUp();
        m_script.emplace();
        FixtureTypes types;
        types.items.push_back(FixtureType());
        types.creatures.push_back(FixtureType().patterns(4).phases(3, 100));
        types.creatures.push_back(FixtureType().patterns(4, 1, 2).phases(2, 100));
        types.effects.resize(13);
        types.missiles.push_back(FixtureType().patterns(3, 3));
        loadTypes(types);
        g_game.setServerBeat(50);
        ASSERT_EQ(m_script->run("events = {}\n"
                               "local function text(v)\n"
                               "  if type(v) == 'table' then\n"
                               "    if v.x then return v.x .. ',' .. v.y .. ',' .. v.z end\n"
                               "    if v.type then return 'outfit' .. v.type .. '/' .. v.auxType end\n"
                               "  end\n"
                               "  return tostring(v)\n"
                               "end\n"
                               "function watch(c, name)\n"
                               "  c[name] = function(self, ...)\n"
                               "    local line = name\n"
                               "    for i = 1, select('#', ...) do line = line .. ' ' .. text(select(i, ...)) end\n"
                               "    table.insert(events, line)\n"
                               "  end\n"
                               "end"),
                  "");
    }
    void TearDown() override
    {
        g_game.setAttackingCreature(nullptr);
        g_game.setFollowingCreature(nullptr);
        g_game.setServerBeat(50);
        g_game.setSpeedFormula({});
        m_clock.advance(10000);
        m_script.reset();
        GameTest::TearDown();
    }

    // Watches every creature event on the creature.
    void watch(const CreaturePtr& creature)
    {
        push_luavalue(creature);
        g_lua.setGlobal("watched");
        for (const char* name : Events)
            ASSERT_EQ(m_script->run(std::string("watch(watched, '") + name + "')"), "");
        ASSERT_EQ(m_script->run("watched = nil"), "");
    }
    // The events recorded since the last call, joined by "; ".
    std::string events()
    {
        const std::string text = m_script->eval("table.concat(events, '; ')");
        EXPECT_EQ(m_script->run("events = {}"), "");
        return text;
    }

    static Outfit look(uint16_t type, uint16_t mount = 0)
    {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(type);
        outfit.setMount(mount);
        return outfit;
    }

    // Moves the clock a millisecond at a time, polling as frames would.
    void run(int ms)
    {
        for (int i = 0; i < ms; ++i)
            m_clock.advance(1);
    }

    GameClock m_clock;
    FakeMapServices m_map;
    std::optional<GameScript> m_script;
};

} // namespace qentest

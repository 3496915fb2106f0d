#pragma once

#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"
#include "kit/recordinglightsink.h"
#include "kit/recordingmappool.h"

#include "game/creatures/creature.h"
#include "game/creatures/creaturefactory.h"
#include "game/session/game.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace qentest {

// Creatures drawn into the real pools, headless, over fixture types whose
// every cell is a whole sprite of its own: creature 1 has colour masks on
// 4 directions × 3 y patterns (base, two addons) × 2 mount rows and the
// displacement (8, 8); 2 is a mount on 4 directions displaced by (4, 6);
// 3 has an idle animation of four 100 ms phases; 4 has no pixels; 5 is
// lit (3, 100); 6 is two tiles wide and high. Item 100 and effect 13 (the invisible look) have five
// phases; effect 1 one.
class CreatureDrawTest : public GameTest
{
protected:
    static constexpr uint16_t Dressed = 1;
    static constexpr uint16_t Mount = 2;
    static constexpr uint16_t Idle = 3;
    static constexpr uint16_t Empty = 4;
    static constexpr uint16_t Lit = 5;
    static constexpr uint16_t Large = 6;

    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        std::vector<uint32_t> dressed(48);
        std::iota(dressed.begin(), dressed.end(), 1u);
        const std::string displaced = displacement(8, 8);
        types.creatures.push_back(FixtureType().flag(ThingAttrDisplacement, displaced).layers(2).patterns(4, 3, 2).sprites(dressed));
        types.creatures.push_back(FixtureType().flag(ThingAttrDisplacement, displacement(4, 6)).patterns(4).sprites({ 49, 50, 51, 52 }));
        types.creatures.push_back(FixtureType().phases(4, 100).sprites({ 53, 54, 55, 56 }));
        types.creatures.push_back(FixtureType().patterns(4));
        types.creatures.push_back(FixtureType().patterns(4).light(3, 100).sprites({ 57, 58, 59, 60 }));
        types.creatures.push_back(FixtureType().size(2, 2, 64).sprites({ 61, 62, 63, 64 }));
        types.items.push_back(FixtureType().phases(5, 100).sprites({ 1, 2, 3, 4, 5 }));
        types.effects.push_back(FixtureType().sprites({ 6 }));
        types.effects.resize(12);
        types.effects.push_back(FixtureType().phases(5, 100).sprites({ 7, 8, 9, 10, 11 }));
        loadTypes(types);
        loadSprites(64);
        m_script.emplace();
        m_map.setCentralPosition(Position(100, 100, 7));
    }
    void TearDown() override
    {
        m_clock.advance(10000);
        g_gameHook.setClientVersion(FixtureTypes::Version);
        m_script.reset();
        GameTest::TearDown();
    }

    static std::string displacement(uint16_t x, uint16_t y)
    {
        return { static_cast<char>(x & 0xFF), static_cast<char>(x >> 8), static_cast<char>(y & 0xFF), static_cast<char>(y >> 8) };
    }

    static Outfit look(uint16_t type, uint16_t mount = 0, uint8_t addons = 0)
    {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(type);
        outfit.setMount(mount);
        outfit.setAddons(addons);
        return outfit;
    }
    static Outfit thingLook(ThingCategory category, uint16_t id)
    {
        Outfit outfit;
        outfit.setCategory(category);
        outfit.setAuxId(id);
        return outfit;
    }
    // A creature of the server type (0 player, 1 monster, 2 NPC) at the map's centre.
    static CreaturePtr creature(const Outfit& outfit, uint8_t serverType = 1)
    {
        const CreaturePtr made = createCreatureOfType(serverType);
        made->setOutfit(outfit);
        made->setDirection(Kvc::South);
        made->setPosition(Position(100, 100, 7));
        return made;
    }

    struct Cell
    {
        Rect rect;
        std::shared_ptr<Texture> texture;
    };
    // Where the type keeps that cell.
    static Cell cellOf(uint16_t id, ThingCategory category, int layer, int x, int y, int z, int phase = 0)
    {
        ThingType& type = *g_things.getThingType(id, category);
        const int index = ((layer * type.getNumPatternZ() + z) * type.getNumPatternY() + y) * type.getNumPatternX() + x;
        const TextureData& data = type.getTexture(phase);
        return { data.cells.at(static_cast<size_t>(index)).opaqueRect, data.texture.load() };
    }
    static Cell creatureCell(uint16_t id, int layer, int x, int y, int z, int phase = 0)
    {
        return cellOf(id, ThingCategoryCreature, layer, x, y, z, phase);
    }

    // The adds of one map draw of the creature at dest.
    std::vector<PoolAdd> drawn(const CreaturePtr& drawnCreature, const Point& dest = Point(200, 200))
    {
        m_pool.clear();
        drawnCreature->draw(dest, true, nullptr);
        return m_pool.adds();
    }
    // The first add showing that cell, null when none does.
    static bool shows(const PoolAdd& add, const Cell& cell) { return add.src == cell.rect && add.texture == cell.texture; }
    static const PoolAdd* find(const std::vector<PoolAdd>& adds, const Cell& cell)
    {
        for (const PoolAdd& add : adds)
            if (add.src == cell.rect && add.texture == cell.texture)
                return &add;
        return nullptr;
    }

    GameClock m_clock;
    FakeMapServices m_map;
    RecordingMapPool m_pool;
    RecordingLightSink m_lights;
    std::optional<GameScript> m_script;
};

} // namespace qentest

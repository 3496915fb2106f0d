// The client registration seen from a script: the base chains of the game
// objects, the virtual members behind their shared names, the singletons'
// shared names and the thing types' numbers.

#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"

#include "app/core/eventdispatcher.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/objects/missile.h"
#include "game/objects/statictext.h"
#include "game/creatures/monster.h"
#include "game/creatures/npc.h"
#include "game/creatures/player.h"
#include "script/luainterface.h"
#include "sound/manager/soundmanager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

// Items: 100 wears out, 101 a fluid container, 102 a ground; one creature,
// effect and missile type each.
class GameApiTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items = {
            FixtureType().flag(ThingAttrWearOut),
            FixtureType().flag(ThingAttrFluidContainer),
            FixtureType().flag(ThingAttrGround, std::string(2, '\0')),
        };
        types.creatures.push_back(FixtureType());
        types.effects.push_back(FixtureType());
        types.missiles.push_back(FixtureType());
        loadTypes(types);
        m_script.emplace();
    }
    // Work an attached effect posted runs while its classes are registered.
    void TearDown() override
    {
        g_dispatcher.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    static void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        g_lua.pushObject(object);
        g_lua.setGlobal(name);
    }

    std::string eval(const std::string& expression) { return m_script->eval(expression); }

    std::optional<qentest::GameScript> m_script;
};

TEST_F(GameApiTest, LocalPlayerAnswersThroughItsBaseChain)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setName("Hero");
    player->setPosition(Position(100, 200, 7), 0);
    player->setVocation(4);
    setGlobal("hero", player);
    EXPECT_EQ(eval("hero:getName()"), "Hero");
    EXPECT_EQ(eval("hero:getPosition().x .. ',' .. hero:getPosition().y .. ',' .. hero:getPosition().z"), "100,200,7");
    EXPECT_EQ(eval("rawget(LocalPlayer, 'getVocation') ~= nil and rawget(Creature, 'getVocation') ~= hero.getVocation"), "true");
    // The creature's vocation byte is apart from the player's own.
    ASSERT_EQ(m_script->run("hero:setVocation(2)"), "");
    EXPECT_EQ(eval("hero:getVocation()"), "4");
    EXPECT_EQ(eval("Creature.getVocation(hero)"), "2");
    EXPECT_EQ(player->Player::getVocation(), 4);

    // Any other player finds the creature's getVocation.
    const auto other = std::make_shared<Player>();
    other->setVocation(3);
    setGlobal("other", other);
    EXPECT_EQ(eval("other:getVocation()"), "3");
    EXPECT_EQ(eval("other.getVocation == Creature.getVocation"), "true");
}

TEST_F(GameApiTest, CreaturesOfEachClassGetTheirOwnMetatable)
{
    struct Case
    {
        const char* global;
        LuaObjectPtr object;
        const char* className;
    };
    const Case cases[] = {
        { "npc", std::make_shared<Npc>(), "Npc" },
        { "monster", std::make_shared<Monster>(), "Monster" },
        { "player", std::make_shared<Player>(), "Player" },
        { "hero", std::make_shared<LocalPlayer>(), "LocalPlayer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        std::static_pointer_cast<Creature>(c.object)->setName(c.className);
        setGlobal(c.global, c.object);
        const std::string self = c.global;
        EXPECT_EQ(eval("getmetatable(" + self + ") == " + c.className + "_mt"), "true");
        EXPECT_EQ(eval(self + ":getName()"), c.className);
        // Every Creature function is reached.
        EXPECT_EQ(eval("(function() for name, f in pairs(Creature) do if type(f) == 'function' and " + self
                       + "[name] == nil then return name end end return 'all' end)()"),
                  "all");
    }
}

TEST_F(GameApiTest, IsKindQueriesAnswerForTheObjectsClass)
{
    setGlobal("hero", std::make_shared<LocalPlayer>());
    setGlobal("player", std::make_shared<Player>());
    setGlobal("monster", std::make_shared<Monster>());
    setGlobal("npc", std::make_shared<Npc>());
    setGlobal("item", Item::create(100));
    setGlobal("effect", Effect::create());
    setGlobal("missile", Missile::create());
    const std::string queries = "{ 'isItem', 'isEffect', 'isMissile', 'isCreature', 'isNpc', 'isMonster', 'isPlayer', 'isLocalPlayer' }";
    const std::pair<const char*, const char*> cases[] = {
        { "hero", "---C--PL" }, { "player", "---C--P-" }, { "monster", "---C-M--" }, { "npc", "---CN---" },
        { "item", "I-------" }, { "effect", "-E------" }, { "missile", "--M-----" },
    };
    for (const auto& [object, expected] : cases)
        EXPECT_EQ(eval("(function() local out = '' for _, q in ipairs(" + queries + ") do out = out .. (" + object
                       + "[q](" + object + ") and q:sub(3, 3) or '-') end return out end)()"),
                  expected)
            << object;
}

TEST_F(GameApiTest, SharedThingNamesReachTheVirtualMembers)
{
    const auto creature = std::make_shared<Monster>();
    creature->setCreatureId(0x40000010);
    setGlobal("creature", creature);
    setGlobal("item", Item::create(100));
    setGlobal("effect", Effect::create());
    setGlobal("missile", Missile::create());
    // Thing's setId, called from its own table, runs the class's version:
    // effects and missiles keep only ids their category knows.
    ASSERT_EQ(m_script->run("Thing.setId(item, 101) Thing.setId(effect, 1) Thing.setId(missile, 1)"), "");
    EXPECT_EQ(eval("item:getId() .. ' ' .. effect:getId() .. ' ' .. missile:getId()"), "101 1 1");
    ASSERT_EQ(m_script->run("Thing.setId(effect, 9) Thing.setId(missile, 9)"), "");
    EXPECT_EQ(eval("effect:getId() .. ' ' .. missile:getId()"), "1 0");
    EXPECT_EQ(eval("Effect.setId ~= Thing.setId and Item.getId ~= nil"), "true");
    // A creature's getId is its server id, from its own table and from Thing's;
    // Thing's setId gives it a new one and leaves the shown type alone.
    EXPECT_EQ(eval("creature:getId() .. ' ' .. Thing.getId(creature)"), "1073741840 1073741840");
    ASSERT_EQ(m_script->run("Thing.setId(creature, 4294967295)"), "");
    EXPECT_EQ(eval("creature:getId() .. ' ' .. Thing.getId(creature) .. ' ' .. creature:getOutfit().type"), "4294967295 4294967295 0");
    EXPECT_EQ(creature->getCreatureId(), 0xFFFFFFFFu);
    // Ids past 16 bits name no type: they are not cut down to one that does.
    ASSERT_EQ(m_script->run("Thing.setId(item, 65536 + 100) Thing.setId(effect, 65536 + 1) Effect.setId(effect, 65536 + 1)"), "");
    EXPECT_EQ(eval("item:getId() .. ' ' .. effect:getId()"), "0 1");
}

// Text parameters of the game objects are views: a zero byte ends them.
TEST_F(GameApiTest, GameObjectTextsEndAtTheFirstZeroByte)
{
    const auto text = StaticText::create();
    setGlobal("text", text);
    ASSERT_EQ(m_script->run("text:addMessage('Kn\\0ight', 1, 'hi\\0there')"), "");
    EXPECT_EQ(text->getName(), "Kn");
    EXPECT_EQ(text->getFirstMessage(), "hi");
}

TEST_F(GameApiTest, ItemsHaveBothWearOutSpellingsAndCreaturesOnlyThings)
{
    setGlobal("worn", Item::create(100));
    setGlobal("fluid", Item::create(101));
    setGlobal("creature", std::make_shared<Monster>());
    EXPECT_EQ(eval("table.concat({ tostring(worn:hasWearOut()), tostring(worn:hasWearout()), tostring(fluid:hasWearOut()),\n"
                   "  tostring(fluid:hasWearout()) }, ' ')"),
              "true true false false");
    EXPECT_EQ(eval("creature.hasWearOut == nil and creature.hasWearout ~= nil"), "true");
    EXPECT_EQ(eval("fluid:isFluidContainer() and creature.isFluidContainer == nil and Thing.isFluidContainer == nil"), "true");
    EXPECT_EQ(eval("creature.isStackable == Thing.isStackable and worn.isStackable ~= Thing.isStackable"), "true");
}

TEST_F(GameApiTest, OnlyTheListedClassesHaveCreate)
{
    for (const char* className : { "Paperdoll", "AnimatedText", "Container" })
        EXPECT_EQ(eval(std::string("rawget(") + className + ", 'create')"), "nil") << className;
    for (const char* className : { "ProtocolGame", "Creature", "ThingType", "Effect", "Missile", "StaticText", "Item" })
        EXPECT_EQ(eval(std::string("type(rawget(") + className + ", 'create'))"), "function") << className;
    EXPECT_EQ(eval("ThingType.create():getId() .. ' ' .. ThingType.create():getCategory()"), "0 " + std::to_string(ThingInvalidCategory));
}

TEST_F(GameApiTest, TilesFindTheAttachableFunctions)
{
    g_map.init();
    ASSERT_EQ(m_script->run("tile = g_map.createTile({ x = 100, y = 100, z = 7 })"), "");
    EXPECT_EQ(eval("tile.attachEffect == AttachableObject.attachEffect and tile.getAttachedWidgets == AttachableObject.getAttachedWidgets"),
              "true");
    EXPECT_EQ(eval("#tile:getAttachedEffects() .. ' ' .. tostring(tile:detachEffectById(3))"), "0 false");
    // And the object functions below them.
    EXPECT_EQ(eval("tile.getClassName == LuaObject.getClassName and tile:getClassName()"), "Tile");
    ASSERT_EQ(m_script->run("tile:attachEffect(AttachedEffect.create(1, 2))"), "");
    EXPECT_EQ(eval("#tile:getAttachedEffects()"), "1");
    g_map.shutdown();
}

TEST_F(GameApiTest, SharedSingletonNamesReachTheirOwnObject)
{
    g_map.init();
    // getById, remove and clear of the effect and paperdoll registries.
    ASSERT_EQ(m_script->run("g_attachedEffects.registerByThing(7, 'glow', 1, 2) g_paperdolls.register(7, 1)"), "");
    EXPECT_EQ(eval("getmetatable(g_attachedEffects.getById(7)) == AttachedEffect_mt and "
                   "getmetatable(g_paperdolls.getById(7)) == Paperdoll_mt"),
              "true");
    ASSERT_EQ(m_script->run("g_paperdolls.remove(7)"), "");
    EXPECT_EQ(eval("g_paperdolls.getById(7) == nil and g_attachedEffects.getById(7) ~= nil"), "true");
    ASSERT_EQ(m_script->run("g_paperdolls.register(8, 1) g_attachedEffects.clear()"), "");
    EXPECT_EQ(eval("g_attachedEffects.getById(7) == nil and g_paperdolls.getById(8) ~= nil"), "true");
    ASSERT_EQ(m_script->run("g_paperdolls.clear()"), "");
    EXPECT_EQ(eval("g_paperdolls.getById(8) == nil"), "true");

    // getTile looks, createTile makes; the map's clean leaves the minimap's alone.
    const std::string pos = "{ x = 300, y = 300, z = 7 }";
    EXPECT_EQ(eval("g_map.getTile(" + pos + ")"), "nil");
    EXPECT_EQ(eval("g_map.createTile(" + pos + ") == g_map.getTile(" + pos + ")"), "true");
    ASSERT_EQ(m_script->run("g_minimap.clean()"), "");
    EXPECT_EQ(eval("g_map.getTile(" + pos + ") ~= nil"), "true");
    ASSERT_EQ(m_script->run("g_map.clean()"), "");
    EXPECT_EQ(eval("g_map.getTile(" + pos + ")"), "nil");
    EXPECT_EQ(eval("g_satelliteMap.clear ~= g_attachedEffects.clear and g_map.clean ~= g_minimap.clean"), "true");
    g_map.shutdown();
}

TEST_F(GameApiTest, ThingTypeNumbersCrossAsNumbers)
{
    EXPECT_EQ(eval("g_things.getThingType(102, 0):hasAttribute(0)"), "true");
    EXPECT_EQ(eval("g_things.getThingType(100, 0):hasAttribute(ThingAttrGround or 0)"), "false");
    EXPECT_EQ(eval("type(g_things.getThingType(1, 1):getCategory()) .. ' ' .. g_things.getThingType(1, 1):getCategory()"), "number 1");
    EXPECT_EQ(eval("type(g_things.getThingType(100, 0):getDefaultAction())"), "number");
    EXPECT_EQ(eval("#g_things.getThingTypes(0) .. ' ' .. #g_things.findThingTypeByAttr(10, 0)"), "103 1");
    EXPECT_EQ(eval("g_things.isDatLoaded() and g_sprites.isLoaded() == false and g_sprites.getSpritesCount()"), "0");
}

TEST_F(GameApiTest, RacesReachScriptsAsRecords)
{
    FixtureTypes types;
    types.races = { RaceType{ 12, 3, "Dragon", {}, true, false }, RaceType{ 40, 0, "Dragon Lord", {}, false, true } };
    types.writeRaceTable(m_data.path());
    ASSERT_TRUE(g_things.loadStaticData("/"));
    EXPECT_EQ(eval("(function() local r = g_things.getRaceData(12) return r.raceId .. ' ' .. r.name .. ' ' .. r.category end)()"),
              "12 Dragon 3");
    EXPECT_EQ(eval("(function() local found = g_things.getRacesByName('Dragon') return #found .. ' ' .. tostring(found[2].boss) end)()"),
              "2 true");
    EXPECT_EQ(eval("#g_things.getRacesByName('Wyrm')"), "0");
}

TEST_F(GameApiTest, SoundsKeepTheFrameworkFunctions)
{
    for (const char* name : { "preload", "play", "getChannel", "stopAll", "enableAudio", "disableAudio", "setAudioEnabled",
                              "isAudioEnabled", "getAudioDevices", "getAudioDevice", "setAudioDevice", "setPosition",
                              "createSoundEffect", "isEaxEnabled", "loadClientFiles", "refreshProtocolSoundSettings",
                              "toggleDebugMode", "isDebugMode" })
        EXPECT_EQ(eval(std::string("type(g_sounds.") + name + ")"), "function") << name;
    // Another test may have left debug mode on: a toggle shows both functions reach the manager.
    const bool debug = g_sounds.isDebugMode();
    EXPECT_EQ(eval("(function() g_sounds.toggleDebugMode() return g_sounds.isDebugMode() end)()"), debug ? "false" : "true");
    g_sounds.toggleDebugMode();
}

// Step 8 adds it to the framework's table.
TEST_F(GameApiTest, SoundsGainTheDebugSnapshot)
{
    EXPECT_EQ(eval("type(g_sounds.getDebugSnapshot())"), "table");
}

} // namespace

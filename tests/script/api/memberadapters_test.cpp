// Members and singleton members seen from a script: the results a call on nil
// gives, the object a member runs on, the arguments a singleton member gets.

#include "gamescripttest.h"

#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/creatures/monster.h"
#include "game/objects/thing.h"
#include "game/things/types/thingtype.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luatest.h"
#include "sound/manager/soundmanager.h"
#include "graphics/painter/graphics.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <optional>
#include <string>
#include <type_traits>

namespace {

using MemberAdapterTest = GameScriptTest;

TEST_F(MemberAdapterTest, NilObjectsGiveTheDefaultOfTheResultType)
{
    const ScriptCase cases[] = {
        { "Creature.getDirection(nil)", "0" },
        { "Thing.getPosition(nil)", "nil" },
        { "Tile.getPosition()", "nil" },
        { "UIWidget.getSize(nil)", "{ width = -1, height = -1 }" },
        { "UIWidget.getMinSize(nil)", "{ width = -1, height = -1 }" },
        { "UIWidget.getPaddingRect(nil)", "{ x = 0, y = 0, width = 0, height = 0 }" },
        { "UIWidget.getIconColor(nil)", "{ r = 255, g = 255, b = 255, a = 255 }" },
        { "Creature.getTimedSquareColor(nil)", "{ r = 255, g = 255, b = 255, a = 255 }" },
        { "UIWidget.getText()", "''" },
        { "Creature.isWalking(nil)", "false" },
        { "Creature.getTile(nil)", "nil" },
        { "Creature.getIcons(nil)", "{}" },
        { "Thing.getMarketData(nil)", "{ category = 0, name = '', requiredLevel = 0, restrictVocation = 0, showAs = 0, tradeAs = 0 }" },
        { "Creature.getOutfit(nil).type", "0" },
        { "ThingType.getCategory(nil)", "0" },
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.call);
        LogCapture log;
        EXPECT_TRUE(returns(c.call, c.expected));
        EXPECT_EQ(occurrences(log.text(), luabinder::NilObjectWarning), 1u) << log.text();
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(MemberAdapterTest, ReferenceDefaultsAreOneObjectPerResultType)
{
    const ThingPtr noThing;
    const ThingTypePtr noType;
    const CreaturePtr noCreature;
    LogCapture log;
    const auto thingData = luabinder::make_mem_func(&Thing::getMarketData);
    const auto typeData = luabinder::make_mem_func(&ThingType::getMarketData);
    EXPECT_EQ(&thingData(noThing), &typeData(noType));
    EXPECT_EQ(thingData(noThing).name, "");
    // Built once, however often it is asked for.
    const auto outfit = luabinder::make_mem_func(&Creature::getOutfit);
    const Outfit* first = &outfit(noCreature);
    EXPECT_EQ(first, &outfit(noCreature));
    EXPECT_EQ(*first, Outfit());
    EXPECT_EQ(occurrences(log.text(), luabinder::NilObjectWarning), 5u);
}

TEST_F(MemberAdapterTest, ObjectsOfAnotherClassAreAnsweredLikeNil)
{
    setGlobal("item", Item::create(100));
    LogCapture log;
    EXPECT_EQ(eval("Creature.getId(item)"), "0");
    EXPECT_EQ(eval("Creature.getName(item)"), "");
    EXPECT_EQ(occurrences(log.text(), luabinder::NilObjectWarning), 2u) << log.text();
}

TEST_F(MemberAdapterTest, ThingMembersRunTheOverrideOfTheObjectsClass)
{
    const auto monster = std::make_shared<Monster>();
    monster->setCreatureId(0x40000001);
    setGlobal("monster", monster);
    EXPECT_EQ(eval("Thing.isCreature(monster) and not Thing.isItem(monster)"), "true");
    // Creature's exact size is its outfit's, not the plain thing's.
    EXPECT_EQ(eval("Thing.getExactSize(monster) == monster:getExactSize()"), "true");
}

TEST_F(MemberAdapterTest, AnEngineExceptionReachesTheScriptAsAnError)
{
    setGlobal("message", std::make_shared<InputMessage>());
    LogCapture log;
    EXPECT_EQ(eval("select(2, pcall(InputMessage.getU32, message)):find('InputMessage eof reached', 1, true) ~= nil"), "true");
    EXPECT_EQ(occurrences(log.text(), luabinder::NilObjectWarning), 0u);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(MemberAdapterTest, ColonCallsFitTheSingletonTableAway)
{
    g_map.init();
    // A wall at (0, 0, 0): the table g_map read as a position asks about it.
    const TilePtr& origin = g_map.createTile(Position(0, 0, 0));
    origin->addThing(Item::create(101), -1);
    g_map.createTile(Position(100, 100, 7));
    EXPECT_EQ(eval("g_map.isLookPossible({ x = 0, y = 0, z = 0 })"), "false");
    EXPECT_EQ(eval("g_map.isLookPossible({ x = 100, y = 100, z = 7 })"), "true");
    EXPECT_EQ(eval("g_map:isLookPossible({ x = 100, y = 100, z = 7 })"), "false");
    // Without parameters the table is a surplus argument.
    g_map.setCentralPosition(Position(100, 100, 7));
    EXPECT_EQ(eval("(function() local a, b = g_map:getCentralPosition(), g_map.getCentralPosition() "
                   "return a.x .. ' ' .. a.y .. ' ' .. a.z .. ' / ' .. b.x .. ' ' .. b.y .. ' ' .. b.z end)()"),
              "100 100 7 / 100 100 7");
    g_map.shutdown();
}

TEST_F(MemberAdapterTest, SharedSignaturesStillCallTheirOwnMember)
{
    // bool () const: audio state and debug mode share one adapter type.
    using Audio = decltype(luabinder::singleton_adapter(&SoundManager::isAudioEnabled, &g_sounds));
    using Debug = decltype(luabinder::singleton_adapter(&SoundManager::isDebugMode, &g_sounds));
    static_assert(std::is_same_v<Audio, Debug>);
    g_sounds.setEaxEnabledForTesting(true);
    if (g_sounds.isDebugMode())
        g_sounds.toggleDebugMode();
    EXPECT_EQ(eval("tostring(g_sounds.isAudioEnabled()) .. ' ' .. tostring(g_sounds.isEaxEnabled()) .. ' ' .. "
                   "tostring(g_sounds.isDebugMode())"),
              "false true false");
    g_sounds.setEaxEnabledForTesting(false);
    EXPECT_EQ(eval("g_sounds.isEaxEnabled()"), "false");
    g_sounds.setEaxEnabledForTesting(std::nullopt);
}

// A singleton whose member takes one text by reference and one by value.
struct TextProbe
{
    std::string name;
    std::string bytes;
    bool store(const std::string& first, std::string second, bool)
    {
        name = first;
        bytes = std::move(second);
        return true;
    }
};

TEST_F(MemberAdapterTest, SingletonTextsKeepTheirZeroBytes)
{
    TextProbe probe;
    g_lua.registerSingletonClass("g_probe");
    g_lua.bindSingletonFunction<bool(const std::string&, std::string, bool)>("g_probe", "store", &TextProbe::store, &probe);
    EXPECT_EQ(eval("g_probe.store('a\\0b', 'c\\0d\\0', true)"), "true");
    EXPECT_EQ(probe.name, std::string("a\0b", 3));
    EXPECT_EQ(probe.bytes, std::string("c\0d\0", 4));

    // The resource manager's own member is asked about the whole name.
    LogCapture log;
    EXPECT_EQ(eval("g_resources.writeDownloadedFile('miss\\0ing', 'out\\0.bin', false)"), "false");
    EXPECT_NE(log.text().find(std::string("Cannot find downloaded file 'miss\0ing'", 38)), std::string::npos) << log.text();
}

TEST_F(MemberAdapterTest, TheViewportSizeIsASnapshot)
{
    g_graphics.resize(Size(800, 600));
    ASSERT_EQ(m_script->run("held = g_graphics.getViewportSize()"), "");
    g_graphics.resize(Size(1024, 768));
    EXPECT_EQ(eval("held.width .. 'x' .. held.height"), "800x600");
    EXPECT_EQ(eval("g_graphics.getViewportSize().width"), "1024");
    g_graphics.resize(Size());
}

} // namespace

// What engine results become in a script, one family at a time: records,
// lists, object references, containers and tuples, booleans and numbers;
// and what number arguments read as.

#include "gamescripttest.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/map/widgets/uiminimap.h"
#include "game/creatures/monster.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luabinder.h"
#include "script/luatest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

using ResultFormTest = GameScriptTest;

TEST_F(ResultFormTest, PositionsAreTablesUnlessInvalid)
{
    const auto item = Item::create(100);
    setGlobal("item", item);
    item->setPosition(Position(65535, 65535, 7));
    EXPECT_TRUE(returns("item:getPosition()", "{ x = 65535, y = 65535, z = 7 }"));
    item->setPosition(Position());
    EXPECT_TRUE(returns("item:getPosition()", "{ n = 1 }", true));
}

TEST_F(ResultFormTest, OutfitKeysFollowTheFeaturesAtThePush)
{
    const auto creature = std::make_shared<Monster>();
    setGlobal("creature", creature);
    const std::string keys = "(function() local out = {} for k in pairs(creature:getOutfit()) do out[#out + 1] = k end "
                             "table.sort(out) return table.concat(out, ' ') end)()";
    const std::string always = "auxType body feet head legs type";
    struct Case
    {
        std::vector<int> features;
        std::string keys;
    };
    const Case cases[] = {
        { {}, always },
        { { Kvc::GamePlayerMounts }, "auxType body feet head legs mount type" },
        { { Kvc::GamePlayerAddons }, "addons " + always },
        { { Kvc::GameWingsAurasEffectsShader }, "auras auxType body effects feet head legs shaders type wings" },
        { { Kvc::GamePlayerFamiliars }, "auxType body familiar feet head legs type" },
        { { Kvc::GamePlayerAddons, Kvc::GamePlayerMounts, Kvc::GamePlayerFamiliars, Kvc::GameWingsAurasEffectsShader },
          "addons auras auxType body effects familiar feet head legs mount shaders type wings" },
    };
    for (const Case& c : cases) {
        for (int feature : { Kvc::GamePlayerAddons, Kvc::GamePlayerMounts, Kvc::GamePlayerFamiliars, Kvc::GameWingsAurasEffectsShader })
            g_game.setFeature(static_cast<uint8_t>(feature), false);
        for (int feature : c.features)
            g_game.setFeature(static_cast<uint8_t>(feature), true);
        EXPECT_EQ(eval(keys), c.keys);
    }
}

TEST_F(ResultFormTest, ItemsByPositionAreKeyedByFreshTables)
{
    g_map.init();
    g_map.addThing(Item::create(100), Position(100, 100, 7));
    g_map.addThing(Item::create(100), Position(101, 100, 7));
    g_map.addThing(Item::create(101), Position(102, 100, 7));
    ASSERT_EQ(m_script->run("found = g_map.findItemsById(100, 10)"), "");
    EXPECT_EQ(eval("found[{ x = 100, y = 100, z = 7 }]"), "nil");
    EXPECT_EQ(eval("(function() local out = {} for p, item in pairs(found) do out[#out + 1] = p.x .. ',' .. p.y .. ',' .. p.z "
                   ".. ':' .. item:getId() end table.sort(out) return table.concat(out, ' ') end)()"),
              "100,100,7:100 101,100,7:100");
    EXPECT_TRUE(returns("g_map.findItemsById(999, 10)", "{}"));
    g_map.shutdown();
}

TEST_F(ResultFormTest, VipEntriesAndIconsAreArrays)
{
    g_game.processVipAdd(7, "Ann", 1, "friend", 2, true, {});
    g_game.processVipAdd(3000000000u, "Bob", 0, "", 0, false, { 1, 255 });
    EXPECT_TRUE(returns("g_game.getVips()", "{ [7] = { 'Ann', 1, 'friend', 2, true, {} }, [3000000000] = { 'Bob', 0, '', 0, false, { 1, 255 } } }"));

    const auto creature = std::make_shared<Monster>();
    creature->setIcons({ { 3, 1, 65535 }, { 255, 0, 0 } });
    setGlobal("creature", creature);
    EXPECT_TRUE(returns("creature:getIcons()", "{ { 3, 1, 65535 }, { 255, 0, 0 } }"));
}

// Results the registration has no member for, bound for the test alone.
std::vector<TilePtr> g_tileVector;
std::list<TilePtr> g_tileList;
std::vector<TilePtr> tileVector() { return g_tileVector; }
std::list<TilePtr> tileList() { return g_tileList; }
std::map<std::string, uint32_t> proxies() { return { { "far", 3000000000u }, { "top", 4294967295u } }; }
int8_t signedByte(int value) { return static_cast<int8_t>(value); }
std::string text() { return std::string("a\0b", 3); }

TEST_F(ResultFormTest, ListsKeepTheirPositionsAroundEmptyEntries)
{
    g_lua.bindGlobalFunction<std::vector<TilePtr>()>("tileVector", &tileVector);
    g_lua.bindGlobalFunction<std::list<TilePtr>()>("tileList", &tileList);
    const auto first = std::make_shared<Tile>(Position(1, 1, 7));
    const auto third = std::make_shared<Tile>(Position(3, 3, 7));
    g_tileVector = { first, nullptr, third };
    g_tileList = { first, nullptr, first };
    for (const char* call : { "tileVector()", "tileList()" }) {
        SCOPED_TRACE(call);
        const std::string result = std::string("(function() local t = ") + call
                                   + " local keys = {} for k in pairs(t) do keys[#keys + 1] = k end table.sort(keys) "
                                     "return table.concat(keys, ' ') .. ' ' .. t[3]:getClassName() end)()";
        EXPECT_EQ(eval(result), "1 3 Tile");
    }
    // The same tile twice: two userdata, one tile.
    EXPECT_EQ(eval("(function() local t = tileList() return not rawequal(t[1], t[3]) and t[1] == t[3] end)()"), "true");
    g_tileVector.clear();
    g_tileList.clear();
    EXPECT_TRUE(returns("tileList()", "{}"));
    EXPECT_TRUE(returns("tileVector()", "{}"));
}

TEST_F(ResultFormTest, ObjectResultsCarryTheirOwnClass)
{
    g_map.init();
    const auto hero = std::make_shared<LocalPlayer>();
    hero->setCreatureId(0x10000001);
    g_map.storeCreature(hero);
    EXPECT_EQ(eval("getmetatable(g_map.getCreatureById(268435457)) == LocalPlayer_mt"), "true");
    EXPECT_EQ(eval("g_map.getCreatureById(268435457) ~= g_map.getCreatureById(268435457)"), "false");
    EXPECT_TRUE(returns("g_map.getCreatureById(5)", "{ n = 1 }", true));
    EXPECT_TRUE(returns("g_map.getTile({ x = 5, y = 5, z = 7 })", "{ n = 1 }", true));
    g_map.addThing(Item::create(100), Position(100, 100, 7));
    EXPECT_EQ(eval("getmetatable(g_map.getTile({ x = 100, y = 100, z = 7 }):getTopThing()) == Item_mt"), "true");
    g_map.shutdown();
}

TEST_F(ResultFormTest, PathSearchesWithoutAPathStillGiveTwoValues)
{
    g_map.init();
    EXPECT_EQ(eval("select('#', g_map.findPath({ x = 100, y = 100, z = 7 }, { x = 110, y = 100, z = 7 }, 50, 0))"), "2");
    EXPECT_EQ(eval("(function() local path, result = g_map.findPath({ x = 100, y = 100, z = 7 }, { x = 110, y = 100, z = 7 }, 50, 0) "
                   "return type(path) .. ' ' .. #path .. ' ' .. type(result) .. ' ' .. tostring(result ~= 0) end)()"),
              "table 0 number true");
    g_map.shutdown();
}

TEST_F(ResultFormTest, NumbersKeepTheirSignAndWidth)
{
    g_lua.bindGlobalFunction<std::map<std::string, uint32_t>()>("proxies", &proxies);
    g_lua.bindGlobalFunction<int8_t(int)>("signedByte", &signedByte);
    g_lua.bindGlobalFunction<std::string()>("text", &text);
    const auto creature = std::make_shared<Monster>();
    creature->setCreatureId(4294967295u);
    setGlobal("creature", creature);
    const auto message = std::make_shared<InputMessage>();
    message->setBuffer(std::string(4, '\xFF'));
    setGlobal("message", message);
    const auto minimap = std::make_shared<UIMinimap>();
    minimap->setMixZoom(-128);
    ASSERT_TRUE(minimap->setZoom(-128));
    setGlobal("minimap", minimap);

    const ScriptCase cases[] = {
        { "creature:getId()", "4294967295" },
        { "message:getU32()", "4294967295" },
        { "proxies()", "{ far = 3000000000, top = 4294967295 }" },
        { "signedByte(-128)", "-128" },
        { "signedByte(-1)", "-1" },
        { "signedByte(127)", "127" },
        { "signedByte(128)", "-128" },
        { "minimap:getZoom()", "-128" },
        { "minimap:getMinZoom()", "-128" },
        { "#text()", "3" },
        { "creature:getName()", "''" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_TRUE(returns(c.call, c.expected)) << c.call;
}

int echoInt(int value) { return value; }
uint32_t echoUnsigned(uint32_t value) { return value; }
uint8_t echoByte(uint8_t value) { return value; }
uint16_t echoWord(uint16_t value) { return value; }
bool echoBool(bool value) { return value; }

TEST_F(ResultFormTest, NumberArgumentsWrapAndNeverTrap)
{
    g_lua.bindGlobalFunction<int(int)>("echoInt", &echoInt);
    g_lua.bindGlobalFunction<uint32_t(uint32_t)>("echoUnsigned", &echoUnsigned);
    g_lua.bindGlobalFunction<uint8_t(uint8_t)>("echoByte", &echoByte);
    g_lua.bindGlobalFunction<uint16_t(uint16_t)>("echoWord", &echoWord);
    g_lua.bindGlobalFunction<bool(bool)>("echoBool", &echoBool);
    const ScriptCase cases[] = {
        { "echoInt(2.9)", "2" },
        { "echoInt(-2.9)", "-2" },
        { "echoInt('7')", "7" },
        { "echoInt()", "0" },
        { "echoInt(2^31)", "-2147483648" },
        { "echoInt(2^32 + 5)", "5" },
        { "echoInt(3000000000)", "-1294967296" },
        { "echoInt(1e20)", "0" },
        { "echoInt(0/0)", "0" },
        { "echoInt(math.huge)", "0" },
        { "echoInt(-math.huge)", "0" },
        { "echoUnsigned(-1)", "4294967295" },
        { "echoUnsigned(2^32)", "0" },
        { "echoUnsigned(3.9)", "3" },
        { "echoUnsigned(-0.5)", "0" },
        { "echoUnsigned(1e20)", "0" },
        { "echoUnsigned(0/0)", "0" },
        { "echoUnsigned(math.huge)", "0" },
        { "echoByte(256)", "0" },
        { "echoByte(-1)", "255" },
        { "echoByte(300)", "44" },
        { "echoByte(0/0)", "0" },
        { "echoWord(70000)", "4464" },
        { "echoWord(-1)", "65535" },
        { "echoBool(0)", "true" },
        { "echoBool('')", "true" },
        { "echoBool(nil)", "false" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_TRUE(returns(c.call, c.expected)) << c.call;
        EXPECT_EQ(g_lua.stackSize(), 0) << c.call;
    }
}

Position echoPosition(const Position& position) { return position; }
size_t viewLength(std::string_view text) { return text.size(); }
size_t textLength(const std::string& text) { return text.size(); }
std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += "[" + text + "]";
    return out;
}
std::string rectangle(const Rect& rect)
{
    return std::to_string(rect.left()) + " " + std::to_string(rect.top()) + " " + std::to_string(rect.right()) + " " + std::to_string(rect.bottom());
}

TEST_F(ResultFormTest, RecordAndTextArgumentsReadByTheirType)
{
    g_lua.bindGlobalFunction<Position(const Position&)>("echoPosition", &echoPosition);
    g_lua.bindGlobalFunction<size_t(std::string_view)>("viewLength", &viewLength);
    g_lua.bindGlobalFunction<size_t(const std::string&)>("textLength", &textLength);
    g_lua.bindGlobalFunction<std::string(const std::vector<std::string>&)>("joined", &joined);
    g_lua.bindGlobalFunction<std::string(const Rect&)>("rectangle", &rectangle);
    const ScriptCase cases[] = {
        { "echoPosition({ x = 1.9, y = 2 })", "{ x = 1, y = 2, z = 0 }" },
        { "echoPosition({ x = 1, y = 2, z = 263 })", "{ x = 1, y = 2, z = 7 }" },
        { "echoPosition({ x = 'a', y = {} , z = 7 })", "{ x = 0, y = 0, z = 7 }" },
        { "viewLength('abc\\0def')", "3" },
        { "textLength('abc\\0def')", "7" },
        { "viewLength(12) .. ' ' .. viewLength(true) .. ' ' .. viewLength({})", "'2 0 0'" },
        { "textLength({}) .. ' ' .. textLength(nil) .. ' ' .. textLength(5)", "'0 0 1'" },
        { "joined({ 'a', 5, true })", "'[a][5][]'" },
        { "rectangle({ x = 1, y = 2, width = 3, height = 4 })", "'1 2 3 5'" },
        { "rectangle('1 2 3 4')", "'1 2 3 5'" },
        { "rectangle()", "'0 0 -1 -1'" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_TRUE(returns(c.call, c.expected)) << c.call;
    const ScriptCase refused[] = {
        { "echoPosition()", "attempt to cast a 'nil' lua value to 'Position'" },
        { "echoPosition(5)", "attempt to cast a 'number' lua value to 'Position'" },
        { "joined()", "attempt to cast a 'nil' lua value to 'std::vector" },
        { "rectangle('1 2 3')", "attempt to cast a 'string' lua value to '" },
    };
    for (const ScriptCase& c : refused) {
        const std::string result = eval(std::string("select(2, pcall(function() return ") + c.call + " end))");
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.call << ": " << result;
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(ResultFormTest, ArgumentsAreReadLastFirst)
{
    setGlobal("item", Item::create(100));
    const ScriptCase cases[] = {
        { "item:getExactSize({}, 1, 2, 3, true)", "attempt to cast a 'boolean' lua value to 'int'" },
        { "item:getExactSize({}, 1, 2, 3, 4)", "attempt to cast a 'table' lua value to 'int'" },
        { "item:getExactSize(1, 2, 3, 4, 'x')", "attempt to cast a 'string' lua value to 'int'" },
        { "Item.getExactSize(5)", "attempt to cast a 'number' lua value to 'std::shared_ptr<Thing>'" },
        { "Item.getExactSize({})", "attempt to cast a 'table' lua value to 'std::shared_ptr<Thing>'" },
        { "Item.getExactSize(io.stdout)", "attempt to cast a 'userdata' lua value to 'std::shared_ptr<Thing>'" },
        { "g_map.isLookPossible()", "attempt to cast a 'nil' lua value to 'Position'" },
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string result = eval(std::string("select(2, pcall(function() return ") + c.call + " end))");
        EXPECT_NE(result.find(c.expected), std::string::npos) << result;
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    EXPECT_EQ(eval("item:getExactSize(nil, 0/0, math.huge, 1e20, -math.huge) == item:getExactSize()"), "true");
}

} // namespace

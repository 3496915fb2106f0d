// The game object classes called the wrong way: every function with nil as
// the object and with an object of another class ends in one nil-object
// warning and the default result, or in a cast error; never in a crash.

#include "game/kit/gamescript.h"

#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/session/game.h"
#include "game/things/types/thingtype.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luaobject.h"
#include "script/luatest.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <set>
#include <string>

namespace {

const std::set<std::string> Classes = { "ProtocolGame", "AttachableObject", "Thing",      "Creature",     "ThingType", "Item",
                                        "Effect",       "Missile",          "StaticText", "AnimatedText", "LocalPlayer",
                                        "AttachedEffect", "Paperdoll",      "Tile",       "Container",    "UIItem",
                                        "UIEffect",     "UIMissile",        "UISprite",   "UICreature",   "UIMap",
                                        "UIMinimap",    "UIProgressRect",   "UIGraph" };

size_t count(const std::string& text, std::string_view part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

// nil, false, 0, "" or a table: what a skipped call gives back.
bool isDefaultResult(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
        case LUA_TNIL: return true;
        case LUA_TBOOLEAN: return lua_toboolean(L, index) == 0;
        case LUA_TNUMBER: return lua_tonumber(L, index) == 0;
        case LUA_TSTRING: return lua_objlen(L, index) == 0;
        case LUA_TTABLE: return true;
        default: return false;
    }
}

class GameApiSweep : public ::testing::Test
{
protected:
    // Calls Class.name with the pushed object; answers the error text or "",
    // and whether every result is a default.
    static std::pair<std::string, bool> call(const std::string& className, const std::string& name, const std::function<void()>& push)
    {
        lua_State* L = g_lua.getCurrentState();
        lua_getglobal(L, "pcall");
        lua_getglobal(L, className.c_str());
        lua_getfield(L, -1, name.c_str());
        lua_remove(L, -2);
        push();
        lua_call(L, 2, LUA_MULTRET);
        const bool ok = lua_toboolean(L, 1) != 0;
        const std::string error = ok ? std::string() : std::string(lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
        bool defaults = true;
        for (int i = 2; ok && i <= lua_gettop(L); ++i)
            defaults = defaults && isDefaultResult(L, i);
        lua_settop(L, 0);
        return { error, defaults };
    }

    qentest::GameScript m_script;
};

TEST_F(GameApiSweep, NilAndForeignObjectsWarnOnceAndGiveTheDefault)
{
    const std::pair<const char*, std::function<void()>> objects[] = {
        { "nil", [] { lua_pushnil(g_lua.getCurrentState()); } },
        { "foreign", [] {} },
    };
    std::set<std::string> swept;
    for (const auto& record : g_lua.getBindings()) {
        if (!Classes.contains(record.table) || record.kind != LuaBinding::Kind::Function || record.name == "create")
            continue;
        const std::string qualified = record.table + "." + record.name;
        SCOPED_TRACE(qualified + " " + record.type);
        for (const auto& [what, push] : objects) {
            SCOPED_TRACE(what);
            // A thing type is no thing; an item is none of the other classes.
            const LuaObjectPtr foreign = record.table == "ThingType" ? LuaObjectPtr(Item::create(100)) : std::make_shared<ThingType>();
            LogCapture log;
            const auto [error, defaults] = call(record.table, record.name, [&] {
                if (std::string_view(what) == "nil")
                    push();
                else
                    g_lua.pushObject(foreign);
            });
            if (error.empty()) {
                EXPECT_EQ(count(log.text(), luabinder::NilObjectWarning), 1u) << log.text();
                EXPECT_TRUE(defaults);
            } else {
                EXPECT_NE(error.find("attempt to cast a '"), std::string::npos) << error;
            }
            EXPECT_EQ(g_lua.stackSize(), 0);
        }
        swept.insert(record.table);
    }
    for (const auto& table : Classes)
        EXPECT_TRUE(swept.contains(table)) << table << " not swept";
}

TEST_F(GameApiSweep, AColonCallOnTheGameDropsTheTable)
{
    EXPECT_EQ(m_script.eval("g_game:getLocalPlayer()"), "nil");
    g_game.setLocalPlayer(std::make_shared<LocalPlayer>());
    EXPECT_EQ(m_script.eval("g_game:getLocalPlayer() == g_game.getLocalPlayer() and g_game:getLocalPlayer():isLocalPlayer()"), "true");
    g_game.setLocalPlayer(nullptr);
}

// A class the registration never heard of.
class Unregistered : public LuaObject
{};

TEST_F(GameApiSweep, PushingAnUnregisteredClassIsTheFatalLine)
{
    EXPECT_EXIT(g_lua.pushObject(std::make_shared<Unregistered>()), testing::ExitedWithCode(255),
                "Metatable for class '.*Unregistered' not found");
}

} // namespace

#include "script/luatableshape.h"

#include "luatest.h"

namespace {

const LuaTableShape Item({ "id", "label" }, "look", LuaTableShape{ "kind" });

class LuaTableShapeTest : public LuaTest
{
protected:
    // Makes a table of Item under the global name; a label of nil is left out.
    static void makeItem(const char* name, int id, const char* label, int kind)
    {
        lua_State* L = g_lua.getCurrentState();
        const int top = lua_gettop(L);
        lua_pushinteger(L, id);
        if (label)
            lua_pushstring(L, label);
        else
            lua_pushnil(L);
        lua_pushinteger(L, kind);
        Item.make();
        EXPECT_EQ(lua_gettop(L), top + 1);
        g_lua.setGlobal(name);
    }

    // Every field of the global table and of its look, in sorted order.
    static std::string describe(const char* name)
    {
        return runString(std::string("local t = ") + name + R"(
            local function fields(t)
                local keys = {}
                for k in pairs(t) do keys[#keys + 1] = k end
                table.sort(keys)
                local out = {}
                for _, k in ipairs(keys) do
                    out[#out + 1] = k .. '=' .. (type(t[k]) == 'table' and '{' .. fields(t[k]) .. '}' or tostring(t[k]))
                end
                return table.concat(out, ',')
            end
            return fields(t))");
    }
};

TEST_F(LuaTableShapeTest, TablesHoldTheirValuesAndAreEachTheirOwn)
{
    makeItem("a", 1, "first", 7);
    makeItem("b", 2, nullptr, 8);
    EXPECT_EQ(describe("a"), "id=1,label=first,look={kind=7}");
    // A nil value leaves no key behind.
    EXPECT_EQ(describe("b"), "id=2,look={kind=8}");
    EXPECT_EQ(runString("a.look.kind = 9; a.extra = true; return tostring(b.look.kind) .. ' ' .. tostring(b.extra)"), "8 nil");
    EXPECT_EQ(runString("return tostring(a.look ~= b.look)"), "true");
}

// The two-step form leaves the same one table where the values were, in
// a fresh state too, where begin() has to make the constructor first.
TEST_F(LuaTableShapeTest, BeginAndEndMakeTheSameTable)
{
    for (int round = 0; round < 2; ++round) {
        lua_State* L = g_lua.getCurrentState();
        const int top = lua_gettop(L);
        Item.begin();
        lua_pushinteger(L, 4);
        lua_pushstring(L, "fourth");
        lua_pushinteger(L, 6);
        Item.end();
        EXPECT_EQ(lua_gettop(L), top + 1);
        g_lua.setGlobal("d");
        EXPECT_EQ(describe("d"), "id=4,label=fourth,look={kind=6}");
        g_lua.terminate();
        g_lua.init();
    }
}

// The constructor kept for one state must not be looked for in the next,
// whose registry holds other values at the same numbers.
TEST_F(LuaTableShapeTest, ShapesAreMadeAgainInANewState)
{
    makeItem("a", 1, "first", 7);
    g_lua.terminate();
    g_lua.init();
    lua_State* L = g_lua.getCurrentState();
    for (int i = 0; i < 8; ++i) {
        lua_pushinteger(L, i);
        luaL_ref(L, LUA_REGISTRYINDEX);
    }
    makeItem("a", 3, "third", 5);
    EXPECT_EQ(describe("a"), "id=3,label=third,look={kind=5}");
}

} // namespace

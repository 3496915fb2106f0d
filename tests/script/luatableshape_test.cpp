#include "script/luatableshape.h"

#include "luatest.h"

#include <string>
#include <vector>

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
    restartWithFilledRegistry();
    makeItem("a", 3, "third", 5);
    EXPECT_EQ(describe("a"), "id=3,label=third,look={kind=5}");
}

// Rows are stored from the index given, each its own table, and the stack
// is left as it was; a shape too wide for many rows a call still fills one
// or more, within the parameters a function may take. In a fresh state the
// rows' function is made again.
TEST_F(LuaTableShapeTest, RowsFillTheListFromTheIndexGiven)
{
    std::vector<std::string> wideKeys;
    for (int i = 1; i <= 70; ++i)
        wideKeys.push_back("k" + std::to_string(i));
    std::vector<const char*> wideNames;
    for (const std::string& key : wideKeys)
        wideNames.push_back(key.c_str());
    const LuaTableShape wide(wideNames);
    ASSERT_GE(wide.rows(), 1);
    ASSERT_GT(Item.rows(), 1);

    for (int round = 0; round < 2; ++round) {
        lua_State* L = g_lua.getCurrentState();
        lua_newtable(L);
        const int list = lua_gettop(L);
        Item.beginRows(list, 3);
        for (int row = 0; row < Item.rows(); ++row) {
            lua_pushinteger(L, row);
            lua_pushstring(L, ("row " + std::to_string(row)).c_str());
            lua_pushinteger(L, 10 * row);
        }
        Item.endRows();
        ASSERT_EQ(lua_gettop(L), list);
        g_lua.setGlobal("rows");
        EXPECT_EQ(describe("rows[3]"), "id=0,label=row 0,look={kind=0}");
        const std::string last = "rows[" + std::to_string(2 + Item.rows()) + "]";
        const std::string lastRow = std::to_string(Item.rows() - 1);
        EXPECT_EQ(describe(last.c_str()), "id=" + lastRow + ",label=row " + lastRow + ",look={kind=" + lastRow + "0}");
        EXPECT_EQ(runString("return tostring(rows[1]) .. ' ' .. tostring(rows[" + std::to_string(3 + Item.rows()) + "])"), "nil nil");
        EXPECT_EQ(runString("return tostring(rows[3] ~= rows[4] and rows[3].look ~= rows[4].look)"), "true");

        lua_newtable(L);
        wide.beginRows(lua_gettop(L), 1);
        for (int value = 0; value < wide.size() * wide.rows(); ++value)
            lua_pushinteger(L, value);
        wide.endRows();
        g_lua.setGlobal("wide");
        const std::string lastWide = std::to_string(wide.rows());
        EXPECT_EQ(runString("return wide[" + lastWide + "].k70 .. ' ' .. #wide"), std::to_string(wide.size() * wide.rows() - 1) + " " + lastWide);

        g_lua.terminate();
        g_lua.init();
    }
}

} // namespace

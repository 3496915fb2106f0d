#include "luadeepequal.h"
#include "luatest.h"

namespace {

using LuaDeepEqualTest = LuaTest;

TEST_F(LuaDeepEqualTest, NamesEachDifferenceByPath)
{
    lua_State* L = g_lua.getCurrentState();
    const struct
    {
        const char* got;
        const char* want;
        const char* differences;
    } cases[] = {
        { "{a = 1, b = {c = 'x'}}", "{b = {c = 'x'}, a = 1}", "" },
        { "{a = 1}", "{a = true}", ".a: number 1, expected boolean true" },
        { "{a = '1'}", "{a = 1}", ".a: string \"1\", expected number 1" },
        { "{1, 2}", "{1, 2, 3}", "[3]: missing" },
        { "{list = {}, x = 5}", "{list = {}}", ".x: extra number 5" },
        { "{n = 0/0}", "{n = 0/0}", "" },
        { "{n = 4294967296 + 5}", "{n = 4294967301}", "" },
        { "{n = 2147483648}", "{n = -2147483648}", ".n: 2147483648, expected -2147483648" },
        { "{t = {u = {}}}", "{t = {u = {v = 1}}}", ".t.u.v: missing" },
    };
    for (const auto& c : cases) {
        const int top = lua_gettop(L);
        run(std::string("return ") + c.got);
        const auto result = luaDeepEqual(L, -1, c.want);
        EXPECT_EQ(result ? std::string() : std::string(result.message()), c.differences) << c.got;
        EXPECT_EQ(lua_gettop(L), top + 1) << c.got;
        lua_settop(L, top);
    }
}

}

#include "script/luastringcache.h"

#include "luatest.h"

#include <string>
#include <string_view>

namespace {

const LuaStringCache Names;

class LuaStringCacheTest : public LuaTest
{
protected:
    // The text pushed for the key, and whether the stack grew by one.
    static std::string pushed(uint32_t key, std::string_view text)
    {
        lua_State* L = g_lua.getCurrentState();
        const int table = Names.open();
        Names.push(table, key, text);
        EXPECT_EQ(lua_gettop(L), table + 1);
        size_t size = 0;
        const char* data = lua_tolstring(L, -1, &size);
        std::string result = data ? std::string(data, size) : "<not a string>";
        lua_settop(L, table - 1);
        return result;
    }
};

// A key gives back its text while the text stays, and the new text once it
// changes, also when only the length or a byte after a zero differs.
TEST_F(LuaStringCacheTest, EachPushGivesTheTextAskedFor)
{
    const struct
    {
        uint32_t key;
        std::string text;
    } pushes[] = {
        { 7, "Rat" },
        { 7, "Rat" },
        { 7, "Cave Rat" },
        { 7, "Rat" },
        { 8, "" },
        { 8, std::string("a\0b", 3) },
        { 8, std::string("a\0c", 3) },
        { 0, "zero" },
        { 65535, "last" },
        { 7, "Rat" },
    };
    for (const auto& push : pushes)
        EXPECT_EQ(pushed(push.key, push.text), push.text) << push.key;
}

// The table kept for one state is not looked for in the next, whose
// registry holds other values at the same numbers.
TEST_F(LuaStringCacheTest, ANewStateKeepsItsOwnTexts)
{
    EXPECT_EQ(pushed(3, "first"), "first");
    restartWithFilledRegistry();
    EXPECT_EQ(pushed(3, "second"), "second");
    EXPECT_EQ(pushed(3, "second"), "second");
}

} // namespace

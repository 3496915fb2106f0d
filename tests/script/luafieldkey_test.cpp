#include "script/luafieldkey.h"

#include "luatest.h"

namespace {

LuaFieldKey Count("count");
LuaFieldKey Label("label");

class LuaFieldKeyTest : public LuaTest
{
protected:
    // A table with both keys set, as a script sees it.
    static std::string describeNew()
    {
        g_lua.createTable(0, 2);
        Count.setInteger(7);
        g_lua.pushString("seven");
        Label.store();
        g_lua.setGlobal("made");
        return runString("local n = 0 for _ in pairs(made) do n = n + 1 end "
                         "return made.count .. ' ' .. made.label .. ' ' .. n");
    }
};

// A key interned in one state must not name a stale registry slot in the
// next: the second state's registry holds other values at the same numbers.
TEST_F(LuaFieldKeyTest, FieldsKeepTheirNamesAcrossStates)
{
    EXPECT_EQ(describeNew(), "7 seven 2");
    EXPECT_EQ(describeNew(), "7 seven 2");

    restartWithFilledRegistry();
    EXPECT_EQ(describeNew(), "7 seven 2");
}

} // namespace

#include "luatest.h"

#include "script/luabinder.h"
#include "script/luaobject.h"

#include <cstring>
#include <memory>
#include <string>

class LookupTarget : public LuaObject
{
public:
    int scaled(int x) const { return x * 3; }
    int length(std::string_view text) const { return static_cast<int>(text.size()); }
};

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

class ObjectLookupTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass("LookupTarget");
        g_lua.bindClassMemberFunction<LookupTarget, int(int) const>(LongName, &LookupTarget::scaled);
        g_lua.bindClassMemberFunction<LookupTarget, int(std::string_view) const>("length", &LookupTarget::length);
        for (const char* name : { "obj", "again" }) {
            g_lua.pushObject(target);
            g_lua.setGlobal(name);
        }
    }

    static constexpr const char* LongName = "aMethodNameOfFortyCharactersToResolveIt_";
    std::shared_ptr<LookupTarget> target = std::make_shared<LookupTarget>();
};

}

TEST_F(ObjectLookupTest, LongNamesResolveAndFieldsReachEveryUserdataOfTheObject)
{
    ASSERT_EQ(std::string_view(LongName).size(), 40u);
    const std::string name = LongName;
    EXPECT_EQ(runString("return tostring(obj:" + name + "(14))"), "42");
    // Both userdata were looked up before the object had a field table; a
    // store through one is seen through the other.
    EXPECT_EQ(runString("return tostring(again.note)"), "nil");
    EXPECT_EQ(runString("obj.note = 'kept' return again.note"), "kept");
    EXPECT_EQ(runString("again." + name + " = function() return 'own' end return obj:" + name + "()"), "own");
    // Fields the engine stores or releases are seen at once as well.
    g_lua.pushString("from the engine");
    luaSetField(*target, "engine");
    EXPECT_EQ(runString("return obj.engine"), "from the engine");
    target->releaseLuaFieldsTable();
    EXPECT_EQ(runString("return tostring(obj.note) .. ' ' .. tostring(again.engine) .. ' ' .. obj:" + name + "(1)"), "nil nil 3");
    // Keys that are no strings: numbers as their text, others as "".
    EXPECT_EQ(runString("obj[7] = 'seven' obj[true] = 'empty' return obj['7'] .. obj[7] .. obj[''] .. tostring(obj[{}])"),
              "sevensevenemptyempty");
}

TEST_F(ObjectLookupTest, StringArgumentsArriveInPlaceCutAtTheirFirstZero)
{
    EXPECT_EQ(runString("return tostring(obj:length('ab\\0cd'))"), "2");
    EXPECT_EQ(runString("return tostring(obj:length(string.rep('x', 40)))"), "40");
    EXPECT_EQ(runString("return tostring(obj:length(12.5))"), "4");
    EXPECT_EQ(runString("return tostring(obj:length({}))"), "0");
}

TEST_F(ObjectLookupTest, ForeignAndFinalisedUserdataNeverReachTheEngine)
{
    // A userdata of an object's size, given the class metatable: its bytes
    // are not ours, so it is no object.
    lua_State* L = g_lua.getCurrentState();
    std::memset(lua_newuserdata(L, sizeof(luaobject::Userdata)), 0x5a, sizeof(luaobject::Userdata));
    lua_setglobal(L, "spoof");
    run("debug.setmetatable(spoof, LookupTarget_mt)");
    std::string spoofed;
    {
        LogCapture log;
        spoofed = runString("spoof.x = 1 "
                            "local ok, err = pcall(LookupTarget.length, spoof, 'x') "
                            "return tostring(spoof.x) .. ' ' .. tostring(spoof.length) .. ' ' .. tostring(ok) .. ' ' .. "
                            "tostring(LuaObject.getFieldsTable(spoof)) .. ' ' .. tostring(spoof == obj) .. ' ' .. err");
    }
    EXPECT_TRUE(spoofed.starts_with("nil nil false nil false C++ call failed: ")) << spoofed;
    EXPECT_TRUE(contains(spoofed, "attempt to cast a 'userdata' lua value to 'std::shared_ptr<LookupTarget>'")) << spoofed;
    std::string dotted;
    std::string warned;
    {
        // A dot call has no self: the warning, no crash.
        LogCapture log;
        dotted = runString("return tostring(obj.getFieldsTable()) .. ' ' .. tostring(LuaObject.getFieldsTable()) .. ' ' .. "
                            "tostring(obj.length())");
        warned = log.text();
    }
    EXPECT_EQ(dotted, "nil nil 0");
    EXPECT_TRUE(contains(warned, luabinder::NilObjectWarning)) << warned;
    std::string finalised;
    {
        // Finalised by hand: the userdata is empty from then on.
        LogCapture log;
        finalised = runString("LookupTarget_mt.__gc(again) return tostring(again:length('abc')) .. ' ' .. tostring(again.note)");
        warned = log.text();
    }
    EXPECT_EQ(finalised, "0 nil");
    EXPECT_TRUE(contains(warned, luabinder::NilObjectWarning)) << warned;
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(ObjectLookupTest, AccessorsAddedAfterALookupWinOverFieldsAndMethods)
{
    // Each name is first read while no accessor has it.
    EXPECT_EQ(runString("obj.late = 'field' return obj.late .. tostring(obj.other) .. tostring(obj.third) .. type(obj.length)"),
              "fieldnilnilfunction");
    g_lua.bindClassMemberField("LookupTarget", "late", [](LuaInterface* lua) {
        lua->clearStack();
        lua->pushString("bound");
        return 1;
    }, nullptr);
    run("LookupTarget_fieldmethods.get_other = function(self) return 'script' end "
        "LuaObject_fieldmethods.get_third = function(self) return 'base' end "
        "LookupTarget_fieldmethods.get_length = function(self) return 'shadowed' end");
    EXPECT_EQ(runString("return obj.late .. again.other .. obj.third .. obj.length"), "boundscriptbaseshadowed");
}

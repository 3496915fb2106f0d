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

class ReadBase : public LuaObject
{
};

class ReadDerived : public ReadBase
{
};

namespace {

// tostring of the top, popped.
std::string popAsText(lua_State* L)
{
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// The engine's read of object[key] (pushObjectField) gives what a script
// reads, through every lookup rule, also after the tables change.
TEST_F(LuaTest, EngineReadsOfObjectFieldsFollowEveryLookupRule)
{
    struct Case
    {
        const char* name;
        const char* setup;   // run with `obj` set, before the first read
        const char* between; // run between the first and the second read
        const char* first;   // tostring of the first read
        const char* second;  // and of the second
    };
    const Case cases[] = {
        { "a method of the class", "ReadDerived.onKey = 'derived'", "", "derived", "derived" },
        { "a method of the base class", "ReadBase.onKey = 'base'", "", "base", "base" },
        { "the derived class before the base", "ReadBase.onKey = 'base' ReadDerived.onKey = 'derived'", "", "derived", "derived" },
        { "an own field before a method", "ReadDerived.onKey = 'method' obj.onKey = 'own'", "obj.onKey = nil", "own", "method" },
        { "an accessor before an own field", "obj.onKey = 'own' function ReadBase_fieldmethods.get_onKey() return 'accessor' end", "",
          "accessor", "accessor" },
        { "an accessor added after a miss", "", "function ReadDerived_fieldmethods.get_onKey(self) return self == obj and 'late' end",
          "nil", "late" },
        { "a method added to the base class after a miss", "", "ReadBase.onKey = 'added'", "nil", "added" },
        { "a method added after a miss, with a field table", "obj.other = 1", "ReadDerived.onKey = 'added'", "nil", "added" },
        { "a field stored by the engine after a miss", "", "", "nil", "engine" },
        { "an index the script replaced", "ReadDerived.onKey = 'method'",
          "ReadDerived_mt.__index = function(self, key) return 'replaced ' .. key end", "method", "replaced onKey" },
        { "a method taken away", "ReadBase.onKey = 'base'", "ReadBase.onKey = nil", "base", "nil" },
        // Class tables a script replaced with values that are no tables.
        { "a methods table replaced with a proxy", "ReadDerived.onKey = 'method'",
          "local p = newproxy(true) getmetatable(p).__index = function(_, k) return 'proxy ' .. k end ReadDerived_mt.methods = p",
          "method", "proxy onKey" },
        { "an accessor table replaced with a proxy",
          "ReadDerived.onKey = 'method' local p = newproxy(true) "
          "getmetatable(p).__index = function(_, k) return k == 'get_onKey' and function() return 'proxied' end or nil end "
          "ReadDerived_mt.fieldmethods = p",
          "", "proxied", "proxied" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_lua.terminate();
        g_lua.init();
        g_lua.registerClass("ReadBase");
        g_lua.registerClass("ReadDerived", "ReadBase");
        const auto object = std::make_shared<ReadDerived>();
        g_lua.pushObject(object);
        g_lua.setGlobal("obj");

        lua_State* L = g_lua.getCurrentState();
        const auto engineRead = [&] {
            const int top = g_lua.stackSize();
            const int objects = g_lua.getLiveObjects();
            g_lua.pushObjectField(object, "onKey");
            EXPECT_EQ(g_lua.stackSize(), top + 1);
            const std::string text = popAsText(L);
            // No userdata is made unless an accessor or another index runs.
            if (g_lua.getLiveObjects() != objects) {
                EXPECT_TRUE(std::string_view(c.name).find("accessor") != std::string_view::npos ||
                            std::string_view(c.name).find("replaced") != std::string_view::npos);
            }
            return text;
        };
        ASSERT_EQ(g_lua.runBuffer(c.setup, "=setup"), 0);
        EXPECT_EQ(engineRead(), c.first);
        ASSERT_EQ(g_lua.runBuffer(c.between, "=between"), 0);
        if (std::string_view(c.name).starts_with("a field stored by the engine")) {
            g_lua.pushString("engine");
            luaSetField(*object, "onKey");
        }
        EXPECT_EQ(engineRead(), c.second);
        g_lua.getGlobal("obj");
        g_lua.getField("onKey", -1);
        EXPECT_EQ(popAsText(L), c.second) << "the script read";
        g_lua.pop();
    }
}

}

namespace {

// A handler that a script adds to a class at run time is called on an
// object that scripts have never seen, with that object as self.
TEST_F(LuaTest, RaisesFindMethodsAddedToTheClassAtRunTime)
{
    g_lua.registerClass("ReadBase");
    g_lua.registerClass("ReadDerived", "ReadBase");
    const auto object = std::make_shared<ReadDerived>();
    EXPECT_EQ(object->luaCallLuaField("onCall", 21), -1);
    EXPECT_EQ(g_lua.getLiveObjects(), 0);

    ASSERT_EQ(g_lua.runBuffer("function ReadBase.onCall(self, n) seen = self return n * 2 end", "=test"), 0);
    ASSERT_EQ(object->luaCallLuaField("onCall", 21), 1);
    EXPECT_EQ(g_lua.toInteger(-1), 42);
    g_lua.pop();
    g_lua.getGlobal("seen");
    EXPECT_EQ(g_lua.popObject(), object);
}

}

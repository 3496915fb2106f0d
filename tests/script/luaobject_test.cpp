#include "luatest.h"
#include "app/core/eventdispatcher.h"
#include "app/stdext/thread.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

class ScriptBase : public LuaObject
{
public:
    int value{ 7 };
};

class ScriptDerived : public ScriptBase
{
};

class ScriptUnbound : public LuaObject
{
};

namespace {

class LuaObjectTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass("ScriptBase");
        g_lua.registerClass("ScriptDerived", "ScriptBase");
        g_lua.bindClassMemberFunction("ScriptBase", "who", [](LuaInterface* lua) {
            lua->pushString("base");
            return 1;
        });
        g_lua.bindClassMemberFunction("ScriptBase", "baseOnly", [](LuaInterface* lua) {
            lua->pushString("base only");
            return 1;
        });
        g_lua.bindClassMemberFunction("ScriptDerived", "who", [](LuaInterface* lua) {
            lua->pushString("derived");
            return 1;
        });
        g_lua.bindClassMemberField(
            "ScriptBase", "value",
            [](LuaInterface* lua) {
                auto object = std::static_pointer_cast<ScriptBase>(lua->toObject(1));
                lua->pushInteger(object->value);
                return 1;
            },
            [](LuaInterface* lua) {
                auto object = std::static_pointer_cast<ScriptBase>(lua->toObject(1));
                object->value = lua->toInteger(2);
                return 0;
            });
    }

    // Makes the object the global "obj" of the scripts.
    static void expose(const LuaObjectPtr& object, const char* name = "obj")
    {
        g_lua.pushObject(object);
        g_lua.setGlobal(name);
    }
};

}

TEST_F(LuaObjectTest, RegistrationCreatesTheThreeClassTables)
{
    EXPECT_EQ(runString("return ScriptDerived.__name .. ' ' .. ScriptDerived.__baseName .. ' ' .. "
                        "ScriptDerived_fieldmethods.__baseName .. ' ' .. ScriptDerived_mt.__name"),
              "ScriptDerived ScriptBase ScriptBase ScriptDerived");
    EXPECT_EQ(runString("return tostring(ScriptDerived_mt.methods == ScriptDerived and "
                        "ScriptDerived_mt.fieldmethods == ScriptDerived_fieldmethods and getmetatable(ScriptDerived_mt) == nil)"),
              "true");
    // Inheritance runs through the methods and accessor tables.
    EXPECT_EQ(runString("return ScriptDerived.baseOnly and ScriptDerived_fieldmethods.get_value and "
                        "ScriptDerived.getClassName and 'found' or 'missing'"),
              "found");
}

TEST_F(LuaObjectTest, MethodsResolveThroughTheClassChain)
{
    expose(std::make_shared<ScriptDerived>(), "derived");
    expose(std::make_shared<ScriptBase>(), "base");
    EXPECT_EQ(runString("return derived:who() .. ', ' .. derived:baseOnly() .. ', ' .. base:who()"), "derived, base only, base");
    EXPECT_EQ(runString("return derived:getClassName() .. ' ' .. base:getClassName()"), "ScriptDerived ScriptBase");
    EXPECT_EQ(runString("return tostring(derived.missing)"), "nil");
}

TEST_F(LuaObjectTest, FieldsAccessorsAndStoredValues)
{
    auto object = std::make_shared<ScriptDerived>();
    expose(object);

    // The accessor wins over a stored field; writes go through the setter.
    EXPECT_EQ(runString("obj.value = 12 return tostring(obj.value)"), "12");
    EXPECT_EQ(object->value, 12);
    EXPECT_FALSE(hasLuaField(*object, "value"));

    EXPECT_EQ(runString("return tostring(obj:getFieldsTable())"), "nil");
    EXPECT_EQ(runString("obj.foo = 1 obj[3] = 'three' return tostring(obj.foo) .. obj[3] .. obj['3']"), "1threethree");
    EXPECT_TRUE(hasLuaField(*object, "foo"));
    EXPECT_EQ(runString("return type(obj:getFieldsTable())"), "table");
    EXPECT_EQ(runString("return tostring(obj:getFieldsTable().foo)"), "1");

    // A stored value named like a method hides it for this object only.
    expose(std::make_shared<ScriptDerived>(), "other");
    EXPECT_EQ(runString("obj.who = function() return 'own' end return obj:who() .. ' ' .. other:who()"), "own derived");

    clearLuaField(*object, "foo");
    EXPECT_FALSE(hasLuaField(*object, "foo"));
    EXPECT_EQ(runString("return tostring(obj.foo)"), "nil");

    g_lua.pushString("from the engine");
    luaSetField(*object, "note");
    getLuaField(*object, "note");
    EXPECT_EQ(g_lua.popString(), "from the engine");
    EXPECT_EQ(g_lua.stackSize(), 0);

    object->releaseLuaFieldsTable();
    EXPECT_EQ(getLuaFieldsTableRef(*object), -1);
    EXPECT_EQ(runString("return tostring(obj.note)"), "nil");
}

TEST_F(LuaObjectTest, HandlerFieldsAreRecorded)
{
    auto object = std::make_shared<ScriptBase>();
    expose(object);
    run("obj.onClick = nil obj.on = 1 obj.o = 2 obj.offset = 3 obj.onion = 4 obj.close = function() end");
    const struct { const char* name; bool recorded; } cases[] = {
        { "onClick", true }, { "on", true }, { "onion", true }, { "o", false }, { "offset", false }, { "close", false },
    };
    for (const auto& c : cases) {
        const auto field = object->getEventField(c.name);
        EXPECT_EQ(field.has_value(), c.recorded) << c.name;
        EXPECT_TRUE(field.value_or(true)) << c.name;
    }
}

// Names of one length told apart by a single byte anywhere in them.
TEST_F(LuaObjectTest, HandlerNamesOfOneLengthAreToldApartByAnyByte)
{
    for (const size_t length : { 2, 5, 7, 8, 12, 16, 21 }) {
        auto object = std::make_shared<ScriptBase>();
        const std::string name(length, 'n');
        object->setEventField(name, true);
        for (size_t at = 0; at < length; ++at) {
            std::string other = name;
            other[at] = 'x';
            object->setEventField(other, false);
        }
        EXPECT_EQ(object->getEventField(name), std::optional<bool>(true)) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string other = name;
            other[at] = 'x';
            EXPECT_EQ(object->getEventField(other), std::optional<bool>(false)) << length << " at " << at;
            other[at] = 'y';
            EXPECT_EQ(object->getEventField(other), std::nullopt) << length << " at " << at;
        }
    }
}

TEST_F(LuaObjectTest, UserdataOfOneObjectCompareEqual)
{
    auto object = std::make_shared<ScriptBase>();
    expose(object, "first");
    expose(object, "second");
    expose(std::make_shared<ScriptBase>(), "stranger");
    EXPECT_EQ(runString("return tostring(first == second) .. tostring(rawequal(first, second)) .. tostring(first == stranger)"),
              "truefalsefalse");
}

TEST_F(LuaObjectTest, ObjectsLiveWhileTheScriptHoldsThem)
{
    const int before = g_lua.getLiveObjects();
    std::weak_ptr<LuaObject> watched;
    {
        auto object = std::make_shared<ScriptDerived>();
        watched = object;
        expose(object);
        g_lua.pushObject(object);
        g_lua.pop();
        run("obj.stored = {}");
    }
    EXPECT_EQ(g_lua.getLiveObjects(), before + 2);
    run("collectgarbage()");
    EXPECT_EQ(g_lua.getLiveObjects(), before + 1);
    EXPECT_FALSE(watched.expired());

    run("obj = nil collectgarbage()");
    EXPECT_EQ(g_lua.getLiveObjects(), before);
    EXPECT_TRUE(watched.expired());

    // Closing the state releases what scripts still hold.
    auto object = std::make_shared<ScriptBase>();
    watched = object;
    expose(object);
    object.reset();
    g_lua.terminate();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(g_lua.getLiveObjects(), before);
}

TEST_F(LuaObjectTest, ReadingObjectsFromTheStack)
{
    auto object = std::make_shared<ScriptBase>();
    g_lua.pushObject(object);
    EXPECT_EQ(g_lua.toObject(), object);
    EXPECT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.popObject(), object);
    EXPECT_EQ(g_lua.stackSize(), 0);

    g_lua.pushObject(nullptr);
    EXPECT_TRUE(g_lua.isNil());
    EXPECT_EQ(g_lua.popObject(), nullptr);

    // Userdata that are no objects read as null, never as a pointer.
    run("return io.stdout, newproxy(true), 'text'");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(g_lua.toObject(i), nullptr) << i;
    g_lua.pop(3);
    g_lua.getGlobal("print");
    lua_getupvalue(g_lua.getCurrentState(), -1, 1);
    g_lua.clearStack();
    g_lua.getGlobal("LuaObject");
    g_lua.getField("getClassName");
    lua_getupvalue(g_lua.getCurrentState(), -1, 1); // a function userdata
    EXPECT_TRUE(g_lua.isUserdata());
    EXPECT_EQ(g_lua.popObject(), nullptr);
    g_lua.clearStack();

    {
        LogCapture log;
        EXPECT_EQ(runString("return LuaObject.getClassName(nil) .. '|' .. tostring(LuaObject.getFieldsTable(5))"), "|nil");
        EXPECT_TRUE(contains(log.text(), "Lua warning: member function call skipped because the passed object is nil")) << log.text();
    }
    // A userdata that is no engine object is refused like any other value.
    EXPECT_TRUE(contains(runString("return select(2, pcall(LuaObject.getClassName, io.stdout))"),
                         "attempt to cast a 'userdata' lua value to 'std::shared_ptr<LuaObject>'"));
    // The metamethods called on other values find nothing and store nothing.
    EXPECT_EQ(runString("local mt = ScriptBase_mt mt.__newindex(io.stdout, 'x', 1) return tostring(mt.__index(io.stdout, 'x')) "
                        ".. tostring(mt.__eq(io.stdout, io.stdout))"),
              "niltrue");
    EXPECT_EQ(runString("ScriptBase_mt.__gc(io.stdout) return io.type(io.stdout)"), "file");
}

TEST_F(LuaObjectTest, AFailingAccessorIsLoggedAndReadsNil)
{
    g_lua.bindClassMemberField("ScriptBase", "broken", [](LuaInterface*) -> int { throw stdext::exception("cannot read"); }, nullptr);
    expose(std::make_shared<ScriptBase>());
    LogCapture log;
    EXPECT_EQ(runString("return tostring(obj.broken)"), "nil");
    EXPECT_TRUE(contains(log.text(), "Protected lua call failed: LUA ERROR:\n")) << log.text();
    EXPECT_TRUE(contains(log.text(), "C++ call failed: cannot read")) << log.text();
    // Without a setter the value is stored on the object.
    EXPECT_EQ(runString("obj.broken = 1 return tostring(rawequal(obj:getFieldsTable().broken, 1))"), "true");
}

TEST_F(LuaObjectTest, PushingAnObjectOfAnUnregisteredClassIsFatal)
{
    std::string fatal;
    g_lua.setFatalHandler([&](std::string_view message) { fatal = message; });
    const int before = g_lua.getLiveObjects();
    std::weak_ptr<LuaObject> watched;
    {
        auto object = std::make_shared<ScriptUnbound>();
        watched = object;
        g_lua.pushObject(object);
    }
    EXPECT_EQ(fatal, "Metatable for class 'ScriptUnbound' not found, did you bind the C++ class?");
    EXPECT_EQ(g_lua.stackSize(), 1);
    EXPECT_TRUE(g_lua.isNil());
    EXPECT_EQ(g_lua.getLiveObjects(), before);
    EXPECT_TRUE(watched.expired());
}

TEST(LuaObjectDeathTest, PushingAnObjectOfAnUnregisteredClassEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_lua.init();
            g_lua.pushObject(std::make_shared<ScriptUnbound>());
        },
        ::testing::ExitedWithCode(255), "Metatable for class 'ScriptUnbound' not found, did you bind the C");
}

TEST_F(LuaObjectTest, AnObjectReleasedOffTheScriptThreadHandsItsTableBack)
{
    g_dispatcher.init();
    g_dispatcher.poll();
    auto object = std::make_shared<ScriptBase>();
    g_lua.pushInteger(7);
    luaSetField(*object, "kept");
    const int ref = object->getFieldsTableRef();
    ASSERT_GE(ref, 0);
    g_scriptThread.record(stdext::get_thread_id());
    std::thread([moved = std::move(object)]() mutable { moved.reset(); }).join();

    // Not touched on the releasing thread: the table is still there ...
    g_lua.getRef(ref);
    EXPECT_TRUE(lua_istable(g_lua.getCurrentState(), -1));
    g_lua.pop();
    // ... until the script thread's dispatcher runs.
    g_dispatcher.poll();
    g_lua.getRef(ref);
    EXPECT_FALSE(lua_istable(g_lua.getCurrentState(), -1));
    g_lua.pop();
}

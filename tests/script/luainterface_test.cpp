#include "luatest.h"

#include "app/stdext/thread.h"

#include <thread>

using LuaStateTest = LuaTest;

TEST_F(LuaStateTest, InitPreparesGlobalsAndTheObjectClass)
{
    g_lua.getRef(g_lua.getGlobalsRef());
    EXPECT_TRUE(lua_rawequal(g_lua.getCurrentState(), -1, LUA_GLOBALSINDEX));
    g_lua.pop();

    for (const char* table : { "LuaObject", "LuaObject_fieldmethods", "LuaObject_mt" }) {
        g_lua.getGlobalField(table, "__name");
        EXPECT_EQ(g_lua.popString(), "LuaObject") << table;
        g_lua.getGlobalField(table, "__baseName");
        EXPECT_EQ(g_lua.popString(), "LuaObject") << table;
    }
    // The root class inherits from nothing.
    g_lua.getGlobal("LuaObject");
    EXPECT_FALSE(g_lua.getMetatable());
    g_lua.pop();

    EXPECT_EQ(runString("return type(LuaObject.getClassName) .. type(LuaObject.getFieldsTable)"), "functionfunction");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaStateTest, TerminateClosesTheState)
{
    g_lua.pushString("kept");
    const int ref = g_lua.ref();
    g_lua.terminate();
    EXPECT_EQ(g_lua.getCurrentState(), nullptr);
    g_lua.unref(ref); // no state any more: nothing to release
    EXPECT_EQ(g_lua.getCurrentSourcePath(), "");
}

TEST_F(LuaStateTest, RegistryReferences)
{
    g_lua.pushString("value");
    const int ref = g_lua.ref();
    EXPECT_GE(ref, 0);
    EXPECT_EQ(g_lua.stackSize(), 0);
    g_lua.getRef(ref);
    EXPECT_EQ(g_lua.popString(), "value");

    g_lua.pushNil();
    EXPECT_EQ(g_lua.ref(), -1);
    g_lua.unref(-1);

    // A released id is handed out again.
    g_lua.unref(ref);
    g_lua.pushBoolean(true);
    EXPECT_EQ(g_lua.ref(), ref);
}

TEST(LuaWeakRefIds, CountUpPastTheLargestIntWithoutWrapping)
{
    const struct { int64_t current, next; } cases[] = {
        { 0, 1 }, { 1, 2 }, { 2147483646, 2147483647 }, { 2147483647, 2147483648 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LuaInterface::nextWeakRefId(c.current), c.next) << c.current;
}

TEST_F(LuaStateTest, WeakReferencesHoldOnlyWhatTheScriptKeeps)
{
    run("kept = {}");
    g_lua.getGlobal("kept");
    const int64_t keptId = g_lua.weakRef();
    run("return {}");
    const int64_t droppedId = g_lua.weakRef();
    EXPECT_EQ(droppedId, LuaInterface::nextWeakRefId(keptId));
    EXPECT_EQ(g_lua.stackSize(), 0);

    g_lua.getWeakRef(droppedId);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.pop();

    g_lua.collectGarbage();
    g_lua.getWeakRef(droppedId);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.getWeakRef(keptId);
    g_lua.getGlobal("kept");
    EXPECT_TRUE(lua_rawequal(g_lua.getCurrentState(), -1, -2));
    g_lua.pop(3);
}

TEST_F(LuaStateTest, CollectionRequestedDuringACollectionReturnsAtOnce)
{
    int functionsAfterNestedRequest = -1;
    // Garbage whose finaliser asks for a collection after making new garbage.
    // The metatable stays reachable so that the finaliser outlives it.
    g_lua.newUserdata(1);
    g_lua.newTable();
    g_lua.pushValue();
    g_lua.setGlobal("finaliserMetatable");
    g_lua.pushCppFunction([&](LuaInterface* lua) {
        lua->pushCppFunction([](LuaInterface*) { return 0; });
        lua->pop();
        const int before = lua->getLiveFunctions();
        lua->collectGarbage();
        functionsAfterNestedRequest = lua->getLiveFunctions() - before;
        return 0;
    });
    g_lua.setField("__gc");
    g_lua.setMetatable();
    g_lua.pop();

    const int functions = g_lua.getLiveFunctions();
    g_lua.collectGarbage();
    // The nested request collected nothing; the second cycle of the outer
    // one took the new garbage.
    EXPECT_EQ(functionsAfterNestedRequest, 0);
    EXPECT_EQ(g_lua.getLiveFunctions(), functions);
}

TEST_F(LuaStateTest, FunctionSourcePathIsTheFolderOfTheChunk)
{
    const struct { const char* chunkName; const char* folder; } cases[] = {
        { "@/modules/corelib/util.lua", "/modules/corelib" },
        { "@/modules/game_actionbar/logics/ApiJson.lua", "/modules/game_actionbar/logics" },
        { "@init.lua", "init.lua" },
        { "@/init.lua", "" },
        { "@/modules/odd:name/file.lua", "/modules/odd" },
        { "=stdin", "" },
        { "return 1", "" },
    };
    for (const auto& c : cases) {
        load("return 1", c.chunkName);
        EXPECT_EQ(g_lua.getFunctionSourcePath(), c.folder) << c.chunkName;
        EXPECT_EQ(g_lua.stackSize(), 0) << c.chunkName;
    }
    // A native function has no file.
    g_lua.getGlobal("print");
    EXPECT_EQ(g_lua.getFunctionSourcePath(), "");
}

TEST_F(LuaStateTest, CurrentSourcePathIsTheNearestScriptOnTheCallStack)
{
    EXPECT_EQ(g_lua.getCurrentSourcePath(), "");

    std::string seen, source;
    g_lua.bindGlobalFunction("whereAmI", [&](LuaInterface* lua) {
        seen = lua->getCurrentSourcePath();
        source = lua->getSource(1);
        return 0;
    });
    load("local function f()\n  whereAmI()\nend\nf()", "@/modules/game_interface/gameinterface.lua");
    g_lua.safeCall(0, 0);
    EXPECT_EQ(seen, "/modules/game_interface");
    EXPECT_EQ(source, "/modules/game_interface/gameinterface.lua:2");
    EXPECT_EQ(g_lua.getSource(50), ":0");
}

TEST_F(LuaStateTest, CurrentSourcePathFromAForeignThreadWarnsAndGivesNothing)
{
    std::string seen = "unset";
    int stackBefore = -1, stackAfter = -1;
    g_lua.bindGlobalFunction("whereAmI", [&](LuaInterface* lua) {
        stackBefore = lua->stackSize();
        seen = lua->getCurrentSourcePath();
        stackAfter = lua->stackSize();
        return 0;
    });
    g_scriptThread.record(stdext::get_thread_id());
    run("whereAmI()", "@/modules/client/client.lua");
    EXPECT_EQ(seen, "/modules/client");

    std::thread([] { g_scriptThread.record(stdext::get_thread_id()); }).join();
    LogCapture log;
    run("whereAmI()", "@/modules/client/client.lua");
    EXPECT_EQ(seen, "");
    EXPECT_EQ(stackBefore, stackAfter);
    EXPECT_NE(log.text().find("GetCurrentSourcePath is being called outside the context of the lua call."), std::string::npos);
}

TEST_F(LuaStateTest, StackOperations)
{
    lua_State* L = g_lua.getCurrentState();

    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    g_lua.pop(0);
    g_lua.pop(-3);
    EXPECT_EQ(g_lua.stackSize(), 2);
    g_lua.pop(2);

    // Exactly one value, whether the global exists or not.
    g_lua.getGlobalField("noSuchGlobal", "field");
    EXPECT_EQ(g_lua.stackSize(), 1);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    g_lua.getGlobalField("string", "format");
    EXPECT_EQ(g_lua.stackSize(), 1);
    EXPECT_TRUE(g_lua.isCFunction());
    g_lua.pop();

    g_lua.pushNumber(12);
    EXPECT_EQ(g_lua.toStringView(), "12");
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    g_lua.newTable();
    EXPECT_TRUE(g_lua.toStringView().empty());
    EXPECT_FALSE(g_lua.getMetatable());
    EXPECT_EQ(g_lua.stackSize(), 2);
    g_lua.pop(2);

    g_lua.pushString(std::string_view("a\0b", 3));
    EXPECT_EQ(g_lua.toString(), std::string("a\0b", 3));
    EXPECT_EQ(g_lua.toStringView(), "a");
    g_lua.pop();

    EXPECT_EQ(g_lua.typeName(5), "no value");
    EXPECT_FALSE(g_lua.isNil(5));
    g_lua.pushInteger(7);
    EXPECT_EQ(g_lua.typeName(), "number");
    EXPECT_TRUE(g_lua.isString());
    EXPECT_FALSE(g_lua.isUserdata());
    EXPECT_EQ(g_lua.popInteger(), 7);
    g_lua.pushString("x");
    EXPECT_EQ(g_lua.toInteger(), 0);
    EXPECT_FALSE(g_lua.isNumber());
    g_lua.pop();

    EXPECT_TRUE(g_lua.pushThread());
    g_lua.pop();
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaStateTest, TableAndGlobalOperations)
{
    g_lua.newGlobalTable("g_things");
    g_lua.setTableCFunction("g_things", "answer", [](lua_State* L) {
        lua_pushinteger(L, 42);
        return 1;
    });
    EXPECT_EQ(runString("return tostring(g_things.answer())"), "42");

    // Raw access bypasses a metatable; getField does not.
    run("proxied = setmetatable({}, { __index = function() return 'meta' end })");
    g_lua.getGlobal("proxied");
    g_lua.getField("key");
    EXPECT_EQ(g_lua.popString(), "meta");
    g_lua.pushString("key");
    g_lua.rawGet();
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    g_lua.pushInteger(9);
    g_lua.rawSeti(3);
    g_lua.rawGeti(3);
    EXPECT_EQ(g_lua.popInteger(), 9);
    g_lua.pushString("k");
    g_lua.pushString("v");
    g_lua.setTable();
    g_lua.pushString("k");
    g_lua.getTable();
    EXPECT_EQ(g_lua.popString(), "v");

    // Walk: every key once.
    int keys = 0;
    g_lua.pushNil();
    while (g_lua.next()) {
        ++keys;
        g_lua.pop();
    }
    EXPECT_EQ(keys, 2);
    g_lua.pop();
    EXPECT_EQ(g_lua.stackSize(), 0);
}

#include "luatest.h"

#include "app/core/eventdispatcher.h"
#include "resources/config/config.h"
#include "script/luaobject.h"

#include <memory>
#include <thread>

namespace {

// Tables held by registry references (a released reference holds a number
// of the free list).
int registryCount()
{
    lua_State* L = g_lua.getCurrentState();
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1))
            ++count;
        lua_pop(L, 1);
    }
    return count;
}

class LuaObjectFieldsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass("Event");
        g_lua.registerClass("ScheduledEvent", "Event");
        g_lua.registerClass("Config");
        g_dispatcher.init();
        // Class metatables are referenced on their first push.
        for (const LuaObjectPtr& object : { LuaObjectPtr(std::make_shared<Event>("Event", nullptr)),
                                            LuaObjectPtr(std::make_shared<ScheduledEvent>("ScheduledEvent", nullptr, 1, 1)) })
            g_lua.pushObject(object);
        g_lua.pop(2);
        g_lua.collectGarbage();
    }

    static void expose(const LuaObjectPtr& object)
    {
        g_lua.pushObject(object);
        g_lua.setGlobal("obj");
    }
};

class LuaObjectFieldsConcurrency : public LuaObjectFieldsTest
{
};

}

TEST_F(LuaObjectFieldsTest, ScriptsKeepFieldsOnEventsAndConfigurations)
{
    const struct
    {
        LuaObjectPtr object;
        const char* className;
    } cases[] = {
        { std::make_shared<Event>("Event", nullptr), "Event" },
        { std::make_shared<ScheduledEvent>("ScheduledEvent", nullptr, 10, 1), "ScheduledEvent" },
        { std::make_shared<Config>(), "Config" },
    };
    for (const auto& c : cases) {
        expose(c.object);
        EXPECT_EQ(runString("local f = function() return 'called' end "
                            "obj.callback = f "
                            "return tostring(obj.callback == f) .. ' ' .. obj.callback() .. ' ' .. obj:getClassName()"),
                  std::string("true called ") + c.className);
        EXPECT_EQ(c.object->getClassName(), c.className);
        EXPECT_TRUE(hasLuaField(*c.object, "callback")) << c.className;
        run("obj = nil");
    }
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectFieldsTest, TablesGoWithTheirObjects)
{
    g_lua.collectGarbage();
    const int before = registryCount();
    {
        auto event = std::make_shared<ScheduledEvent>("ScheduledEvent", nullptr, 10, 1);
        expose(event);
        run("obj.callback = function() end obj.other = 1");
        EXPECT_EQ(registryCount(), before + 1);

        // A copy is a new identity: it has no table of its own.
        ScheduledEvent copy(*event);
        EXPECT_EQ(copy.getFieldsTableRef(), -1);
        getLuaField(copy, "callback");
        EXPECT_TRUE(g_lua.isNil());
        g_lua.pop();

        run("obj = nil");
        g_lua.collectGarbage();
    }
    EXPECT_EQ(registryCount(), before);
}

TEST_F(LuaObjectFieldsTest, AnObjectOutlivingTheStateReleasesNothingIntoTheNext)
{
    auto survivor = std::make_shared<Event>("Event", nullptr);
    expose(survivor);
    run("obj.callback = function() end obj = nil");
    const int oldRef = survivor->getFieldsTableRef();
    ASSERT_GE(oldRef, 0);

    g_lua.terminate();
    g_lua.init();
    g_lua.registerClass("Event");
    // The old reference means nothing here.
    EXPECT_EQ(getLuaFieldsTableRef(*survivor), -1);
    getLuaField(*survivor, "callback");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    // Fill the new state's registry so that the old number is taken.
    for (int i = 0; i <= oldRef; ++i) {
        g_lua.pushInteger(i);
        g_lua.ref();
    }
    const int before = registryCount();
    survivor.reset();
    g_dispatcher.poll();
    EXPECT_EQ(registryCount(), before);
    g_lua.getRef(oldRef);
    EXPECT_FALSE(g_lua.isNil());
    g_lua.pop();
}

TEST_F(LuaObjectFieldsTest, ObjectsFinalisedWhileTheStateClosesReleaseNothing)
{
    // Only the state holds these objects: its close destroys them.
    for (int i = 0; i < 3; ++i) {
        expose(std::make_shared<Event>("Event", nullptr));
        run("obj.callback = function() end keep = keep or {} keep[#keep + 1] = obj");
    }
    g_lua.terminate();
    g_lua.init();
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectFieldsConcurrency, AnEventReleasedOnAWorkerFreesItsTableAtTheNextPoll)
{
    g_lua.collectGarbage();
    const int before = registryCount();
    auto event = std::make_shared<Event>("Event", nullptr);
    expose(event);
    run("obj.callback = function() end obj = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(registryCount(), before + 1);

    std::thread([held = std::move(event)]() mutable { held.reset(); }).join();
    EXPECT_EQ(registryCount(), before + 1);
    g_dispatcher.poll();
    EXPECT_EQ(registryCount(), before);
}

TEST_F(LuaObjectFieldsConcurrency, ReleasesAfterTheStateClosedTouchNothing)
{
    std::vector<EventPtr> events;
    for (int i = 0; i < 8; ++i) {
        events.push_back(std::make_shared<Event>("Event", nullptr));
        expose(events.back());
        run("obj.callback = function() end obj = nil");
    }
    // Released on a worker while the state is open, run after it closed.
    std::thread([moved = std::move(events)]() mutable { moved.clear(); }).join();
    g_lua.terminate();
    g_dispatcher.poll();
    g_lua.init();
    g_dispatcher.poll();
    EXPECT_EQ(g_lua.stackSize(), 0);
}

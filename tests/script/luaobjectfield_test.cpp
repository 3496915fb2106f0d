#include "luatest.h"

#include "app/core/logger.h"
#include "app/core/stats.h"
#include "app/stdext/thread.h"
#include "script/luaobject.h"
#include "script/luaobjectfield.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// Raises a script event from its own constructor, before any owner exists.
class EagerObject : public LuaObject
{
public:
    EagerObject() { answer = luaCallLuaField("onCreate"); }
    int answer{ 0 };
};

namespace {

bool lastLineIs(const std::string& text)
{
    const auto& lines = g_logger.getLastMessages();
    return !lines.empty() && lines.back().message.find(text) != std::string::npos;
}

}

TEST_F(LuaTest, CallLuaFieldDuringConstructionWarnsAndAnswersMinusOne)
{
    EagerObject object;
    EXPECT_EQ(object.answer, -1);
    EXPECT_TRUE(lastLineIs("(EagerObject):luaCallLuaField: Calling lua during object construction is not allowed."));
}

TEST_F(LuaTest, CallLuaFieldPassesTheObjectAndValues)
{
    auto object = std::make_shared<LuaObject>();
    EXPECT_EQ(object->luaCallLuaField("onMissing", 1), -1);

    g_lua.pushObject(object);
    g_lua.setGlobal("object");
    ASSERT_EQ(g_lua.runBuffer("object.onEvent = function(self, text, n) return self == object, text .. n end", "test"), 0);
    const int results = object->luaCallLuaField("onEvent", std::string("x"), 5);
    ASSERT_EQ(results, 2);
    EXPECT_TRUE(g_lua.toBoolean(-2));
    EXPECT_EQ(g_lua.toString(-1), "x5");
    g_lua.pop(results);
}

class Probe : public LuaObject
{
};

// Raises "onX" from its constructor through the cached form.
class EagerProbe : public Probe
{
public:
    EagerProbe() { callLuaField("onX"); }
};

namespace {

// What one raise is: the C++ side of an event site. It gives the observed
// answer as text ("-1", "2", "true", "abc", ...).
using Raise = std::function<std::string(const std::shared_ptr<Probe>&)>;

std::string cached(const std::shared_ptr<Probe>& probe)
{
    probe->callLuaField("onX");
    return "";
}
std::string core(const std::shared_ptr<Probe>& probe)
{
    const int results = probe->luaCallLuaField("onX", 7);
    std::string answer = std::to_string(results);
    if (results > 0) {
        answer += ":" + (g_lua.isBoolean(-1) ? std::string(g_lua.toBoolean(-1) ? "true" : "false") : g_lua.toString(-1));
        g_lua.pop(results);
    }
    return answer;
}
std::string answerBool(const std::shared_ptr<Probe>& probe) { return probe->callLuaField<bool>("onX") ? "true" : "false"; }
std::string answerText(const std::shared_ptr<Probe>& probe) { return probe->callLuaField<std::string>("onX"); }

class ObjectFieldTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass("Probe");
        g_lua.registerClass("EagerProbe", "Probe");
    }
};

TEST_F(ObjectFieldTest, RaisesFollowTheHandlerCache)
{
    struct Case
    {
        const char* name;
        // Script run with `probe` and `calls` set, before the raises.
        const char* setup;
        // An engine step between the first and the second raise.
        std::function<void(const std::shared_ptr<Probe>&)> between;
        Raise raise;
        const char* answer;      // of the last raise
        int calls;               // handler calls counted by the script
        std::optional<bool> cache; // "onX" in the handler cache afterwards
        const char* logged;      // a text the log holds, or "" for a silent run
        bool sampled;            // a statistics sample "Probe:onX"
    };
    const auto setHandlerFromEngine = [](const std::shared_ptr<Probe>& probe) {
        g_lua.loadFunction("function(self) calls = calls + 1 end");
        luaSetField(*probe, "onX");
    };
    const auto assignOnX = [](const std::shared_ptr<Probe>&) {
        ASSERT_EQ(g_lua.runBuffer("probe.onX = function(self) calls = calls + 1 end", "test"), 0);
    };
    const Case cases[] = {
        { "missing name records false", "", nullptr, cached, "", 0, false, "", true },
        { "later raises of a missing name call nothing", "", setHandlerFromEngine, cached, "", 0, false, "", true },
        { "an assignment makes it true", "", assignOnX, cached, "", 1, true, "", true },
        { "assigning nil makes it true", "probe.onX = nil", nullptr, cached, "", 0, true, "", true },
        { "a nil field answers -1", "", nullptr, core, "-1", 0, std::nullopt, "", true },
        { "a name not beginning with on is not revived",
          "", [](const std::shared_ptr<Probe>&) { ASSERT_EQ(g_lua.runBuffer("probe.xOn = function() calls = calls + 1 end", "test"), 0); },
          [](const std::shared_ptr<Probe>& probe) {
              probe->callLuaField("xOn");
              return probe->getEventField("xOn") == std::optional<bool>(false) ? "skipped" : "called";
          },
          "skipped", 0, std::nullopt, "", false },
        { "two values: both removed, the last answers", "function probe:onX(n) calls = calls + 1 return 1, 2 end", nullptr, core, "2:2", 1,
          std::nullopt, "", true },
        { "slot list stops at the first true", "probe.onX = { function() calls = calls + 1 end, function() calls = calls + 1 return true end, "
                                               "function() calls = calls + 100 end }",
          nullptr, core, "1:true", 2, std::nullopt, "", true },
        { "slot list failing midway skips the rest", "probe.onX = { function() calls = calls + 1 return false end, function() error('broken') end, "
                                                     "function() calls = calls + 100 end }",
          nullptr, core, "0", 1, std::nullopt, "Lua exception: ", true },
        { "slot list holding a string", "probe.onX = { function() calls = calls + 1 end, 'text' }", nullptr, core, "0", 1, std::nullopt,
          "attempt to call a non function", true },
        { "a number field", "probe.onX = 5", nullptr, core, "0", 0, std::nullopt, "attempt to call a non function value", true },
        { "bool answer of 0", "function probe.onX() return 0 end", nullptr, answerBool, "true", 0, std::nullopt, "", true },
        { "bool answer of a string", "function probe.onX() return 'no' end", nullptr, answerBool, "true", 0, std::nullopt, "", true },
        { "bool answer of false", "function probe.onX() return false end", nullptr, answerBool, "false", 0, std::nullopt, "", true },
        { "text answer of a string", "function probe.onX() return 'abc' end", nullptr, answerText, "abc", 0, std::nullopt, "", true },
        { "text answer of a number", "function probe.onX() return 12 end", nullptr, answerText, "12", 0, std::nullopt, "", true },
        { "text answer of a table", "function probe.onX() return {} end", nullptr, answerText, "", 0, std::nullopt, "", true },
        { "a class function is found through __index", "function Probe:onX() calls = calls + 1 end", nullptr, cached, "", 1, true, "",
          true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<Probe>();
        g_lua.pushObject(probe);
        g_lua.setGlobal("probe");
        ASSERT_EQ(g_lua.runBuffer(std::string("calls = 0 ") + c.setup, "test"), 0);
        g_lua.pushString("below");
        const int height = g_lua.stackSize();

        std::string answer;
        std::string logged;
        g_stats.clear(4);
        g_stats.resume();
        // A timed sample, so that the report lists every name.
        g_stats.add(4, std::make_unique<Stats::Sample>(Stats::Sample{ 1000, "pad", "" }));
        {
            LogCapture log;
            if (c.between) {
                c.raise(probe);
                c.between(probe);
            }
            answer = c.raise(probe);
            logged = log.text();
        }
        g_stats.pause();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(runString("return tostring(calls)"), std::to_string(c.calls));
        if (c.cache) {
            EXPECT_EQ(probe->getEventField("onX"), c.cache);
        }
        if (*c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
        EXPECT_EQ(g_stats.get(4, 100, false).find("Probe:onX") != std::string::npos, c.sampled) << g_stats.get(4, 100, false);
        EXPECT_EQ(g_lua.stackSize(), height);
        EXPECT_EQ(g_lua.toString(-1), "below");
        g_lua.clearStack();
    }
    g_stats.clearAll();
}

TEST_F(ObjectFieldTest, GuardedRaisesAnswerWithoutCallingScripts)
{
    ASSERT_EQ(g_lua.runBuffer("calls = 0 function Probe:onX() calls = calls + 1 end", "test"), 0);
    g_lua.pushString("below");

    // During construction: the class is named, -1, and the cache says false.
    {
        LogCapture log;
        auto eager = std::make_shared<EagerProbe>();
        EXPECT_NE(log.text().find("(EagerProbe):luaCallLuaField: Calling lua during object construction is not allowed."),
                  std::string::npos)
            << log.text();
        EXPECT_EQ(eager->getEventField("onX"), std::optional<bool>(false));
        eager->callLuaField("onX");
    }

    // From a worker while the loops run: the warning, 0, and the cache says
    // true. A recorded id of 32768 or more keeps the check on.
    const auto probe = std::make_shared<Probe>();
    for (const uint32_t offset : { 0u, 40000u }) {
        SCOPED_TRACE(offset);
        g_scriptThread.record(stdext::get_thread_id() + offset);
        auto other = std::make_shared<Probe>();
        int answer = 1;
        LogCapture log;
        const auto raise = [&] {
            answer = other->luaCallLuaField("onX");
            other->callLuaField("onX");
        };
        if (offset == 0)
            std::thread(raise).join();
        else
            raise();
        g_scriptThread.clear();
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(other->getEventField("onX"), std::optional<bool>(true));
        EXPECT_NE(log.text().find("LuaCallLuaField(onX) is being called outside the context of the lua call."), std::string::npos)
            << log.text();
    }
    EXPECT_EQ(runString("return tostring(calls)"), "0");
    EXPECT_EQ(g_lua.stackSize(), 1);

    // The same object raises again once the thread is its own.
    probe->callLuaField("onX");
    EXPECT_EQ(runString("return tostring(calls)"), "1");
}

}

// The handler cache tells apart names that share a prefix or a length, and
// keeps every one of many names with its last value.
TEST(EventFieldCacheTest, KeepsEachNameApart)
{
    LuaObject object;
    EXPECT_EQ(object.getEventField("onX"), std::nullopt);
    const std::string names[] = { "onX", "onXY", "onY", "on", "onChildFocusChange", "__onHtmlProcessFinished" };
    for (size_t i = 0; i < std::size(names); ++i)
        object.setEventField(names[i], i % 2 == 0);
    for (int i = 0; i < 40; ++i)
        object.setEventField("onEvent" + std::to_string(i), true);
    object.setEventField("onXY", true);
    object.setEventField("onX", false);
    // Longer than the whole first block of names.
    const std::string longName = "on" + std::string(600, 'x');
    object.setEventField(longName, true);

    EXPECT_EQ(object.getEventField("onX"), false);
    EXPECT_EQ(object.getEventField("onXY"), true);
    EXPECT_EQ(object.getEventField("onY"), true);
    EXPECT_EQ(object.getEventField("on"), false);
    EXPECT_EQ(object.getEventField("onChildFocusChange"), true);
    EXPECT_EQ(object.getEventField("__onHtmlProcessFinished"), false);
    EXPECT_EQ(object.getEventField("onEvent39"), true);
    EXPECT_EQ(object.getEventField("onZ"), std::nullopt);
    EXPECT_EQ(object.getEventField("onEvent4"), true);
    EXPECT_EQ(object.getEventField("onEvent40"), std::nullopt);
    EXPECT_EQ(object.getEventField(""), std::nullopt);
    EXPECT_EQ(object.getEventField(longName), true);
    EXPECT_EQ(object.getEventField(longName.substr(1)), std::nullopt);
}

namespace {

// An object with room of its own for handler names, as a creature has.
template<size_t Size>
class RoomyObject : public LuaObject
{
public:
    RoomyObject() { useEventFieldRoom(room, sizeof(room)); }
    ~RoomyObject() override { releaseEventFieldRoom(room); }

    bool roomHolds(std::string_view name) const
    {
        return std::string_view(reinterpret_cast<const char*>(room), sizeof(room)).find(name) != std::string_view::npos;
    }

    alignas(std::max_align_t) std::byte room[Size]{};
};

}

// The first names sit in the object's room; past it they all move to a
// block of their own, values kept. A room too small for anything is unused.
TEST(EventFieldCacheTest, FillsTheObjectsRoomThenMovesOut)
{
    RoomyObject<96> object;
    object.setEventField("onFirst", false);
    EXPECT_TRUE(object.roomHolds("onFirst"));
    EXPECT_EQ(object.getEventField("onFirst"), false);

    for (int i = 0; i < 20; ++i)
        object.setEventField("onEvent" + std::to_string(i), i % 2 == 0);
    object.setEventField("onFirst", true);
    EXPECT_EQ(object.getEventField("onFirst"), true);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(object.getEventField("onEvent" + std::to_string(i)), i % 2 == 0) << i;
    EXPECT_FALSE(object.roomHolds("onEvent19"));

    RoomyObject<8> cramped;
    cramped.setEventField("onX", true);
    EXPECT_EQ(cramped.getEventField("onX"), true);
    EXPECT_FALSE(cramped.roomHolds("onX"));
}

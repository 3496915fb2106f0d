#include "luatest.h"

#include "script/luabinder.h"

#include <malloc.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Outside the anonymous namespace: class tables are named by the demangled name.
enum class BindMode : uint8_t { Idle = 0, Walking = 7 };
class BindThing;
class BindGame;

class BindThing : public LuaObject
{
public:
    virtual std::string describe() const { return "thing"; }
    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    int scaled(int factor) const { return static_cast<int>(m_id) * factor; }
    std::string scaled(const std::string& unit) const { return std::to_string(m_id) + unit; }

private:
    unsigned int m_id{ 0 };
    std::string m_name;
};

class BindItem : public BindThing
{
public:
    std::string describe() const override { return "item"; }
};

class BindOther : public LuaObject
{
};

class BindGame
{
public:
    void look(const std::shared_ptr<BindThing>& thing, bool inspect)
    {
        lookedAt = thing;
        inspected = inspect;
        ++looks;
    }
    std::tuple<std::vector<int>, BindMode> findPath(int from, int to) const { return { { from, to }, BindMode::Walking }; }
    BindMode getMode() const { return BindMode::Walking; }

    std::shared_ptr<BindThing> lookedAt;
    bool inspected{ false };
    int looks{ 0 };
};

namespace {

BindGame g_bindGame;

std::string g_received;

std::string record(int number, bool flag, std::string text)
{
    g_received = std::to_string(number) + "|" + (flag ? "true" : "false") + "|" + text;
    return g_received;
}

int add(int a, int b) { return a + b; }
void nothing() { g_received = "called"; }
int failNearEnd(const std::shared_ptr<BindThing>&, int) { return 1; }

// Reads its view after a full collection: the view must not point into a
// popped script string.
int collectAndMeasure(std::string_view text)
{
    g_lua.collectGarbage();
    std::string copy(text);
    return copy == std::string(200, 'x') + "tail" ? static_cast<int>(copy.size()) : 0;
}

class BinderTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_bindGame = BindGame();
        g_received.clear();
        g_lua.registerClass("BindThing");
        g_lua.registerClass("BindItem", "BindThing");
        g_lua.registerClass("BindOther");
        g_lua.registerSingletonClass("g_game");

        g_lua.bindClassMemberFunction<BindThing, std::string() const>("describe", &BindThing::describe);
        g_lua.bindClassMemberFunction<BindThing, unsigned int() const>("getId", &BindThing::getId);
        g_lua.bindClassMemberFunction<BindThing, void(unsigned int)>("setId", &BindThing::setId);
        g_lua.bindClassMemberFunction<BindThing, const std::string&() const>("getName", &BindThing::getName);
        g_lua.bindClassMemberFunction<BindItem, void(const std::string&)>("setName", &BindThing::setName);
        g_lua.bindClassMemberFunction<BindThing, int(int) const>("scaled", &BindThing::scaled);
        g_lua.bindClassMemberFunction<BindThing, std::string(const std::string&) const>("scaledText", &BindThing::scaled);
        g_lua.bindSingletonFunction<void(const std::shared_ptr<BindThing>&, bool)>("g_game", "look", &BindGame::look, &g_bindGame);
        g_lua.bindSingletonFunction<std::tuple<std::vector<int>, BindMode>(int, int) const>("g_game", "findPath", &BindGame::findPath, &g_bindGame);
        g_lua.bindSingletonFunction<BindMode() const>("g_game", "getMode", &BindGame::getMode, &g_bindGame);
        g_lua.bindGlobalFunction<std::string(int, bool, std::string)>("record", &record);
        g_lua.bindGlobalFunction<int(int, int)>("add", &add);
        g_lua.bindGlobalFunction<void()>("nothing", &nothing);
        g_lua.bindGlobalFunction<int(const std::shared_ptr<BindThing>&, int)>("failNearEnd", &failNearEnd);
        g_lua.bindGlobalFunction<int(std::string_view)>("collectAndMeasure", &collectAndMeasure);

        m_item = std::make_shared<BindItem>();
        m_item->setId(42);
        g_lua.pushObject(m_item);
        g_lua.setGlobal("item");
        g_lua.pushObject(std::make_shared<BindOther>());
        g_lua.setGlobal("other");
    }

    void TearDown() override
    {
        m_item.reset();
        g_bindGame = BindGame();
        LuaTest::TearDown();
    }

    // Runs the code protected; the error text, or empty when it ran.
    static std::string runError(std::string_view code)
    {
        load(std::string("local ok, err = pcall(function() ") + std::string(code) + " end) return ok and '' or err");
        g_lua.safeCall(0, 1);
        return g_lua.popString();
    }

    std::shared_ptr<BindItem> m_item;
};

TEST_F(BinderTest, ArgumentsAreFittedToTheCount)
{
    const struct { const char* call; const char* received; } cases[] = {
        { "record()", "0|false|" },
        { "record(5)", "5|false|" },
        { "record(5, true, 'x')", "5|true|x" },
        { "record(5, 1, 'x', 'surplus', {}, 9)", "5|true|x" },
        { "record('12', nil, 3)", "12|false|3" },
    };
    for (const auto& c : cases) {
        g_received.clear();
        EXPECT_EQ(runString(std::string("return ") + c.call), c.received) << c.call;
        EXPECT_EQ(g_received, c.received) << c.call;
        EXPECT_EQ(g_lua.stackSize(), 0) << c.call;
    }
    // No arguments at all, called with three: all dropped, no result.
    EXPECT_EQ(runString("return select('#', nothing(1, 2, 3))"), "0");
    EXPECT_EQ(g_received, "called");
}

TEST_F(BinderTest, ResultsArePushedByKind)
{
    const struct { const char* code; const char* expected; } cases[] = {
        { "return add(2, 3)", "5" },
        { "local a, b = g_game.findPath(3, 9) return #a .. ':' .. a[1] .. ',' .. a[2] .. ':' .. b", "2:3,9:7" },
        { "return select('#', g_game.findPath(1, 2))", "2" },
        { "return type(g_game.getMode()) .. g_game.getMode()", "number7" },
        { "item:setName('sword') return item:getName()", "sword" },
        { "return item:getId() .. item:describe()", "42item" },
        { "return item:scaled(2) .. ' ' .. item:scaledText('kg')", "84 42kg" },
        { "return select('#', item:setId(7)) .. item:getId()", "07" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(runString(c.code), c.expected) << c.code;
}

TEST_F(BinderTest, SingletonTakesTheObjectByPositionNotByColon)
{
    run("g_game.look(item)");
    EXPECT_EQ(g_bindGame.lookedAt, m_item);
    EXPECT_FALSE(g_bindGame.inspected);
    run("g_game.look(item, true)");
    EXPECT_TRUE(g_bindGame.inspected);
    // An object of another class reads as a null pointer, not an error.
    run("g_game.look(other, true)");
    EXPECT_EQ(g_bindGame.lookedAt, nullptr);
    EXPECT_EQ(g_bindGame.looks, 3);
}

TEST_F(BinderTest, NilObjectWarnsAndGivesTheDefault)
{
    const struct { const char* code; const char* expected; } cases[] = {
        { "return '[' .. BindThing.getName(nil) .. ']'", "[]" },
        { "return BindThing.getId(nil)", "0" },
        { "return tostring(BindThing.describe(other) == '')", "true" },
        { "return select('#', BindThing.setId())", "0" },
        { "return select('#', BindThing.getName())", "1" },
    };
    for (const auto& c : cases) {
        std::string result;
        std::string logged;
        {
            LogCapture log;
            result = runString(c.code);
            logged = log.text();
        }
        EXPECT_EQ(result, c.expected) << c.code;
        EXPECT_TRUE(contains(logged, "Lua warning: member function call skipped because the passed object is nil")) << c.code;
    }
}

TEST_F(BinderTest, BadCastReportsTheArgumentNearestTheEnd)
{
    g_lua.pushString("below");
    const std::string error = runError("failNearEnd(5, {})");
    EXPECT_TRUE(contains(error, "C++ call failed: ")) << error;
    EXPECT_TRUE(contains(error, "attempt to cast a 'table' lua value to 'int'")) << error;
    EXPECT_FALSE(contains(error, "number")) << error;
    const std::string objectError = runError("failNearEnd(5, 1)");
    EXPECT_TRUE(contains(objectError, "attempt to cast a 'number' lua value to 'std::shared_ptr<")) << objectError;
    // The caller's stack is untouched and the program goes on.
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.toString(1), "below");
    EXPECT_EQ(runString("return add(1, 1)"), "2");
}

TEST_F(BinderTest, EmptyFunctionFailsAfterConsumingItsArguments)
{
    g_lua.bindGlobalFunction("empty", luabinder::bind_fun(std::function<int(int, int)>()));
    const std::string error = runError("empty(1, {})");
    EXPECT_TRUE(contains(error, "attempt to cast a 'table' lua value to 'int'")) << error;
    const std::string empty = runError("empty(1, 2)");
    EXPECT_TRUE(contains(empty, "C++ std::exception: bad_function_call")) << empty;
}

TEST_F(BinderTest, AHolderFinalisedByHandRefusesTheCallAndOtherKinds)
{
    // A finaliser taken from one bound function and run on another's holder:
    // the same kind deletes it and the call fails; another kind leaves it.
    const struct { const char* target; const char* source; const char* call; const char* expected; } cases[] = {
        { "BindThing.getId", "BindThing.getId", "item:getId()", "false:C++ std::exception: bad_function_call" },
        { "add", "add", "add(1, 2)", "false:C++ std::exception: bad_function_call" },
        { "plain", "plain", "plain()", "false:C++ std::exception: bad_function_call" },
        { "BindThing.getId", "add", "item:getId()", "true:42" },
        { "BindThing.getId", "plain", "item:getId()", "true:42" },
        { "add", "BindThing.describe", "add(1, 2)", "true:3" },
        { "plain", "add", "plain()", "true:plain" },
    };
    for (const auto& c : cases) {
        g_lua.bindClassMemberFunction<BindThing, unsigned int() const>("getId", &BindThing::getId);
        g_lua.bindGlobalFunction<int(int, int)>("add", &add);
        g_lua.bindGlobalFunction("plain", [](LuaInterface* lua) {
            lua->pushString("plain");
            return 1;
        });
        const std::string code = std::string("local _, target = debug.getupvalue(") + c.target + ", 1) "
                                 "local _, source = debug.getupvalue(" + c.source + ", 1) "
                                 "assert(getmetatable(source) == false) "
                                 "debug.getmetatable(source).__gc(target) "
                                 "local ok, err = pcall(function() return " + c.call + " end) "
                                 "return tostring(ok) .. ':' .. tostring(err):gsub('\\n.*', '')";
        const std::string result = runString(code);
        EXPECT_EQ(result.substr(0, std::string_view(c.expected).size()), c.expected) << c.target << " / " << c.source;
    }
    // The real finalisers later find the emptied holders and do nothing.
    g_lua.collectGarbage();
}

TEST_F(BinderTest, LambdasBindByTheirCallSignature)
{
    g_lua.bindGlobalFunction("twice", luabinder::bind_fun([](const std::string& text, int times) {
                                 std::string out;
                                 for (int i = 0; i < times; ++i)
                                     out += text;
                                 return out;
                             }));
    EXPECT_EQ(runString("return twice('ab', 3, 'surplus')"), "ababab");
}

TEST_F(BinderTest, ViewArgumentOutlivesACollectionInTheCallee)
{
    EXPECT_EQ(runString("return collectAndMeasure(string.rep('x', 200) .. 'tail')"), "204");
}

TEST_F(BinderTest, FormsRecordWhatTheyStored)
{
    const std::vector<LuaBinding> expected = {
        { "LuaObject", "getClassName", "LuaObject", "std::string () const" },
        { "BindThing", "describe", "BindThing", "std::string () const" },
        { "BindThing", "getId", "BindThing", "unsigned int () const" },
        { "BindThing", "setId", "BindThing", "void (unsigned int)" },
        { "BindThing", "getName", "BindThing", "const std::string& () const" },
        { "BindItem", "setName", "BindThing", "void (const std::string&)" },
        { "BindThing", "scaled", "BindThing", "int (int) const" },
        { "BindThing", "scaledText", "BindThing", "std::string (const std::string&) const" },
        { "g_game", "look", "BindGame", "void (const std::shared_ptr<BindThing>&, bool)" },
        { "g_game", "findPath", "BindGame", "std::tuple<std::vector<int>, BindMode> (int, int) const" },
        { "g_game", "getMode", "BindGame", "BindMode () const" },
        { "", "record", "", "std::string (int, bool, std::string)" },
        { "", "add", "", "int (int, int)" },
        { "", "nothing", "", "void ()" },
        { "", "failNearEnd", "", "int (const std::shared_ptr<BindThing>&, int)" },
        { "", "collectAndMeasure", "", "int (std::string_view)" },
    };
    std::vector<LuaBinding> actual;
    for (const auto& binding : g_lua.getBindings())
        if (binding.kind == LuaBinding::Kind::Function && !binding.type.empty())
            actual.push_back(binding);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].table, expected[i].table) << i;
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].declaringClass, expected[i].declaringClass) << i;
        EXPECT_EQ(actual[i].type, expected[i].type) << i;
    }
    // A member declared in the base is stored in the derived table only.
    EXPECT_EQ(runString("return tostring(BindItem.setName ~= nil) .. tostring(rawget(BindThing, 'setName') ~= nil)"), "truefalse");
}

TEST_F(BinderTest, FailingCallsLeakNothing)
{
    g_lua.bindGlobalFunction("raisesScriptError", luabinder::bind_fun([](const std::string& text) {
                                 g_lua.getGlobal("error");
                                 g_lua.pushString(text);
                                 g_lua.call(1, 0);
                                 return 0;
                             }));
    const char* loop = "local long = string.rep('y', 100) "
                       "for i = 1, 50000 do "
                       "  assert(not pcall(record, {}, true, long)) "
                       "  assert(not pcall(raisesScriptError, long)) "
                       "end";
    run(loop); // warms the allocator and the script heap
    g_lua.collectGarbage();
    const size_t before = mallinfo2().uordblks;
    const int scriptBefore = lua_gc(g_lua.getCurrentState(), LUA_GCCOUNT, 0);
    const int functionsBefore = g_lua.getLiveFunctions();
    run(loop);
    g_lua.collectGarbage();
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 64 * 1024) << "heap grew by " << (after - before);
    EXPECT_LT(lua_gc(g_lua.getCurrentState(), LUA_GCCOUNT, 0), scriptBefore + 64);
    EXPECT_EQ(g_lua.getLiveFunctions(), functionsBefore);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

}

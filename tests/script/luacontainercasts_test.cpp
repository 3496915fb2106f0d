#include "script/luavaluecasts.h"

#include "luatest.h"

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// Script classes of these tests: a widget-like class and an unrelated one.
class CastWidget : public LuaObject
{
};

class CastCreature : public LuaObject
{
};

namespace {

class LuaContainerCastTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass("CastWidget");
        g_lua.registerClass("CastCreature");
    }

    // Evaluates the expression onto the stack (one value).
    static void pushExpr(std::string_view expr)
    {
        ASSERT_EQ(run("return " + std::string(expr)), 1) << expr;
    }

    template<typename T>
    std::string pushed(const T& value, std::string_view expr)
    {
        EXPECT_EQ(push_luavalue(value), 1);
        g_lua.setGlobal("v");
        return runString("return " + std::string(expr));
    }

    // Reads the value on the top as T; checks the stack keeps its height.
    template<typename T>
    static bool castTop(T& out)
    {
        const int height = g_lua.stackSize();
        const bool ok = luavalue_cast(-1, out);
        EXPECT_EQ(g_lua.stackSize(), height);
        return ok;
    }
};

TEST_F(LuaContainerCastTest, ObjectReads)
{
    const auto widget = std::make_shared<CastWidget>();
    const auto creature = std::make_shared<CastCreature>();

    struct Case
    {
        const char* name;
        std::function<void()> push;
        bool accepted;
        LuaObjectPtr asObject;
        std::shared_ptr<CastWidget> asWidget;
    };
    const Case cases[] = {
        { "nil", [] { g_lua.pushNil(); }, true, nullptr, nullptr },
        { "widget", [&] { g_lua.pushObject(widget); }, true, widget, widget },
        { "creature", [&] { g_lua.pushObject(creature); }, true, creature, nullptr },
        { "number", [] { g_lua.pushInteger(5); }, false, nullptr, nullptr },
        { "string", [] { g_lua.pushString("w"); }, false, nullptr, nullptr },
        { "boolean", [] { g_lua.pushBoolean(true); }, false, nullptr, nullptr },
        { "table", [] { g_lua.newTable(); }, false, nullptr, nullptr },
        { "light userdata", [&] { g_lua.pushLightUserdata(widget.get()); }, false, nullptr, nullptr },
        // A full userdata of an object's size that no object push made.
        { "foreign userdata", [] { g_lua.newUserdata(sizeof(LuaObjectPtr)); }, false, nullptr, nullptr },
        { "io userdata", [] { ASSERT_EQ(run("return io.stdout"), 1); }, false, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        g_lua.clearStack();
        c.push();
        LuaObjectPtr object;
        std::shared_ptr<CastWidget> asWidget;
        EXPECT_EQ(castTop(object), c.accepted) << c.name;
        EXPECT_EQ(castTop(asWidget), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(object, c.asObject) << c.name;
            EXPECT_EQ(asWidget, c.asWidget) << c.name;
        } else {
            EXPECT_THROW(g_lua.castValue<std::shared_ptr<CastWidget>>(-1), LuaBadValueCastException) << c.name;
        }
    }
    g_lua.clearStack();
}

TEST_F(LuaContainerCastTest, ObjectsPushAsUserdataOrNil)
{
    const auto widget = std::make_shared<CastWidget>();
    EXPECT_EQ(pushed(widget, "v:getClassName()"), "CastWidget");
    EXPECT_EQ(pushed(std::shared_ptr<CastWidget>(), "type(v)"), "nil");
}

TEST_F(LuaContainerCastTest, OwnerCountIncludesScriptUserdata)
{
    const auto widget = std::make_shared<CastWidget>();
    EXPECT_EQ(widget->ownerCount(), 1);
    push_luavalue(widget);
    g_lua.setGlobal("held");
    EXPECT_EQ(widget->ownerCount(), 2);
    g_lua.pushNil();
    g_lua.setGlobal("held");
    g_lua.collectGarbage();
    EXPECT_EQ(widget->ownerCount(), 1);

    CastWidget unowned;
    EXPECT_THROW(unowned.ownerCount(), std::bad_weak_ptr);
}

TEST_F(LuaContainerCastTest, SequencesPushArraysWithHoles)
{
    const auto a = std::make_shared<CastWidget>();
    const auto c = std::make_shared<CastWidget>();
    const std::vector<std::shared_ptr<CastWidget>> widgets{ a, nullptr, c };
    EXPECT_EQ(pushed(widgets, "tostring(v[1] ~= nil) .. tostring(v[2] == nil) .. tostring(v[3] ~= nil)"),
              "truetruetrue");
    EXPECT_EQ(pushed(widgets, "(function() local n = 0 for _ in ipairs(v) do n = n + 1 end return n end)()"), "1");

    EXPECT_EQ(pushed(std::vector<int>{}, "next(v) == nil and type(v) or 'full'"), "table");
    EXPECT_EQ(pushed(std::deque<std::string>{ "a", "b" }, "v[1] .. v[2] .. #v"), "ab2");
    EXPECT_EQ(pushed(std::list<std::string>{ "x" }, "v[1]"), "x");
    EXPECT_EQ(pushed(std::vector<std::vector<unsigned char>>{ { 1, 2 }, {}, { 3 } }, "v[1][2] .. #v[2] .. v[3][1]"),
              "203");
    EXPECT_EQ(pushed(std::vector<uint32_t>{ 3000000000u }, "tostring(v[1] > 0)"), "true");
}

TEST_F(LuaContainerCastTest, MapsAndTuplesPush)
{
    EXPECT_EQ(pushed(std::map<std::string, int>{ { "a", 1 }, { "b", -2 } }, "v.a .. v.b"), "1-2");
    EXPECT_EQ(pushed(std::map<std::string, unsigned int>{ { "big", 4000000000u } }, "tostring(v.big > 0)"), "true");
    EXPECT_EQ(pushed(std::unordered_map<int, std::string>{ { 7, "seven" } }, "v[7]"), "seven");
    EXPECT_EQ(pushed(boost::unordered_flat_map<std::string, std::string>{ { "k", "x" } }, "v.k"), "x");

    using Entry = std::tuple<unsigned short, std::string>;
    EXPECT_EQ(pushed(std::vector<Entry>{ { 7, "name" } }, "v[1][1] .. v[1][2] .. #v[1]"), "7name2");
    using Wide = std::tuple<unsigned int, bool>;
    EXPECT_EQ(pushed(std::vector<Wide>{ { 3000000000u, true } }, "tostring(v[1][1] > 0) .. tostring(v[1][2])"),
              "truetrue");
    EXPECT_EQ(pushed(std::map<std::string, std::tuple<int, int, int, std::string>>{ { "t", { 1, 2, 3, "s" } } },
                     "v.t[1] .. v.t[2] .. v.t[3] .. v.t[4]"),
              "123s");
}

TEST_F(LuaContainerCastTest, TableReads)
{
    pushExpr("{10, 20, x = 'y'}");
    std::map<std::string, std::string> map;
    ASSERT_TRUE(castTop(map));
    EXPECT_EQ(map, (std::map<std::string, std::string>{ { "1", "10" }, { "2", "20" }, { "x", "y" } }));
    // The keys are still numbers: the traversal was not disturbed.
    EXPECT_EQ(lua_type(g_lua.getCurrentState(), -1), LUA_TTABLE);

    g_lua.clearStack();
    pushExpr("{a = true}");
    std::unordered_map<std::string, std::string> hashed;
    ASSERT_TRUE(castTop(hashed));
    EXPECT_EQ(hashed, (std::unordered_map<std::string, std::string>{ { "a", "" } }));
    std::vector<std::string> strings;
    ASSERT_TRUE(castTop(strings));
    EXPECT_EQ(strings, std::vector<std::string>{ "" });

    g_lua.clearStack();
    pushExpr("{'same', 'same', 'other'}");
    std::set<std::string> set;
    ASSERT_TRUE(castTop(set));
    EXPECT_EQ(set, (std::set<std::string>{ "other", "same" }));

    g_lua.clearStack();
    pushExpr("{1, 'letters', 2, 300, -1}");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(castTop(bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{ 1, 2, 44, 255 }));
    std::vector<Fw::AnchorEdge> edges;
    ASSERT_TRUE(castTop(edges));
    EXPECT_EQ(edges.size(), 4u);

    g_lua.clearStack();
    pushExpr("{[1] = 5, [65537] = 7, x = 9, [2] = 'n'}");
    std::map<unsigned short, unsigned char> shortMap;
    ASSERT_TRUE(castTop(shortMap));
    ASSERT_EQ(shortMap.size(), 1u);
    EXPECT_TRUE(shortMap.at(1) == 5 || shortMap.at(1) == 7);

    g_lua.clearStack();
    pushExpr("{}");
    ASSERT_TRUE(castTop(bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(LuaContainerCastTest, WidgetVectorSkipsWhatIsNoObject)
{
    const auto w1 = std::make_shared<CastWidget>();
    const auto w2 = std::make_shared<CastWidget>();
    const auto creature = std::make_shared<CastCreature>();
    g_lua.createTable(4, 0);
    g_lua.pushObject(w1);
    g_lua.rawSeti(1);
    g_lua.pushInteger(5);
    g_lua.rawSeti(2);
    g_lua.pushObject(w2);
    g_lua.rawSeti(3);
    g_lua.pushObject(creature);
    g_lua.rawSeti(4);
    std::vector<std::shared_ptr<CastWidget>> widgets;
    ASSERT_TRUE(castTop(widgets));
    EXPECT_EQ(widgets, (std::vector<std::shared_ptr<CastWidget>>{ w1, w2, nullptr }));
}

TEST_F(LuaContainerCastTest, ContainersRefuseWhatIsNoTable)
{
    for (const char* expr : { "nil", "5", "'text'", "true", "print", "io.stdout" }) {
        g_lua.clearStack();
        pushExpr(expr);
        std::vector<std::string> strings;
        std::set<std::string> set;
        std::map<std::string, std::string> map;
        std::vector<unsigned short> shorts;
        std::map<unsigned short, unsigned char> shortMap;
        EXPECT_FALSE(castTop(strings)) << expr;
        EXPECT_FALSE(castTop(set)) << expr;
        EXPECT_FALSE(castTop(map)) << expr;
        EXPECT_FALSE(castTop(shorts)) << expr;
        EXPECT_FALSE(castTop(shortMap)) << expr;
        EXPECT_THROW(g_lua.castValue<std::vector<unsigned short>>(-1), LuaBadValueCastException) << expr;
        EXPECT_EQ(g_lua.stackSize(), 1);
    }
}

}

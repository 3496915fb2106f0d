#include "script/luavaluecasts.h"

#include "app/stdext/format.h"
#include "luatest.h"
#include "resources/kvml/kvmlnode.h"
#include "resources/kvml_test_helpers.h"

#include <string>

namespace {

// Script values written out with sorted keys: strings quoted, array keys in
// brackets, so that a table's shape shows in one line.
constexpr const char* Describe = R"(
    function describe(v)
        if type(v) == 'string' then return string.format('%q', v) end
        if type(v) ~= 'table' then return tostring(v) end
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b) return type(a) .. tostring(a) < type(b) .. tostring(b) end)
        local parts = {}
        for _, k in ipairs(keys) do
            local key = type(k) == 'number' and '[' .. k .. ']' or k
            parts[#parts + 1] = key .. '=' .. describe(v[k])
        end
        return '{' .. table.concat(parts, ',') .. '}'
    end
)";

class LuaKvmlCastTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        run(Describe);
    }

    // The script value the node pushes, described.
    static std::string pushedNode(const KVMLNodePtr& node)
    {
        EXPECT_EQ(push_luavalue(node), 1);
        g_lua.setGlobal("v");
        return runString("return describe(v)");
    }

    // The node that the value of the expression reads as.
    static KVMLNodePtr readExpr(std::string_view expr, bool expected = true)
    {
        g_lua.clearStack();
        run("return " + std::string(expr));
        KVMLNodePtr node;
        EXPECT_EQ(luavalue_cast(-1, node), expected) << expr;
        EXPECT_EQ(g_lua.stackSize(), 1) << expr;
        return node;
    }

    static KVMLNodePtr child(const KVMLNodePtr& parent, std::string tag, std::string value, bool unique = true)
    {
        auto node = KVMLNode::create(std::move(tag), unique);
        node->setValue(std::move(value));
        parent->addChild(node);
        return node;
    }
};

TEST_F(LuaKvmlCastTest, ChildValuesPushAsScalars)
{
    const struct
    {
        const char* value;
        const char* script;
    } cases[] = {
        { "true", "true" },        { "false", "false" },   { "12", "12" },         { "1.5", "1.5" },
        { "abc", "\"abc\"" },      { "-3", "-3" },         { "10 20", "\"10 20\"" }, { "007", "7" },
        { "-", "0" },              { "1.", "\"1.\"" },     { ".5", "\".5\"" },     { "-.5", "-0.5" },
        { "1.2.3", "\"1.2.3\"" },  { "--1", "\"--1\"" },   { "1-2", "\"1-2\"" },   { "0x10", "\"0x10\"" },
        { "12 ab", "\"12 ab\"" },  { "TRUE", "\"TRUE\"" }, { "99999999999", "2147483647" },
        { "-99999999999", "-2147483648" },
    };
    for (const auto& c : cases) {
        auto root = KVMLNode::create();
        child(root, "k", c.value);
        EXPECT_EQ(pushedNode(root), stdext::format("{{k={}}}", c.script)) << c.value;
    }
}

TEST_F(LuaKvmlCastTest, NodeShapes)
{
    EXPECT_EQ(pushedNode(nullptr), "nil");
    EXPECT_EQ(pushedNode(KVMLNode::create("top", std::string("ignored"))), "{}");

    // A list of non-unique children.
    auto list = KVMLNode::create();
    for (const char* value : { "a", "b", "c" })
        child(list, "", value, false);
    EXPECT_EQ(pushedNode(list), R"({[1]="a",[2]="b",[3]="c"})");

    // At the top an empty list item leaves a hole; below it is skipped.
    auto holes = KVMLNode::create();
    child(holes, "", "a", false);
    child(holes, "", "", false);
    child(holes, "", "c", false);
    EXPECT_EQ(pushedNode(holes), R"({[1]="a",[3]="c"})");
    auto root = KVMLNode::create();
    auto nested = KVMLNode::create("nested", true);
    root->addChild(nested);
    child(nested, "", "a", false);
    child(nested, "", "", false);
    child(nested, "", "c", false);
    EXPECT_EQ(pushedNode(root), R"({nested={[1]="a",[2]="c"}})");

    // A nested node whose children all give nil is nil; at the top, empty.
    auto allNil = KVMLNode::create();
    auto empty = KVMLNode::create("empty", true);
    allNil->addChild(empty);
    child(empty, "x", "");
    EXPECT_EQ(pushedNode(allNil), "{}");
    EXPECT_EQ(pushedNode(empty), "{}");

    // A child with a value hides its children; a unique untagged one keys "".
    auto valued = KVMLNode::create();
    auto parent = child(valued, "p", "5");
    child(parent, "hidden", "1");
    auto mixed = KVMLNode::create("m", true);
    valued->addChild(mixed);
    child(mixed, "", "u", true);
    child(mixed, "t", "v");
    EXPECT_EQ(pushedNode(valued), R"({m={="u",t="v"},p=5})");
}

TEST_F(LuaKvmlCastTest, TablesReadAsNodeTrees)
{
    auto array = readExpr("{'x', 'y'}");
    EXPECT_EQ(kvmltest::dump(array), "-!(1!=x, 2!=y)");
    // Back as string keys, not an array.
    EXPECT_EQ(pushedNode(array), R"({1="x",2="y"})");

    auto tree = readExpr("{a = 1, b = {c = true}}");
    EXPECT_EQ(pushedNode(tree), "{a=1,b={c=true}}");
    EXPECT_EQ(pushedNode(readExpr("{a = 1.0, b = '01', c = false}")), "{a=1,b=1,c=false}");

    auto untagged = readExpr("{[true] = {z = 'w'}, [print] = 5, [''] = {q = 1}}");
    int lists = 0;
    for (const auto& c : untagged->children()) {
        EXPECT_TRUE(c->tag().empty());
        EXPECT_FALSE(c->isUnique());
        ++lists;
    }
    EXPECT_EQ(lists, 3);

    EXPECT_EQ(kvmltest::dump(readExpr("{f = print}")), "-!(f!)");
    // The number 1 and the text 1 name the same child: one is left.
    EXPECT_EQ(readExpr("{[1] = 'n', ['1'] = 's'}")->children().size(), 1u);

    // Number keys: every entry arrives, the keys stay numbers.
    auto numbers = readExpr("{[10] = 'a', [20] = 'b', [30] = 'c', [1.5] = 'd'}");
    EXPECT_EQ(numbers->children().size(), 4u);
    EXPECT_EQ(numbers->valueAt<std::string>("1.5", ""), "d");
}

TEST_F(LuaKvmlCastTest, ReadRefusesWhatIsNoTable)
{
    for (const char* expr : { "5", "'text'", "nil", "true" }) {
        auto node = readExpr(expr, false);
        ASSERT_TRUE(node) << expr;
        EXPECT_EQ(kvmltest::dump(node), "-!") << expr;
        EXPECT_THROW(g_lua.castValue<KVMLNodePtr>(-1), LuaBadValueCastException);
        EXPECT_EQ(g_lua.stackSize(), 1);
    }
}

TEST_F(LuaKvmlCastTest, TablesThatHoldThemselvesAreRefused)
{
    readExpr("(function() local t = {a = 1} t.self = t return t end)()", false);
    readExpr("(function() local t = {} t.x = {y = {}} t.x.y.back = t return t end)()", false);
    // The same table twice beside itself is no cycle.
    auto shared = readExpr("(function() local s = {k = 'v'} return {one = s, two = s} end)()");
    EXPECT_EQ(pushedNode(shared), R"({one={k="v"},two={k="v"}})");

    // Very deep tables are refused too, instead of exhausting the stacks.
    readExpr("(function() local t = {} local c = t for i = 1, 100000 do c.n = {} c = c.n end return t end)()",
             false);
}

TEST_F(LuaKvmlCastTest, VeryDeepNodesRaiseAScriptError)
{
    auto root = KVMLNode::create();
    auto current = root;
    for (int i = 0; i < 5000; ++i) {
        auto next = KVMLNode::create("n", true);
        current->addChild(next);
        current = next;
    }
    child(current, "leaf", "1");
    g_lua.bindGlobalFunction("deep", [root](LuaInterface*) { return push_luavalue(root); });
    const std::string error = runString("return select(2, pcall(deep))");
    EXPECT_NE(error.find("markup nodes nested too deeply"), std::string::npos) << error;
    g_lua.clearStack();

    // A node of ordinary depth is untouched by the limit.
    auto shallow = KVMLNode::create();
    auto inner = KVMLNode::create("a", true);
    shallow->addChild(inner);
    child(inner, "b", "2");
    EXPECT_EQ(pushedNode(shallow), "{a={b=2}}");
}

}

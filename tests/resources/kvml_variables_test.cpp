#include "kvml_test_helpers.h"

#include "resources/kvml/kvmlparser.h"
#include "resources/kvml/kvmlvariables.h"

using kvmltest::LogCapture;
using kvmltest::parse;

namespace {

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

}

TEST(KVMLVariables, WorkedExample)
{
    LogCapture log;
    const auto doc = parse("&fg: $base\n"
                           "&base: 'white'\n"
                           "&panel: $fg\n"
                           "Label\n"
                           "  color: $fg\n"
                           "  &fg: red\n"
                           "  Inner\n"
                           "    color: $panel\n"
                           "Other\n"
                           "  color: $fg\n"
                           "  text: the colour $fg\n"
                           "  size: $missing\n");
    const std::string lines = log.text();

    EXPECT_EQ(doc->at("Label")->at("color")->rawValue(), "red");
    EXPECT_EQ(doc->at("Label")->at("Inner")->at("color")->rawValue(), "white");
    EXPECT_EQ(doc->at("Other")->at("color")->rawValue(), "white");
    EXPECT_EQ(doc->at("Other")->at("text")->rawValue(), "the colour $fg");
    EXPECT_EQ(doc->at("Other")->at("size")->rawValue(), "$missing");
    // Definitions stay in the tree as written.
    EXPECT_EQ(doc->at("&fg")->rawValue(), "$base");

    const KVMLVariableMap expectedGlobals{ { "base", "white" }, { "panel", "white" } };
    EXPECT_EQ(doc->globalVariables(), expectedGlobals);

    EXPECT_EQ(count(lines, "Undefined KVML variable: base"), 1u) << lines;
    EXPECT_EQ(count(lines, "Undefined KVML variable: missing"), 1u) << lines;
    EXPECT_EQ(count(lines, "Undefined KVML variable"), 2u) << lines;
}

TEST(KVMLVariables, References)
{
    struct Case
    {
        const char* text;
        const char* value; // of the node "v" under the document
        const char* log;   // expected in the log, or empty for silence
    };
    const Case cases[] = {
        { "&c: red\nv: $c", "red", "" },
        { "&c: red\nv: $&c", "red", "" },
        { "&c: red\nv:  $ c ", "red", "" },
        { "&c: red\nv: $c and more", "$c and more", "Undefined KVML variable: c and more" },
        { "v: $", "$", "" },
        { "v: $&", "$&", "" },
        { "&c: red\nv: \"$c\"", "\"$c\"", "" },
        { "&c: red\n&q: \"$c\"\nv: $q", "red", "" },
        { "&a: $b\n&b: $a\nv: $a", "$a", "Circular KVML variable reference: a" },
        { "&a: $a\nv: $a", "$a", "Circular KVML variable reference: a" },
        { "&a: $\nv: $a", "$a", "Undefined KVML variable: \n" },
        { "&a: \"'x'\"\nv: $a", "x", "" },
        { "v: $c\n&c: later", "later", "" },
        { "& \nv: x", "x", "Malformed KVML variable: &" },
        { "&c: ~\nv: $c", "$c", "Undefined KVML variable: c" },
        // A sibling's definitions end with its subtree.
        { "A\n  &c: x\nv: $c", "$c", "Undefined KVML variable: c" },
    };
    for (const auto& c : cases) {
        LogCapture log;
        const auto doc = parse(c.text);
        const std::string lines = log.text();
        EXPECT_EQ(doc->at("v")->rawValue(), c.value) << c.text;
        if (*c.log)
            EXPECT_NE(lines.find(c.log), std::string::npos) << c.text << "\nlog: " << lines;
        else
            EXPECT_EQ(lines, "") << c.text;
    }
}

TEST(KVMLVariables, ScopesAndGlobals)
{
    const KVMLVariableMap outer{ { "font", "verdana" }, { "size", "10" } };
    LogCapture log;
    const auto doc = parse("&size: 12\n"
                           "A\n"
                           "  &font: arial\n"
                           "  f: $font\n"
                           "  B\n"
                           "    s: $size\n"
                           "    f: $font\n"
                           "  n: ~\n"
                           "C\n"
                           "  f: $font\n"
                           "&size: 14\n",
                           "style.kvui", outer);
    const std::string lines = log.text();

    EXPECT_EQ(doc->at("A")->at("f")->rawValue(), "arial");
    EXPECT_EQ(doc->at("A")->at("B")->at("s")->rawValue(), "14");
    EXPECT_EQ(doc->at("A")->at("B")->at("f")->rawValue(), "arial");
    EXPECT_EQ(doc->at("C")->at("f")->rawValue(), "verdana");
    // The caller's map is never changed; nested definitions stay local.
    EXPECT_EQ(outer.at("size"), "10");
    EXPECT_EQ(outer.size(), 2u);
    const KVMLVariableMap expectedGlobals{ { "size", "14" } };
    EXPECT_EQ(doc->globalVariables(), expectedGlobals);
    // Two top-level "&size" lines are one unique node; only the later survives.
    EXPECT_EQ(lines, "");
}

TEST(KVMLVariables, OverridingAGlobalWarns)
{
    auto doc = KVMLDocument::create();
    doc->globalVariables()["c"] = "old";
    doc->addChild(KVMLNode::create("&c", std::string("new")));
    auto user = KVMLNode::create("v", std::string("$c"));
    doc->addChild(user);

    LogCapture log;
    KVMLVariables::process(doc, {}, doc);
    EXPECT_NE(log.text().find("Overriding global KVML variable: c"), std::string::npos);
    EXPECT_EQ(doc->globalVariables().at("c"), "new");
    EXPECT_EQ(user->rawValue(), "new");
}

TEST(KVMLVariables, NullNodesAreNotVisited)
{
    auto root = KVMLNode::create("root");
    auto nullNode = KVMLNode::create("n", true);
    nullNode->setNull(true);
    auto below = KVMLNode::create("x", std::string("$c"));
    nullNode->addChild(below);
    root->addChild(nullNode);
    auto def = KVMLNode::create("&c");
    def->setValue("red");
    root->addChild(def);

    KVMLVariables::process(root, {});
    EXPECT_EQ(below->rawValue(), "$c");
    EXPECT_TRUE(def->isUnique());
}

TEST(KVMLVariables, RepeatedDefinitionsInOneNodeEndWithIt)
{
    auto root = KVMLNode::create("root");
    auto a = KVMLNode::create("A");
    for (const char* v : { "1", "2" }) {
        auto def = KVMLNode::create("&c");
        def->setValue(v);
        a->addChild(def);
    }
    auto inside = KVMLNode::create("x", std::string("$c"));
    a->addChild(inside);
    root->addChild(a);
    auto after = KVMLNode::create("y", std::string("$c"));
    root->addChild(after);

    KVMLVariables::process(root, { { "c", "outer" } });
    EXPECT_EQ(inside->rawValue(), "2");
    EXPECT_EQ(after->rawValue(), "outer");
}

TEST(KVMLVariables, LongChainsResolve)
{
    KVMLVariableMap map;
    for (int i = 0; i < 50000; ++i)
        map["v" + std::to_string(i)] = "$v" + std::to_string(i + 1);
    map["v50000"] = "end";
    const auto [isReference, resolved] = KVMLVariables::resolveReference("$v0", map);
    EXPECT_TRUE(isReference);
    EXPECT_EQ(resolved, "end");
}

TEST(KVMLParser, UnquoteValue)
{
    const std::pair<const char*, const char*> cases[] = {
        { "  \"a b\" ", "a b" }, { "'a'", "a" }, { "\"a'", "\"a'" }, { "\"", "\"" },
        { "\"\"", "" }, { "\"\"x\"\"", "\"x\"" }, { "'\\n'", "\\n" }, { "plain", "plain" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(KVMLParser::unquoteValue(in), out) << in;
}

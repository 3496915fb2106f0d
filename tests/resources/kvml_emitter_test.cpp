#include "kvml_test_helpers.h"

#include "resources/kvml/kvmlemitter.h"

#include <random>

using kvmltest::dump;
using kvmltest::dumpChildren;
using kvmltest::parse;

namespace {

KVMLNodePtr make(const std::string& tag, const std::string& value, bool unique = false, bool null = false)
{
    auto n = KVMLNode::create(tag, unique);
    n->setValue(value);
    n->setNull(null);
    return n;
}

}

TEST(KVMLEmitter, WorkedExample)
{
    auto doc = KVMLDocument::create();
    auto window = KVMLNode::create("Window");
    window->addChild(make("id", "main", true));
    window->addChild(make("hidden", "", true, true));
    window->addChild(make("", "item"));
    window->addChild(make("help", "first\nsecond\n", true));
    doc->addChild(window);
    EXPECT_EQ(doc->emit(), "Window\n  id: main\n  hidden: ~\n  - item\n  help: |\n    first\n    second\n");
}

TEST(KVMLEmitter, NodeForms)
{
    struct Case
    {
        KVMLNodePtr node;
        const char* text;
        const char* readBack;
    };
    auto withChildren = KVMLNode::create("P");
    withChildren->addChild(make("a", "1", true));
    withChildren->addChild(make("n", "", true, true));
    withChildren->addChild(make("", "", false, true));
    const Case cases[] = {
        { make("a", ""), "a", "a" },
        { make("a", "", true), "a:", "a!" },
        { make("a", "v"), "a: v", "a!=v" },
        { make("", ""), "-", "-" },
        { make("", "", false, true), "- ~", "-~" },
        { make("", "x: y"), "- x: y", "-!=x: y" },
        { make("a", "\"  padded: \""), "a:   padded: ", "a!=padded:" },
        { make("a", "\"~\""), "a: ~", "a!~" },
        { make("a", "\"tab\\there\""), "a: tab\there", "a!=tab\\there" },
        { make("a", "\"\""), "a: ", "a!" },
        { make("a", "a\nb\n"), "a: |\n  a\n  b", "a!=a\\nb\\n" },
        { make("a", "a\nb"), "a: |-\n  a\n  b", "a!=a\\nb" },
        { make("a", "a\n\n"), "a: |+\n  a\n  ", "a!=a\\n\\n" },
        { make("a", "\n"), "a: |\n  ", "a!=\\n" },
        { make("a", "x\n\ny"), "a: |-\n  x\n  \n  y", "a!=x\\n\\ny" },
        { withChildren, "P\n  a: 1\n  n: ~\n  - ~", "P(a!=1, n!~, -~)" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->emit(), c.text) << dump(c.node);
        // Another line after it, so that a "|+" block does not run to the end.
        EXPECT_EQ(dumpChildren(parse(c.node->emit() + "\nend")), std::string(c.readBack) + ", end") << dump(c.node);
    }
}

TEST(KVMLEmitter, NestedBlockIndentsOneLevelBelowItsNode)
{
    auto root = KVMLNode::create("A");
    auto inner = KVMLNode::create("B");
    inner->addChild(make("text", "one\ntwo", true));
    root->addChild(inner);
    EXPECT_EQ(root->emit(), "A\n  B\n    text: |-\n      one\n      two");
    EXPECT_EQ(KVMLEmitter::emitNode(inner, 2), "    B\n      text: |-\n        one\n        two");
}

TEST(KVMLEmitter, PlusBlockEndingTheDocumentGainsANewline)
{
    auto doc = KVMLDocument::create();
    doc->addChild(make("t", "a\n\n", true));
    EXPECT_EQ(parse(doc->emit())->at("t")->rawValue(), "a\n\n\n");
}

namespace {

// Trees that the text form holds exactly: no quoted values, no value of a
// special form, no blank-only block lines, no block on a node with children,
// values only on unique nodes (the colon makes them unique when read back).
class TreeGenerator
{
public:
    explicit TreeGenerator(unsigned treeNumber) : m_rng(treeNumber) {}

    KVMLDocumentPtr document()
    {
        auto doc = KVMLDocument::create();
        fill(doc, 0);
        doc->addChild(make("end", "", true));
        return doc;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::string word()
    {
        static const char* const words[] = { "alpha", "b", "7", "-3", "x:y", "a b", "#not", "//no", "$2", "[x",
                                             "y]", "&z", "\\n", "tab\tin", "dots...", "ü" };
        return words[pick(std::size(words))];
    }

    std::string value()
    {
        std::string v = word();
        for (int i = pick(3); i > 0; --i)
            v += " " + word();
        if (pick(4) == 0) {
            for (int i = pick(3) + 1; i > 0; --i) {
                v += std::string(pick(3) + 1, '\n');
                if (pick(3) == 0)
                    v.append(pick(4) + 1, ' ');
                v += word();
            }
            v.append(pick(3), '\n');
        }
        // A bracketed list and a reference are special forms.
        if (v.front() == '$' || (v.front() == '[' && v.back() == ']'))
            v.insert(0, "v");
        return v;
    }

    void fill(const KVMLNodePtr& parent, int depth)
    {
        const int count = depth == 0 ? 6 : pick(5);
        for (int i = 0; i < count; ++i) {
            const bool untagged = pick(4) == 0;
            std::string tag = untagged ? std::string() : "t" + std::to_string(i);
            KVMLNodePtr node;
            switch (pick(4)) {
                case 0: // a node that may hold children
                    node = KVMLNode::create(tag, !untagged && pick(2) == 0);
                    if (untagged)
                        node->setValue("");
                    if (depth < 5)
                        fill(node, depth + 1);
                    break;
                case 1: // a null node
                    node = make(tag, "", !untagged, true);
                    break;
                default: {
                    const std::string v = value();
                    const bool unique = !untagged || (v.find(':') != std::string::npos && v.find('\n') == std::string::npos);
                    node = make(tag, v, unique);
                    if (v.find('\n') == std::string::npos && depth < 5 && pick(3) == 0)
                        fill(node, depth + 1);
                    break;
                }
            }
            parent->addChild(node);
        }
    }

    std::mt19937 m_rng;
};

}

TEST(KVMLEmitter, GeneratedTreesSurviveARoundTrip)
{
    for (unsigned treeNumber = 1; treeNumber <= 300; ++treeNumber) {
        const auto doc = TreeGenerator(treeNumber).document();
        const std::string text = doc->emit();
        const auto back = parse(text);
        ASSERT_EQ(dumpChildren(back), dumpChildren(doc)) << "tree " << treeNumber << "\n" << text;
        ASSERT_EQ(back->emit(), text) << "tree " << treeNumber;
    }
}

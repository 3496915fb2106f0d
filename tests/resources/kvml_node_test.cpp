#include "kvml_test_helpers.h"

#include <tuple>
#include <vector>

using kvmltest::dump;
using kvmltest::dumpChildren;

namespace {

struct Add
{
    std::string tag;
    bool unique;
    std::string value;
};

KVMLNodePtr node(const Add& a)
{
    auto n = KVMLNode::create(a.tag, a.unique);
    n->setValue(a.value);
    return n;
}

struct AddCase
{
    const char* name;
    std::vector<Add> adds;
    const char* expected;
};

const AddCase kAddCases[] = {
    { "UniqueReplacesAtFirstPosition",
      { { "x", false, "" }, { "text", true, "a" }, { "y", false, "" }, { "text", true, "b" } },
      "x, text!=b, y" },
    { "NonUniqueSameTagKeepsBoth", { { "Button", false, "" }, { "Button", false, "" } }, "Button, Button" },
    { "UniqueReplacesFirstAndRemovesOthers",
      { { "Panel", false, "1" }, { "z", false, "" }, { "Panel", false, "2" }, { "Panel", true, "3" } },
      "Panel!=3, z" },
    { "NonUniqueReplacesUniqueAndBecomesUnique", { { "a", true, "1" }, { "b", false, "" }, { "a", false, "2" } },
      "a!=2, b" },
    { "EmptyTagAlwaysAppended", { { "", true, "a" }, { "", true, "b" }, { "", false, "c" } }, "-!=a, -!=b, -=c" },
    { "NonUniqueNextToOtherTagsAppended", { { "a", true, "1" }, { "b", false, "" }, { "c", false, "" } },
      "a!=1, b, c" },
};

class KVMLAddChild : public testing::TestWithParam<std::tuple<AddCase, int>>
{
};

}

// Padding puts the parent over the size where lookups go through its tag index.
TEST_P(KVMLAddChild, FollowsReplacementRule)
{
    const auto& [c, padding] = GetParam();
    auto parent = KVMLNode::create("parent");
    std::string prefix;
    for (int i = 0; i < padding; ++i) {
        parent->addChild(KVMLNode::create("pad" + std::to_string(i)));
        prefix += "pad" + std::to_string(i) + ", ";
    }
    for (const auto& a : c.adds)
        parent->addChild(node(a));
    EXPECT_EQ(dumpChildren(parent), prefix + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KVMLAddChild, testing::Combine(testing::ValuesIn(kAddCases), testing::Values(0, 40)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Indexed" : "");
                         });

TEST(KVMLNode, UniqueOverNodeWithChildrenCombinesThem)
{
    auto parent = KVMLNode::create("parent");
    auto oldChild = KVMLNode::create("Style", std::string("old"));
    oldChild->setSource("old.kvml:1");
    oldChild->addChild(KVMLNode::create("color", std::string("red")));
    oldChild->addChild(KVMLNode::create("size", std::string("10")));
    parent->addChild(oldChild);

    auto newChild = KVMLNode::create("Style", std::string("new"));
    newChild->setSource("new.kvml:7");
    newChild->addChild(KVMLNode::create("extra", std::string("1")));
    newChild->addChild(KVMLNode::create("color", std::string("blue")));
    parent->addChild(newChild);

    ASSERT_EQ(parent->allChildren().size(), 1u);
    EXPECT_EQ(parent->allChildren()[0], newChild);
    EXPECT_EQ(dump(newChild), "Style!=old(color!=blue, size!=10, extra!=1)");
    EXPECT_EQ(newChild->source(), "new.kvml:7");
}

TEST(KVMLNode, StaleTagIndexIsNotTrusted)
{
    auto parent = KVMLNode::create("parent");
    std::vector<KVMLNodePtr> items;
    for (int i = 0; i < 50; ++i) {
        items.push_back(KVMLNode::create("Item"));
        parent->addChild(items.back());
    }
    // Changes made to children after the index was built.
    items[10]->setUnique(true);
    items[20]->setTag("Other");

    parent->addChild(KVMLNode::create("Item", std::string("new")));
    EXPECT_EQ(dumpChildren(parent), "Item!=new, Other");
    EXPECT_EQ(parent->getIndex(0)->rawValue(), "new");

    parent->addChild(KVMLNode::create("Other", std::string("o")));
    EXPECT_EQ(dumpChildren(parent), "Item!=new, Other!=o");
}

TEST(KVMLNode, LookupsSkipNullChildrenButIndexesCountThem)
{
    auto parent = KVMLNode::create("parent");
    auto nullChild = KVMLNode::create("a");
    nullChild->setNull(true);
    auto later = KVMLNode::create("a");
    later->setValue("later");
    parent->addChild(nullChild);
    parent->addChild(later);

    EXPECT_EQ(parent->get("a"), later);
    EXPECT_EQ(parent->getIndex(0), nullChild);
    EXPECT_EQ(parent->atIndex(1), later);
    EXPECT_EQ(parent->getIndex(2), nullptr);
    EXPECT_EQ(parent->getIndex(-1), nullptr);
    EXPECT_EQ(parent->children(), KVMLNodeList{ later });
    EXPECT_TRUE(parent->hasChildren());

    parent->removeChild(later);
    EXPECT_EQ(parent->get("a"), nullptr);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_FALSE(parent->hasChildren());
}

TEST(KVMLNode, FailedLookupsNameTheNodeSource)
{
    auto doc = kvmltest::parse("Window\n  id: main\n", "/ui/main.kvui");
    const auto window = doc->at("Window");
    try {
        window->at("missing");
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error in '/ui/main.kvui:1': child node with tag 'missing' not found");
    }
    try {
        window->atIndex(3);
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error in '/ui/main.kvui:1': child node with index '3' not found");
    }
    try {
        KVMLNode::create("bare")->at("x");
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error: child node with tag 'x' not found");
    }
}

TEST(KVMLNode, ReplaceAndRemoveByIdentity)
{
    auto parent = KVMLNode::create("parent");
    auto a = KVMLNode::create("a");
    auto b = KVMLNode::create("b");
    auto c = KVMLNode::create("c");
    parent->addChild(a);
    parent->addChild(b);

    EXPECT_FALSE(parent->replaceChild(c, a));
    EXPECT_TRUE(parent->replaceChild(a, c));
    EXPECT_EQ(dumpChildren(parent), "c, b");
    EXPECT_FALSE(parent->removeChild(KVMLNode::create("b")));
    EXPECT_TRUE(parent->removeChild(c));
    EXPECT_EQ(dumpChildren(parent), "b");
    parent->clear();
    EXPECT_TRUE(parent->allChildren().empty());
}

TEST(KVMLNode, CloneCopyAndMerge)
{
    auto original = KVMLNode::create("Button", true);
    original->setValue("v");
    original->setSource("a.kvui:3");
    original->addChild(KVMLNode::create("text", false));
    original->addChild(KVMLNode::create("text", std::string("unique")));
    auto nullChild = KVMLNode::create("hidden", true);
    nullChild->setNull(true);
    original->addChild(nullChild);

    // Built through addChild the two text nodes are already one; a tree with
    // both is only possible by changing a flag afterwards.
    auto raw = KVMLNode::create("Raw");
    raw->addChild(KVMLNode::create("text", false));
    auto second = KVMLNode::create("text", false);
    raw->addChild(second);
    second->setUnique(true);
    EXPECT_EQ(dump(raw->clone()), "Raw(text!)");

    const auto copyOfOriginal = original->clone();
    EXPECT_NE(copyOfOriginal, original);
    EXPECT_EQ(dump(copyOfOriginal), dump(original));
    EXPECT_EQ(copyOfOriginal->source(), "a.kvui:3");
    EXPECT_NE(copyOfOriginal->getIndex(0), original->getIndex(0));

    auto target = KVMLNode::create("Label", std::string("keep"));
    target->addChild(KVMLNode::create("gone"));
    target->copy(original);
    EXPECT_EQ(dump(target), dump(original));
    EXPECT_EQ(target->source(), "a.kvui:3");

    auto receiver = KVMLNode::create("Label", std::string("mine"));
    receiver->setSource("b.kvui:9");
    receiver->addChild(KVMLNode::create("text", std::string("old")));
    receiver->addChild(KVMLNode::create("width", std::string("5")));
    receiver->merge(original);
    EXPECT_EQ(dump(receiver), "Button!=mine(text!=unique, width!=5, hidden!~)");
    EXPECT_EQ(receiver->source(), "a.kvui:3");

    // Merging a node into itself repeats its own children once.
    auto self = KVMLNode::create("s");
    self->addChild(KVMLNode::create("k"));
    self->merge(self);
    EXPECT_EQ(dump(self), "s(k, k)");
}

TEST(KVMLNode, TypedWritersAddThroughTheReplacementRule)
{
    auto node = KVMLNode::create("settings");
    node->writeAt("fullscreen", true);
    node->writeAt("name", "player");
    node->writeAt("fullscreen", false);
    node->writeIn("first");
    node->writeIn("first");
    EXPECT_EQ(dumpChildren(node), "fullscreen!=false, name!=player, -=first, -=first");
}

TEST(KVMLException, ComposesSourceAndLine)
{
    auto withSource = KVMLDocument::create();
    withSource->setSource("/config.kvml");
    const auto withoutSource = KVMLDocument::create();
    auto node = KVMLNode::create("n");
    node->setSource("/x.kvml:4");

    const std::vector<std::pair<KVMLException, std::string>> cases = {
        { KVMLException(withSource, "bad", 3), "KVML error in '/config.kvml' at line 3: bad" },
        { KVMLException(withSource, "bad", 0), "KVML error in '/config.kvml' at line 0: bad" },
        { KVMLException(withSource, "bad", -1), "KVML error in '/config.kvml': bad" },
        { KVMLException(withoutSource, "bad", 5), "KVML error: bad" },
        { KVMLException(KVMLDocumentPtr(), "bad", 5), "KVML error: bad" },
        { KVMLException(node, "bad"), "KVML error in '/x.kvml:4': bad" },
        { KVMLException(KVMLNodePtr(), "bad"), "KVML error: bad" },
    };
    for (const auto& [e, expected] : cases)
        EXPECT_EQ(e.what(), expected);
}

TEST(KVMLDocument, EmitsOnlyItsChildren)
{
    auto doc = KVMLDocument::create();
    EXPECT_EQ(doc->tag(), "doc");
    EXPECT_EQ(doc->emit(), "\n");
    doc->writeAt("a", "1");
    doc->addChild(KVMLNode::create("b"));
    EXPECT_EQ(doc->emit(), "a: 1\nb\n");
}

TEST(KVMLNode, NodesOutsideSharedPointersCannotReport)
{
    KVMLNode bare;
    EXPECT_THROW(bare.emit(), std::bad_weak_ptr);
}

#include "widgettest.h"

#include "app/core/stats.h"
#include "resources/kvml/kvmlnode.h"
#include "ui/layout/uilayout.h"

#include <map>
#include <set>
#include <sstream>

namespace {

// The tree invariants every operation keeps.
void expectTreeInvariants(const UIWidgetPtr& parent)
{
    SCOPED_TRACE("invariants of " + parent->getId());
    std::set<const UIWidget*> seen;
    const auto& children = parent->getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->getParent(), parent);
        EXPECT_EQ(children[i]->getChildIndex(), static_cast<int>(i) + 1);
        EXPECT_TRUE(seen.insert(children[i].get()).second) << "twice: " << children[i]->getId();
    }
    std::set<const UIWidget*> locked;
    for (const auto& child : parent->getLockedChildren()) {
        EXPECT_TRUE(seen.contains(child.get()));
        EXPECT_TRUE(locked.insert(child.get()).second);
    }
    if (parent->getFocusedChild()) {
        EXPECT_TRUE(seen.contains(parent->getFocusedChild().get()));
    }
    if (!children.empty()) {
        EXPECT_NE(parent->getLayout(), nullptr);
    }
    for (const auto& child : children) {
        if (const auto byId = parent->getChildById(child->getId())) {
            EXPECT_TRUE(seen.contains(byId.get()));
        }
    }
}

std::string childIds(const UIWidgetPtr& parent)
{
    std::string out;
    for (const auto& child : parent->getChildren())
        out += (out.empty() ? "" : " ") + child->getId();
    return out;
}

int widgetNumber(const UIWidgetPtr& widget)
{
    return std::stoi(widget->getId().substr(6));
}

// First line of the plain widget report: live|destroyed|created|lost.
std::vector<long long> widgetCounters()
{
    std::istringstream in(g_stats.getWidgetsInfo(0, false));
    std::string line;
    std::getline(in, line);
    std::vector<long long> values;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');)
        values.push_back(std::stoll(field));
    return values;
}

}

using WidgetCoreTest = WidgetTest;

TEST_F(WidgetCoreTest, NewWidgetsNumberTheirIdsInOrderAndNeverReuseThem)
{
    auto first = makeWidget();
    const int number = widgetNumber(first);
    first.reset();
    auto second = makeWidget();
    auto third = makeWidget();
    EXPECT_EQ(widgetNumber(second), number + 1);
    EXPECT_EQ(widgetNumber(third), number + 2);

    EXPECT_EQ(second->getChildIndex(), -1);
    EXPECT_EQ(second->getPropertyFlags(), FlagExplicitlyEnabled | FlagExplicitlyVisible | FlagFocusable | FlagFirstOnStyle);
    EXPECT_EQ(second->getStates(), 0u);
    EXPECT_EQ(second->getOverflow(), OverflowHidden);
    EXPECT_EQ(second->getRect(), Rect());
    EXPECT_EQ(second->getAutoFocusPolicy(), Fw::AutoFocusLast);
    EXPECT_EQ(second->getLastFocusReason(), Fw::ActiveFocusReason);
    EXPECT_TRUE(second->getStyleName().empty());
}

TEST_F(WidgetCoreTest, SourceNamesTheModuleThatAskedThroughTheLibraries)
{
    // No tail calls: they would leave no frames to look through.
    writeFile("/corelib/ui.lua", "function createInner() local w = UIWidget.create() return w end\n"
                                 "function createWidget() local w = createInner() return w end\n");
    writeFile("/modules/game_bag/bag.lua", "\n\nbag = createWidget()\n");
    g_lua.runScript("/corelib/ui.lua");
    g_lua.runScript("/modules/game_bag/bag.lua");

    const std::string source = runString("return bag:getSource()");
    EXPECT_TRUE(contains(source, "game_bag/bag.lua:3")) << source;
    EXPECT_FALSE(contains(source, "corelib")) << source;
    EXPECT_TRUE(makeWidget()->getSource().empty());
}

TEST_F(WidgetCoreTest, DestroyRaisesOnDestroyDeepestFirstAndBreaksTheTree)
{
    run("order = {}\n"
        "local function note(self) order[#order + 1] = self:getId() end\n"
        "top = UIWidget.create() top:setId('top') top.onDestroy = note\n"
        "mid = UIWidget.create() mid:setId('mid') mid.onDestroy = note top:addChild(mid)\n"
        "leaf = UIWidget.create() leaf:setId('leaf') leaf.onDestroy = note mid:addChild(leaf)\n"
        "side = UIWidget.create() side:setId('side') side.onDestroy = note top:addChild(side)\n");
    auto top = std::dynamic_pointer_cast<UIWidget>((g_lua.getGlobal("top"), g_lua.popObject()));
    ASSERT_TRUE(top);
    std::vector<std::string> callbacks;
    top->addOnDestroyCallback("a", [&] { callbacks.push_back("first"); });
    top->addOnDestroyCallback("a", [&] { callbacks.push_back("second"); });
    top->removeOnDestroyCallback("absent");

    run("top:destroy()");
    EXPECT_EQ(runString("return table.concat(order, ' ')"), "leaf mid side top");
    EXPECT_EQ(callbacks, std::vector<std::string>{ "first" });
    EXPECT_TRUE(top->isDestroyed());
    EXPECT_TRUE(top->getChildren().empty());
    EXPECT_EQ(top->getLayout(), nullptr);
    EXPECT_EQ(runString("return tostring(mid:getParent())"), "nil");
    EXPECT_FALSE(top->isExplicitlyVisible());
    EXPECT_FALSE(top->isExplicitlyEnabled());

    LogCapture log;
    run("top:destroy()");
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "Attempt to destroy widget 'top' (" + top->getSource() + ") two times")) << text;
    EXPECT_EQ(runString("return table.concat(order, ' ')"), "leaf mid side top");
}

TEST_F(WidgetCoreTest, DestroyingAFocusedLockedChildLeavesTheParentClean)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    auto b = makeChild(parent, "b");
    parent->lockChild(b);
    ASSERT_EQ(parent->getFocusedChild(), b);

    b->destroy();
    EXPECT_TRUE(parent->getLockedChildren().empty());
    EXPECT_NE(parent->getFocusedChild(), b);
    EXPECT_EQ(parent->getChildById("b"), nullptr);
    EXPECT_TRUE(a->isExplicitlyEnabled());
    expectTreeInvariants(parent);
}

TEST_F(WidgetCoreTest, OperationsOnAnUnownedWidgetThrowBadWeakPtr)
{
    UIWidget loose;
    auto child = makeWidget();
    EXPECT_THROW(loose.destroy(), std::bad_weak_ptr);
    EXPECT_THROW(loose.addChild(child), std::bad_weak_ptr);
}

TEST_F(WidgetCoreTest, DestroyedTreesLeaveNoLostWidgetsOnceScriptsLetGo)
{
    const auto before = widgetCounters();
    run("local top = UIWidget.create()\n"
        "g_top = top\n"
        "for i = 1, 5 do local c = UIWidget.create() top:addChild(c) c:addChild(UIWidget.create()) end\n"
        "top:destroy()\n"
        "g_top = nil\n");
    g_lua.collectGarbage();
    settle();
    const auto after = widgetCounters();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[3], before[3]);
    EXPECT_EQ(after[2] - before[2], 11);
}

using WidgetTreeTest = WidgetTest;

TEST_F(WidgetTreeTest, SequencesKeepTheInvariantsAfterEveryStep)
{
    auto parent = makeWidget("parent");
    auto other = makeWidget("other");
    std::map<std::string, UIWidgetPtr> made;
    auto widget = [&](const std::string& id) { return made.try_emplace(id, makeWidget(id)).first->second; };

    struct Step
    {
        std::string what;
        std::function<void()> run;
        std::string expected;
    };
    const std::vector<Step> steps = {
        { "add a b c", [&] { parent->addChild(widget("a")); parent->addChild(widget("b")); parent->addChild(widget("c")); }, "a b c" },
        { "insert at 1", [&] { parent->insertChild(1, widget("i1")); }, "i1 a b c" },
        { "insert at 0 appends", [&] { parent->insertChild(0, widget("i0")); }, "i1 a b c i0" },
        { "insert at -1 before the last", [&] { parent->insertChild(-1, widget("im")); }, "i1 a b c im i0" },
        { "insert at 99 appends", [&] { parent->insertChild(99, widget("i99")); }, "i1 a b c im i0 i99" },
        { "remove by index 0 removes nothing", [&] { parent->removeChildByIndex(0); }, "i1 a b c im i0 i99" },
        { "remove by index -1 removes the last", [&] { parent->removeChildByIndex(-1); }, "i1 a b c im i0" },
        { "remove the second", [&] { parent->removeChildByIndex(2); }, "i1 b c im i0" },
        { "setParent moves to another parent", [&] { widget("b")->setParent(other); }, "i1 c im i0" },
        { "setParent back appends", [&] { widget("b")->setParent(parent); }, "i1 c im i0 b" },
        { "nested locks", [&] { parent->lockChild(widget("c")); parent->lockChild(widget("im")); }, "i1 c im i0 b" },
        { "unlock the newest", [&] { parent->unlockChild(widget("im")); }, "i1 c im i0 b" },
        { "move to index 1", [&] { parent->moveChildToIndex(widget("b"), 1); }, "b i1 c im i0" },
        { "raise the first", [&] { parent->raiseChild(widget("b")); }, "i1 c im i0 b" },
        { "raise the last keeps the order", [&] { parent->raiseChild(widget("b")); }, "i1 c im i0 b" },
        { "lower the last", [&] { parent->lowerChild(widget("b")); }, "b i1 c im i0" },
        { "reorder reversed", [&] { parent->reorderChildren({ widget("i0"), widget("im"), widget("c"), widget("i1"), widget("b") }); }, "i0 im c i1 b" },
        { "remove the locked child", [&] { parent->removeChild(widget("c")); }, "i0 im i1 b" },
        { "destroy the children", [&] { parent->destroyChildren(); }, "" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(childIds(parent), step.expected);
        expectTreeInvariants(parent);
        expectTreeInvariants(other);
        settle();
    }
    EXPECT_EQ(other->getChildCount(), 0);
    EXPECT_TRUE(parent->getLockedChildren().empty());
    EXPECT_EQ(parent->getFocusedChild(), nullptr);
    for (const char* id : { "i0", "im", "i1", "b" })
        EXPECT_TRUE(made[id]->isDestroyed()) << id;
    EXPECT_FALSE(made["c"]->isDestroyed());
}

TEST_F(WidgetTreeTest, LocksEnableOnlyTheNewestAndUnlockingAllEnablesEveryChild)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    auto b = makeChild(parent, "b");
    auto c = makeChild(parent, "c");
    c->setEnabled(false);

    parent->lockChild(a);
    parent->lockChild(b);
    EXPECT_EQ(std::vector<bool>({ a->isExplicitlyEnabled(), b->isExplicitlyEnabled(), c->isExplicitlyEnabled() }),
              std::vector<bool>({ false, true, false }));
    EXPECT_TRUE(a->hasState(Fw::DisabledState));

    parent->unlockChild(b);
    EXPECT_EQ(std::vector<bool>({ a->isExplicitlyEnabled(), b->isExplicitlyEnabled(), c->isExplicitlyEnabled() }),
              std::vector<bool>({ true, false, false }));
    EXPECT_EQ(parent->getFocusedChild(), a);

    parent->unlockChild(a);
    EXPECT_TRUE(a->isExplicitlyEnabled() && b->isExplicitlyEnabled() && c->isExplicitlyEnabled());
}

TEST_F(WidgetTreeTest, RemovingTheFocusedChildFocusesThePreviousOneAroundTheEnd)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    auto b = makeChild(parent, "b");
    auto c = makeChild(parent, "c");
    parent->focusChild(a, Fw::MouseFocusReason);
    parent->removeChild(a);
    EXPECT_EQ(parent->getFocusedChild(), c);
    EXPECT_FALSE(a->hasState(Fw::FocusState));
    EXPECT_TRUE(c->hasState(Fw::FocusState));

    parent->setAutoFocusPolicy(Fw::AutoFocusNone);
    parent->removeChild(c);
    EXPECT_EQ(parent->getFocusedChild(), nullptr);
}

TEST_F(WidgetTreeTest, AnExplicitIdBecomesAParentFieldAfterAddChildNotInsertChild)
{
    auto parent = makeWidget("parent");
    auto added = makeWidget("added");
    auto inserted = makeWidget("inserted");
    setGlobal("parent", parent);
    parent->addChild(added);
    parent->insertChild(1, inserted);
    EXPECT_EQ(runString("return tostring(parent.added and parent.added:getId())"), "added");
    EXPECT_EQ(runString("return tostring(parent.inserted)"), "nil");

    parent->removeChild(added);
    EXPECT_EQ(runString("return tostring(parent.added)"), "nil");

    // A field that is not a widget is never taken for a child.
    run("parent.onClick = function() return 'handler' end");
    inserted->setId("onClick");
    EXPECT_EQ(runString("return parent.onClick()"), "handler");
    EXPECT_EQ(parent->getChildById("onClick"), inserted);
}

TEST_F(WidgetTreeTest, SharedIdsKeepTheLaterChildAndRemovalSparesAnotherHolder)
{
    auto parent = makeWidget("parent");
    setGlobal("parent", parent);
    auto first = makeChild(parent, "item");
    auto second = makeChild(parent, "other");
    second->setId("item");
    EXPECT_EQ(parent->getChildById("item"), second);
    EXPECT_EQ(runString("return tostring(parent.item == g_second)"), "false");
    setGlobal("g_second", second);
    EXPECT_EQ(runString("return tostring(parent.item == g_second)"), "true");

    // The earlier child no longer owns the entry or the field.
    parent->removeChild(first);
    EXPECT_EQ(parent->getChildById("item"), second);
    EXPECT_EQ(runString("return tostring(parent.item == g_second)"), "true");

    run("changes = {} function g_second:onIdChange(id) changes[#changes + 1] = id end");
    second->setId("item");
    second->setId("renamed");
    EXPECT_EQ(runString("return table.concat(changes, ' ')"), "renamed");
    EXPECT_EQ(parent->getChildById("item"), nullptr);
    EXPECT_EQ(parent->getChildById("renamed"), second);
    EXPECT_EQ(runString("return tostring(parent.item)"), "nil");
}

TEST_F(WidgetTreeTest, RefusedOperationsChangeNothingAndSayWhy)
{
    auto parent = makeWidget("parent");
    auto child = makeChild(parent, "child");
    auto grandchild = makeChild(child, "grandchild");
    auto stranger = makeWidget("stranger");
    auto destroyed = makeWidget("destroyed");
    destroyed->destroy();

    struct Case
    {
        std::string what;
        std::function<void()> run;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "add null", [&] { parent->addChild(nullptr); }, "attempt to add a null child into a UIWidget" },
        { "add destroyed", [&] { parent->addChild(destroyed); }, "attempt to add a destroyed child into a UIWidget" },
        { "add present", [&] { parent->addChild(child); }, "attempt to add a child again into a UIWidget" },
        { "add an ancestor", [&] { grandchild->addChild(parent); }, "attempt to add a widget into itself or into one of its descendants" },
        { "add itself", [&] { child->addChild(child); }, "attempt to add a widget into itself or into one of its descendants" },
        { "insert null", [&] { parent->insertChild(1, nullptr); }, "attempt to insert a null child into a UIWidget" },
        { "insert present", [&] { parent->insertChild(1, child); }, "attempt to insert a child again into a UIWidget" },
        { "insert itself", [&] { grandchild->insertChild(1, grandchild); }, "attempt to insert a widget into itself or into one of its descendants" },
        { "parent to a descendant", [&] { parent->setParent(grandchild); }, "attempt to set a widget's parent to itself or to one of its descendants" },
        { "remove unknown", [&] { parent->removeChild(stranger); }, "attempt to remove an unknown child from a UIWidget" },
        { "remove null", [&] { parent->removeChild(nullptr); }, "attempt to remove an unknown child from a UIWidget" },
        { "move out of range", [&] { parent->moveChildToIndex(child, 5); }, "moving child to index 5 on parent" },
        { "move unknown", [&] { parent->moveChildToIndex(stranger, 1); }, "cannot find child" },
        { "lower unknown", [&] { parent->lowerChild(stranger); }, "cannot find child" },
        { "raise unknown", [&] { parent->raiseChild(stranger); }, "cannot find child" },
        { "lock unknown", [&] { parent->lockChild(stranger); }, "cannot find child" },
        { "unlock unknown", [&] { parent->unlockChild(stranger); }, "cannot find child" },
        { "reorder too short", [&] { parent->reorderChildren({}); }, "Invalid parameter for reorderChildren" },
        { "reorder a stranger", [&] { parent->reorderChildren({ stranger }); }, "Invalid parameter for reorderChildren" },
        { "reorder a null", [&] { parent->reorderChildren({ nullptr }); }, "Invalid parameter for reorderChildren" },
        { "remove by index 2", [&] { parent->removeChildByIndex(2); }, "" },
        { "remove by index -2", [&] { parent->removeChildByIndex(-2); }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.run();
        const std::string text = log.text();
        if (c.message.empty())
            EXPECT_TRUE(text.empty()) << text;
        else
            EXPECT_TRUE(contains(text, c.message)) << text;
        EXPECT_EQ(childIds(parent), "child");
        EXPECT_EQ(childIds(child), "grandchild");
        EXPECT_EQ(parent->getParent(), nullptr);
        expectTreeInvariants(parent);
        expectTreeInvariants(child);
    }

    // Two copies of one child are no permutation either.
    auto second = makeChild(parent, "second");
    LogCapture log;
    parent->reorderChildren({ child, child });
    EXPECT_TRUE(contains(log.text(), "Invalid parameter for reorderChildren"));
    EXPECT_EQ(childIds(parent), "child second");

    // A destroyed widget takes no child, by either side of the link.
    LogCapture refused;
    destroyed->addChild(stranger);
    stranger->setParent(destroyed);
    EXPECT_TRUE(contains(refused.text(), "attempt to add a child into a destroyed UIWidget")) << refused.text();
    EXPECT_EQ(destroyed->getChildCount(), 0);
    EXPECT_EQ(stranger->getParent(), nullptr);
}

TEST_F(WidgetTreeTest, ChildIndexStatesAreRecomputedOncePerPass)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    // The first raise of a missing handler leaves a script reference until
    // the collector runs; later raises skip the field.
    parent->updateLayout();
    settle();
    g_lua.collectGarbage();
    // b and c will hold their parent too.
    const long owners = parent.use_count() + 2;

    auto b = makeWidget("b");
    auto c = makeWidget("c");
    parent->insertChild(1, b);
    parent->insertChild(1, c);
    parent->moveChildToIndex(a, 1);
    parent->raiseChild(c);
    // One deferred event holds the parent, however many changes were made.
    EXPECT_EQ(parent.use_count(), owners + 1);
    EXPECT_TRUE(parent->hasProperty(FlagChildIndexStatesPending));

    settle();
    EXPECT_EQ(parent.use_count(), owners);
    EXPECT_FALSE(parent->hasProperty(FlagChildIndexStatesPending));
    EXPECT_EQ(childIds(parent), "a b c");
    const auto stateBits = [](const UIWidgetPtr& w) {
        return std::vector<bool>{ w->hasState(Fw::FirstState), w->hasState(Fw::MiddleState), w->hasState(Fw::LastState),
                                  w->hasState(Fw::AlternateState) };
    };
    EXPECT_EQ(stateBits(a), std::vector<bool>({ true, false, false, true }));
    EXPECT_EQ(stateBits(b), std::vector<bool>({ false, true, false, false }));
    EXPECT_EQ(stateBits(c), std::vector<bool>({ false, false, true, true }));
}

TEST_F(WidgetTreeTest, AddChildUpdatesThePreviousLastChildAtOnce)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    EXPECT_TRUE(a->hasState(Fw::LastState));
    auto b = makeChild(parent, "b");
    EXPECT_FALSE(a->hasState(Fw::LastState));
    EXPECT_TRUE(b->hasState(Fw::LastState));
    EXPECT_TRUE(makeWidget()->getStates() == 0u);
}

TEST_F(WidgetTreeTest, TheManagerHearsAppearAndDisappear)
{
    auto parent = makeWidget("parent");
    auto child = makeChild(parent, "child");
    parent->removeChild(child);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].kind, UIManager::Notice::Appear);
    EXPECT_EQ(notices[1].kind, UIManager::Notice::Disappear);
    EXPECT_EQ(notices[1].widget, child.get());
}

using WidgetLookupTest = WidgetTest;

TEST_F(WidgetLookupTest, ChildrenByIndexAndNeighbours)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    auto b = makeChild(parent, "b");
    auto c = makeChild(parent, "c");
    const std::vector<std::pair<int, std::string>> table = {
        { 1, "a" }, { 3, "c" }, { 4, "nil" }, { 0, "nil" }, { -1, "c" }, { -3, "a" }, { -4, "nil" },
    };
    for (const auto& [index, id] : table)
        EXPECT_EQ(ids({ parent->getChildByIndex(index) }), id) << index;
    EXPECT_EQ(parent->getChildAfter(c), nullptr);
    EXPECT_EQ(parent->getChildAfter(a), b);
    EXPECT_EQ(parent->getChildBefore(a), nullptr);
    EXPECT_EQ(parent->getChildBefore(c), b);
    EXPECT_EQ(c->getRootParent(), parent);
    EXPECT_EQ(parent->getRootParent(), parent);
}

TEST_F(WidgetLookupTest, PointLookupsSkipPhantomsAndStopAtClippingPadding)
{
    auto window = makeWidget("window", Rect(0, 0, 200, 200));
    auto button = makeChild(window, "button", Rect(10, 10, 50, 20));
    auto label = makeChild(window, "label", Rect(10, 10, 50, 20));
    label->setPhantom(true);

    EXPECT_EQ(window->recursiveGetChildByPos({ 20, 15 }, false), button);
    EXPECT_EQ(window->recursiveGetChildByPos({ 20, 15 }, true), label);
    EXPECT_EQ(ids(window->recursiveGetChildrenByPos({ 20, 15 })), "label button");

    // A child sticking out of a clipping panel is found only inside its padding.
    auto panel = makeChild(window, "panel", Rect(100, 100, 50, 50));
    panel->setPadding({ 5, 5, 5, 5 });
    auto outside = makeChild(panel, "outside", Rect(140, 140, 40, 40));
    EXPECT_EQ(window->recursiveGetChildByPos({ 170, 170 }, false), outside);
    panel->setClipping(true);
    EXPECT_EQ(window->recursiveGetChildByPos({ 170, 170 }, false), nullptr);
    EXPECT_EQ(window->recursiveGetChildByPos({ 147, 147 }, false), panel);
    EXPECT_EQ(window->recursiveGetChildByPos({ 144, 144 }, false), outside);
    EXPECT_TRUE(window->recursiveGetChildrenByPos({ 170, 170 }).empty());

    // Margins widen the margin lookup only; hidden children are never hit.
    button->setMargin({ 0, 0, 0, 5 });
    EXPECT_EQ(ids(window->recursiveGetChildrenByMarginPos({ 7, 15 })), "button");
    EXPECT_TRUE(window->recursiveGetChildrenByPos({ 7, 15 }).empty());
    label->setVisible(false);
    EXPECT_EQ(window->getChildByPos({ 20, 15 }), button);
    EXPECT_EQ(window->getChildByPos({ 250, 15 }), nullptr);
}

TEST_F(WidgetLookupTest, RecursiveLookupsVisitInTheirOwnOrders)
{
    auto root = makeWidget("root");
    auto a = makeChild(root, "A");
    auto a1 = makeChild(a, "A1");
    auto b = makeChild(root, "B");
    auto deep = makeChild(a1, "B");
    EXPECT_EQ(ids(root->recursiveGetChildren()), "B A1 A B");
    EXPECT_EQ(root->recursiveGetChildById("B"), b);
    EXPECT_EQ(a1->recursiveGetChildById("B"), deep);
    EXPECT_EQ(deep->backwardsGetWidgetById("A"), a);
    EXPECT_EQ(deep->backwardsGetWidgetById("missing"), nullptr);

    auto style = KVMLNode::create("Panel");
    a->setStyleFromNode(style);
    deep->setStyleFromNode(style);
    EXPECT_EQ(ids(root->recursiveGetChildrenByStyleName("Panel")), "A B");
    EXPECT_EQ(root->getChildByStyleName("Panel"), a);

    // States: children without the state are skipped with their subtree.
    EXPECT_EQ(ids(root->recursiveGetChildrenByState(Fw::LastState)), "B");
    EXPECT_EQ(root->recursiveGetChildByState(Fw::FirstState, false), deep);
    EXPECT_EQ(root->getChildByState(Fw::InvalidState), nullptr);
    EXPECT_TRUE(root->recursiveGetChildrenByState(Fw::InvalidState).empty());

    g_ui.setHoveredWidget(deep);
    EXPECT_EQ(root->getHoveredChild(), b);
    g_ui.setHoveredWidget(nullptr);
    EXPECT_EQ(root->getHoveredChild(), nullptr);
}

namespace {

std::string nodeIds(const HtmlNodePtr& node)
{
    std::string out;
    for (const auto& child : node->children)
        out += (out.empty() ? "" : " ") + child->getAttr("id");
    return out;
}

}

using WidgetHtmlTest = HtmlWidgetTest;

TEST_F(WidgetHtmlTest, DuplicateElementIdsTakeTheHtmlIdWithAWarning)
{
    auto body = makeHtmlWidget("body");
    auto first = makeHtmlWidget("buy");
    auto second = makeHtmlWidget("buy");
    auto plain = makeHtmlWidget("");
    const std::string plainId = plain->getId();
    body->addChild(first);
    body->addChild(second);
    body->addChild(plain);
    body->getHtmlNode()->idIndex.insert_or_assign("buy", first->getHtmlNode());

    first->assignHtmlId();
    EXPECT_EQ(first->getId(), "buy");

    LogCapture log;
    second->assignHtmlId();
    EXPECT_EQ(second->getId(), second->getHtmlId());
    EXPECT_TRUE(contains(second->getHtmlId(), "html_"));
    EXPECT_TRUE(contains(log.text(), "[game_shop] Duplicate id 'buy' detected. Widget id reassigned to '" +
                                         second->getHtmlId() + "'."))
        << log.text();

    plain->assignHtmlId();
    EXPECT_EQ(plain->getId(), plainId);
    EXPECT_EQ(std::stoi(plain->getHtmlId().substr(5)), std::stoi(second->getHtmlId().substr(5)) + 1);
}

TEST_F(WidgetHtmlTest, HtmlNodesFollowTheChildOrder)
{
    auto body = makeHtmlWidget("body");
    auto a = makeHtmlWidget("a");
    auto b = makeHtmlWidget("b");
    auto c = makeHtmlWidget("c");
    body->addChild(a);
    body->addChild(b);
    body->insertChild(1, c);
    EXPECT_EQ(nodeIds(body->getHtmlNode()), "c a b");
    body->moveChildToIndex(c, 3);
    EXPECT_EQ(nodeIds(body->getHtmlNode()), "a b c");
    body->lowerChild(b);
    EXPECT_EQ(nodeIds(body->getHtmlNode()), "b a c");
    body->raiseChild(b);
    body->reorderChildren({ c, b, a });
    EXPECT_EQ(nodeIds(body->getHtmlNode()), "c b a");
    body->removeChild(b);
    EXPECT_EQ(nodeIds(body->getHtmlNode()), "c a");
}

TEST_F(WidgetHtmlTest, NodeEditsReachTheWidgetBoundToTheNode)
{
    auto body = makeHtmlWidget("body");
    auto item = makeHtmlWidget("item");
    const HtmlNodePtr node = body->getHtmlNode();
    EXPECT_EQ(std::static_pointer_cast<UIWidget>(node->widget), body);

    // An insertion below a node gives its widget a fresh html id.
    node->appendChild(item->getHtmlNode());
    const std::string first = body->getHtmlId();
    EXPECT_TRUE(first.starts_with("html_"));
    EXPECT_EQ(body->getId(), "body");
    node->prependChild(makeHtmlNode("other"));
    EXPECT_NE(body->getHtmlId(), first);

    body->addChild(item);
    body->destroy();
    // The destroyed child's node left the document; the other one stays.
    EXPECT_EQ(item->getHtmlNode(), nullptr);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0]->getAttr("id"), "other");
}

TEST_F(WidgetTreeTest, TreesStopAtTheDepthBoundHoweverTheyAreBuilt)
{
    // A script that nests widgets one inside the other is refused at the
    // bound, with its line.
    LogCapture log;
    run("local top = UIWidget.create()\n"
        "local w = top\n"
        "refusedAt = nil\n"
        "for level = 2, 100000 do\n"
        "  local c = UIWidget.create()\n"
        "  c:setParent(w)\n"
        "  if c:getParent() ~= w then refusedAt = level; c:destroy(); break end\n"
        "  w = c\n"
        "end\n"
        "deepest = w\n"
        "top:destroy()\n");
    EXPECT_EQ(runString("return tostring(refusedAt)"), "257");
    EXPECT_TRUE(contains(log.text(), "nests widgets deeper than 256 levels")) << log.text();

    // Built from the bottom up, the subtree's own height counts.
    UIWidgetPtr top = makeWidget("level1");
    for (int level = 2; level <= 256; ++level) {
        auto above = makeWidget("level" + std::to_string(level));
        above->addChild(top);
        top = above;
    }
    auto one = makeWidget("one");
    LogCapture refused;
    one->addChild(top);
    EXPECT_FALSE(one->hasChild(top));
    EXPECT_TRUE(contains(refused.text(), "attempt to add 'level256' into 'one' nests widgets deeper than 256 levels"));
    top->setParent(one);
    EXPECT_EQ(top->getParent(), nullptr);

    // States still reach the deepest widget in one walk down.
    UIWidgetPtr deepest = top;
    while (deepest->hasChildren())
        deepest = deepest->getFirstChild();
    top->setVisible(false);
    EXPECT_TRUE(deepest->hasState(Fw::HiddenState));
    top->setVisible(true);
    top->setEnabled(false);
    EXPECT_FALSE(deepest->hasState(Fw::HiddenState));
    EXPECT_TRUE(deepest->hasState(Fw::DisabledState));
    top->destroy();
    one->destroy();
}

TEST_F(WidgetTreeTest, ASubtreeMovedUnderANewParentTakesItsLevelsAndInheritedStates)
{
    // Built under a top of its own, focused all the way down: active.
    auto top = makeWidget("top");
    auto middle = makeChild(top, "middle");
    auto leaf = makeChild(middle, "leaf");
    middle->focus();
    leaf->focus();
    ASSERT_TRUE(leaf->hasState(Fw::ActiveState));

    auto hiddenParent = makeWidget("hiddenParent");
    hiddenParent->setVisible(false);
    auto disabledParent = makeChild(makeWidget("outer"), "disabledParent");
    disabledParent->setEnabled(false);
    struct Case
    {
        UIWidgetPtr parent;
        size_t leafLevels;
        bool hidden;
        bool disabled;
    };
    for (const Case& c : { Case{ hiddenParent, 4, true, false }, Case{ disabledParent, 5, false, true } }) {
        SCOPED_TRACE(c.parent->getId());
        c.parent->addChild(top);
        EXPECT_EQ(leaf->levelsFromTop(), c.leafLevels);
        // The new parent does not focus the top, so nothing below is active.
        for (const auto& widget : { top, middle, leaf }) {
            EXPECT_FALSE(widget->hasState(Fw::ActiveState)) << widget->getId();
            EXPECT_EQ(widget->hasState(Fw::HiddenState), c.hidden) << widget->getId();
            EXPECT_EQ(widget->hasState(Fw::DisabledState), c.disabled) << widget->getId();
        }
        // A leaf is nobody's ancestor, a moved top still is.
        LogCapture log;
        leaf->addChild(c.parent);
        EXPECT_TRUE(contains(log.text(), "attempt to add a widget into itself or into one of its descendants")) << log.text();
        c.parent->removeChild(top);
        EXPECT_EQ(leaf->levelsFromTop(), 3u);
        EXPECT_TRUE(leaf->hasState(Fw::ActiveState));
        EXPECT_FALSE(leaf->hasState(Fw::HiddenState) || leaf->hasState(Fw::DisabledState));
    }
}

TEST_F(WidgetTreeTest, AChildMovedByAddChildKeepsItsIndexInTheNewParent)
{
    auto first = makeWidget("first");
    auto second = makeWidget("second");
    makeChild(second, "other");
    auto moved = makeChild(first, "moved");
    makeChild(first, "stays");
    second->addChild(moved);
    EXPECT_EQ(childIds(first), "stays");
    EXPECT_EQ(childIds(second), "other moved");
    expectTreeInvariants(first);
    expectTreeInvariants(second);
    second->insertChild(1, first->getChildById("stays"));
    EXPECT_EQ(childIds(second), "stays other moved");
    expectTreeInvariants(first);
    expectTreeInvariants(second);
}

// The widget, layout, text-edit and UI-manager tables as scripts use them,
// on the widget harness with the whole framework registration.

#include "app/core/eventdispatcher.h"
#include "resources/config/config.h"
#include "script/api/framework/applicationapi.h"
#include "script/luatest.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uigridlayout.h"
#include "ui/layout/uihorizontallayout.h"
#include "ui/manager/uimanager.h"
#include "ui/layout/uiverticallayout.h"
#include "ui/widgettest.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

// Counts text layout rebuilds; outside any namespace so that its script
// class name is its plain name.
class TextLayoutProbe : public UIWidget
{
public:
    void updateTextLayout() override
    {
        ++rebuilds;
        UIWidget::updateTextLayout();
    }
    int rebuilds{ 0 };
};

namespace {

std::string readTestData(const std::string& file)
{
    std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/script_api/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The widget harness with the whole framework registration in place of the
// UI steps alone: the scripts see every table as modules do.
class WidgetApiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        LuaTest::SetUp();
        script::registerFrameworkApi();
        g_ui.init();
        g_lua.registerClass("TextLayoutProbe", "UIWidget");
        // Fields scripts have no getter for.
        g_lua.registerSingletonClass("WidgetProbe");
        probe("imageDrawOrder", [](const UIWidget& w) { return static_cast<int>(w.getImageDrawOrder()); });
        probe("iconDrawOrder", [](const UIWidget& w) { return static_cast<int>(w.getIconDrawOrder()); });
        probe("borderDrawOrder", [](const UIWidget& w) { return static_cast<int>(w.getBorderDrawOrder()); });
        probe("textOverflowLength", [](const UIWidget& w) { return static_cast<int>(w.getTextOverflowLength()); });
    }

    void TearDown() override
    {
        for (const auto& made : m_made) {
            if (const auto widget = made.lock(); widget && !widget->isDestroyed())
                widget->destroy();
        }
        // Widgets the scripts made and left: collected with the state.
        g_lua.collectGarbage();
        settle();
        g_ui.terminate();
        settle();
        LuaTest::TearDown();
    }

    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass)
            g_dispatcher.poll();
    }

    template<typename T>
    std::shared_ptr<T> track(std::shared_ptr<T> widget)
    {
        m_made.push_back(widget);
        return widget;
    }

    UIWidgetPtr makeWidget(const std::string& id, const Rect& rect = {})
    {
        auto widget = track(std::make_shared<UIWidget>());
        widget->setId(id);
        widget->setRect(rect);
        return widget;
    }

    UIWidgetPtr makeChild(const UIWidgetPtr& parent, const std::string& id, const Rect& rect = {})
    {
        auto widget = makeWidget(id, rect);
        parent->addChild(widget);
        return widget;
    }

    static void setGlobal(const std::string& name, const UIWidgetPtr& widget)
    {
        g_lua.pushObject(widget);
        g_lua.setGlobal(name);
    }

    static void probe(const char* name, int (*read)(const UIWidget&))
    {
        g_lua.bindSingletonFunction("WidgetProbe", name, [read](LuaInterface* lua) {
            const auto widget = lua->castValue<UIWidgetPtr>(1);
            lua->clearStack();
            lua->pushInteger(widget ? read(*widget) : -1);
            return 1;
        });
    }

    // Runs the code protected; the error text, empty when it ran.
    static std::string runError(const std::string& code)
    {
        load(code);
        lua_State* L = g_lua.getCurrentState();
        const int rc = lua_pcall(L, 0, 0, 0);
        if (rc == 0)
            return {};
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }

private:
    std::vector<std::weak_ptr<UIWidget>> m_made;
};

TEST_F(WidgetApiTest, ScriptCasesHold)
{
    ASSERT_EQ(run(readTestData("widget_api_test.lua"), "=widget_api_test"), 0);
    lua_State* L = g_lua.getCurrentState();
    g_lua.getGlobal("failures");
    ASSERT_TRUE(lua_istable(L, -1));
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(WidgetApiTest, MarginSettersAskAFlexContainerForItsHtmlUpdate)
{
    const auto flex = makeWidget("flex");
    bindHtmlNode(flex, makeHtmlNode("flex"));
    flex->setDisplay(DisplayFlex);
    const auto item = makeChild(flex, "item");
    const auto absolute = makeChild(flex, "absolute");
    absolute->setPositionType(PositionAbsolute);
    settle();
    ASSERT_FALSE(flex->hasProperty(FlagHtmlUpdatePending));
    setGlobal("item", item);
    setGlobal("absolute", absolute);

    run("absolute:setMarginTop(4)");
    EXPECT_EQ(absolute->getMarginTop(), 4);
    EXPECT_FALSE(flex->hasProperty(FlagHtmlUpdatePending)) << "an absolute item does not take part in the flex layout";
    run("item:setMarginTop(3)");
    EXPECT_TRUE(flex->hasProperty(FlagHtmlUpdatePending));
    settle();
    // A block parent is not asked.
    flex->setDisplay(DisplayBlock);
    settle();
    run("item:setMarginHorizontal(2)");
    EXPECT_FALSE(flex->hasProperty(FlagHtmlUpdatePending));
    EXPECT_EQ(item->getMargin().left, 2);
    EXPECT_EQ(item->getMargin().right, 2);
    EXPECT_EQ(item->getMargin().top, 3);
}

TEST_F(WidgetApiTest, TextAutoResizeRebuildsOnlyOnChange)
{
    auto probe = track(std::make_shared<TextLayoutProbe>());
    g_lua.pushObject(probe);
    g_lua.setGlobal("probe");
    probe->setTextAutoResize(true);
    probe->rebuilds = 0;
    run("probe:setTextAutoResize(true)");
    EXPECT_EQ(probe->rebuilds, 0) << "both flags already set";
    run("probe:setTextAutoResize(false)");
    EXPECT_EQ(probe->rebuilds, 1);
    EXPECT_FALSE(probe->hasProperty(FlagTextHorizontalAutoResize));
    EXPECT_FALSE(probe->hasProperty(FlagTextVerticalAutoResize));
    EXPECT_EQ(runString("return probe:getClassName()"), "TextLayoutProbe");
}

TEST_F(WidgetApiTest, KindQueriesAnswerPerLayoutClass)
{
    struct Row
    {
        const char* layoutClass;
        bool anchor, box, horizontal, vertical, grid;
    };
    const Row rows[] = {
        { "UIBoxLayout", false, true, false, false, false },
        { "UIVerticalLayout", false, true, false, true, false },
        { "UIHorizontalLayout", false, true, true, false, false },
        { "UIGridLayout", false, false, false, false, true },
        { "UIAnchorLayout", true, false, false, false, false },
        { "UIMapAnchorLayout", true, false, false, false, false },
    };
    const std::map<std::string, std::function<UILayoutPtr()>> make = {
        { "UIBoxLayout", [] { return std::make_shared<UIBoxLayout>(nullptr); } },
        { "UIVerticalLayout", [] { return std::make_shared<UIVerticalLayout>(nullptr); } },
        { "UIHorizontalLayout", [] { return std::make_shared<UIHorizontalLayout>(nullptr); } },
        { "UIGridLayout", [] { return std::make_shared<UIGridLayout>(nullptr); } },
        { "UIAnchorLayout", [] { return std::make_shared<UIAnchorLayout>(nullptr); } },
    };
    int checked = 0;
    for (const auto& row : rows) {
        const auto maker = make.find(row.layoutClass);
        if (maker == make.end()) {
            // The game layer's anchor layout comes with the client registration.
            EXPECT_EQ(runString(std::string("return tostring(") + row.layoutClass + ")"), "nil");
            continue;
        }
        g_lua.pushObject(maker->second());
        g_lua.setGlobal("layout");
        EXPECT_EQ(runString("return layout:getClassName()"), row.layoutClass);
        const std::string answers =
            runString("return table.concat({ tostring(layout:isUIAnchorLayout()), tostring(layout:isUIBoxLayout()), "
                      "tostring(layout:isUIHorizontalLayout()), tostring(layout:isUIVerticalLayout()), "
                      "tostring(layout:isUIGridLayout()) }, ' ')");
        auto text = [](bool value) { return value ? "true" : "false"; };
        EXPECT_EQ(answers, std::string(text(row.anchor)) + " " + text(row.box) + " " + text(row.horizontal) + " " +
                               text(row.vertical) + " " + text(row.grid))
            << row.layoutClass;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
    // The grid's own table holds the query once more; the box names stay off
    // the grid and anchor layouts.
    EXPECT_EQ(runString("return tostring(rawget(UIGridLayout, 'isUIGridLayout') ~= nil) .. ' ' .. "
                        "tostring(UIGridLayout.setSpacing) .. ' ' .. tostring(UIAnchorLayout.setFitChildren)"),
              "true nil nil");
}

TEST_F(WidgetApiTest, LayoutFactoriesReadTheirParent)
{
    g_lua.pushObject(std::make_shared<Config>());
    g_lua.setGlobal("config");
    EXPECT_EQ(runString("local w = UIWidget.create() "
                        "return tostring(UIVerticalLayout.create(w):getParentWidget() == w) .. ' ' .. "
                        "tostring(UIVerticalLayout.create(nil):getParentWidget()) .. ' ' .. "
                        "tostring(UIVerticalLayout.create(config):getParentWidget()) .. ' ' .. "
                        "UIAnchorLayout.create():getClassName() .. ' ' .. UIWidget.create(1, 2):getClassName()"),
              "true nil nil UIAnchorLayout UIWidget");
    const std::string error = runError("UIVerticalLayout.create(5)");
    EXPECT_NE(error.find("attempt to cast a 'number' lua value to 'std::shared_ptr<UIWidget>'"), std::string::npos) << error;
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(WidgetApiTest, AnchorLayoutPlacesByItsOwnFunctions)
{
    const auto parent = makeWidget("parent", Rect(0, 0, 100, 80));
    const auto layout = std::make_shared<UIAnchorLayout>(parent);
    parent->setLayout(layout);
    const auto child = makeChild(parent, "child", Rect(0, 0, 10, 10));
    setGlobal("child", child);
    g_lua.pushObject(layout);
    g_lua.setGlobal("layout");
    run("layout:fill(child, 'parent') layout:update()");
    EXPECT_EQ(child->getRect(), Rect(0, 0, 100, 80));
    run("layout:removeAnchors(child) layout:centerIn(child, 'parent') child:resize(10, 10) layout:update()");
    EXPECT_EQ(child->getRect(), Rect(45, 35, 10, 10));
    EXPECT_EQ(runString("return tostring(child:hasAnchoredLayout())"), "true");
}

// Every class-table function called with nil for the object, then on a live
// object with nil for every argument: the nil-object warning and default, a
// cast error or a no-op, never a crash.
TEST_F(WidgetApiTest, NilSweepOverTheClassTables)
{
    run(R"lua(
sweep = {}
local function fresh(class)
  local parent = UIWidget.create()
  if class == 'UILayout' or class == 'UIAnchorLayout' then return UIAnchorLayout.create(parent), parent end
  if class == 'UIBoxLayout' or class == 'UIVerticalLayout' then return UIVerticalLayout.create(parent), parent end
  if class == 'UIHorizontalLayout' or class == 'UIGridLayout' then return _G[class].create(parent), parent end
  local w = _G[class].create()
  parent:addChild(w)
  w:addChild(UIWidget.create())
  return w, parent
end
local allowed = { 'attempt to cast', 'attempt to set a nil layout to a widget' }
for _, class in ipairs({ 'UIWidget', 'UILayout', 'UIBoxLayout', 'UIVerticalLayout', 'UIHorizontalLayout',
                         'UIGridLayout', 'UIAnchorLayout', 'UITextEdit', 'UIQrCode', 'UIParticles' }) do
  local names = {}
  for name, f in pairs(_G[class]) do
    if type(f) == 'function' and name ~= 'create' then table.insert(names, name) end
  end
  table.sort(names)
  for _, name in ipairs(names) do
    local f = _G[class][name]
    local function expect(what, ok, err)
      if ok then return end
      for _, text in ipairs(allowed) do
        if tostring(err):find(text, 1, true) then return end
      end
      table.insert(sweep, class .. '.' .. name .. ' with ' .. what .. ': ' .. tostring(err))
    end
    expect('nil object', pcall(f))
    local object, parent = fresh(class)
    expect('nil arguments', pcall(f, object, nil, nil, nil, nil, nil, nil))
    parent:destroy()
    -- A call that took the object out of its parent leaves it to us.
    if not class:find('Layout') and not object:isDestroyed() then object:destroy() end
  end
end
)lua");
    EXPECT_EQ(g_lua.stackSize(), 0);
    lua_State* L = g_lua.getCurrentState();
    g_lua.getGlobal("sweep");
    ASSERT_TRUE(lua_istable(L, -1));
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    settle();
}

// A hook that drops the last script references to its widget while a bound
// method of that widget still runs: the method finishes on a live object
// (ASan sees any use after free) and the widget goes once the call is over.
// The hook releases both the caller's userdata and its own `self`. Geometry
// events are left out: they run later from the dispatcher, which holds the
// widget itself.
TEST_F(WidgetApiTest, HookReleasingTheLastReferenceLeavesTheMethodALiveObject)
{
    constexpr const char* Release = "function(self) hooked = true UIWidget_mt.__gc(self) UIWidget_mt.__gc(w) end";
    const struct { const char* field; const char* trigger; } cases[] = {
        { "onStyleApply", "w:applyStyle({ width = 10, height = 12 })" },
        { "onStyleApply", "w:mergeStyle({ width = 10 })" },
        { "onStyleApply", "w:setStyleFromNode({ height = 12 })" },
        { "onTextChange", "w:setText('changed')" },
        { "onIdChange", "w:setId('renamed')" },
        { "onVisibilityChange", "w:hide()" },
        { "onEnabled", "w:setEnabled(false)" },
        { "onCheckChange", "w:setChecked(true)" },
        { "onDestroy", "w:destroy()" },
    };
    for (const auto& hook : cases) {
        SCOPED_TRACE(std::string(hook.field) + ": " + hook.trigger);
        // The widget in `w` is the only reference there is.
        run("w = UIWidget.create() hooked = false w:setVisible(true) w." + std::string(hook.field) + " = " + Release);
        g_lua.getGlobal("w");
        const std::weak_ptr<LuaObject> watched = g_lua.toObject(-1);
        g_lua.pop();
        ASSERT_FALSE(watched.expired());

        EXPECT_EQ(runError(std::string(hook.trigger) + " w = nil"), "");
        EXPECT_EQ(runString("return tostring(hooked)"), "true") << "the hook did not run";
        // Work the widget posted for later holds it until it has run.
        settle();
        EXPECT_TRUE(watched.expired()) << "nothing but the call held the widget";
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

}

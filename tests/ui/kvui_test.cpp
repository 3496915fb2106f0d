#include "uimanager_fixture.h"

#include "app/stdext/thread.h"
#include "resources/kvml/kvmlnode.h"

#include <functional>

namespace {

class KvuiTest : public UiRootFixture<WidgetTest>
{
protected:
    void SetUp() override
    {
        UiRootFixture::SetUp();
        // Widget classes as script modules define them.
        run("UIPanel = {}\n"
            "function UIPanel.create()\n"
            "  local w = UIWidget.create()\n"
            "  w.onCreate = function(self) hear('create:' .. tostring(self:getParent() and self:getParent():getId()) .. "
            "':' .. self:getStyleName()) end\n"
            "  w.onSetup = function(self) hear('setup:' .. self:getId() .. ':' .. self:getChildCount()) end\n"
            "  return w\n"
            "end\n"
            "UIEmpty = { create = function() end }\n"
            "UINumber = { create = function() return 5 end }\n");
    }

    static std::string childIds(const UIWidgetPtr& widget)
    {
        std::string out;
        for (const auto& child : widget->getChildren())
            out += (out.empty() ? "" : " ") + child->getId();
        return out;
    }
};

}

TEST_F(KvuiTest, FilesDeclareStylesAndBuildTheirMainWidget)
{
    writeFile("/ui/window.kvui", "&gap: 4\n"
                                 "Row < UIPanel\n"
                                 "  height: 10\n"
                                 "UIPanel\n"
                                 "  id: window\n"
                                 "  margin-top: $gap\n"
                                 "  Row\n"
                                 "    id: first\n"
                                 "  Row\n"
                                 "    id: second\n"
                                 "    UIPanel\n"
                                 "      id: inner\n");
    const UIWidgetPtr window = g_ui.loadUI("/ui/window", g_ui.getRootWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getParent(), g_ui.getRootWidget());
    EXPECT_EQ(childIds(window), "first second");
    EXPECT_EQ(childIds(window->getChildById("second")), "inner");
    EXPECT_EQ(window->getChildById("first")->getRect().height(), 10);
    EXPECT_EQ(window->getMargin().top, 4);
    // onCreate: attached, not yet styled; onSetup: after every descendant.
    EXPECT_EQ(heard(), "create:root: create:window: setup:first:0 create:window: create:second: setup:inner:0 "
                       "setup:second:1 setup:window:2");
    // The kept style holds properties only.
    EXPECT_EQ(window->getStyle()->get("Row"), nullptr);
    EXPECT_EQ(g_ui.getGlobalVariables().at("gap"), "4");
}

TEST_F(KvuiTest, TheSystemVariantWinsOverTheDeviceVariant)
{
    EXPECT_EQ(variantUiPath("/modules/game_textwindow/textwindow.kvui", "desktop"),
              "/modules/game_textwindow/textwindow.desktop");
    EXPECT_EQ(variantUiPath("/mod.d/window", "linux"), "/mod.d/window.linux");

    g_platform.setDevice({ DeviceDesktop, OsLinux });
    writeFile("/ui/panel.kvui", "UIPanel\n  id: plain\n");
    writeFile("/ui/panel.desktop.kvui", "UIPanel\n  id: desktop\n");
    writeFile("/ui/panel.linux.kvui", "UIPanel\n  id: linux\n");
    EXPECT_EQ(g_ui.loadUI("/ui/panel", nullptr)->getId(), "linux");

    // A variant of styles only changes styles and keeps the file's widget.
    writeFile("/ui/styled.kvui", "Tag < UIPanel\n  id: base\nTag\n");
    writeFile("/ui/styled.desktop.kvui", "Tag < UIPanel\n  id: fromdevice\n");
    EXPECT_EQ(g_ui.loadUI("/ui/styled.kvui", nullptr)->getId(), "fromdevice");
}

TEST_F(KvuiTest, ThePendingChildIndexPlacesOneWidget)
{
    const auto parent = child(g_ui.getRootWidget(), "parent", Rect());
    for (const char* id : { "a", "b", "c" })
        makeChild(parent, id);
    parent->setHtmlInsertIndex(2);
    const UIWidgetPtr made = g_ui.loadUIFromString("UIPanel\n  id: made\n  UIPanel\n    id: x\n  UIPanel\n    id: y\n",
                                                   parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(childIds(parent), "a made b c");
    EXPECT_EQ(parent->getHtmlInsertIndex(), -1);
    EXPECT_EQ(childIds(made), "x y");
}

TEST_F(KvuiTest, ChildDeclarationsWithAColonAreProperties)
{
    const UIWidgetPtr made = g_ui.loadUIFromString("UIPanel\n  UIPanel:\n    id: never\n", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getChildCount(), 0);
}

TEST_F(KvuiTest, FailuresLogTheirMessageAndGiveNothing)
{
    writeFile("/ui/two.kvui", "UIPanel\nUIPanel\n");
    writeFile("/ui/onlystyles.kvui", "&x: 1\nLonely < UIPanel\n");
    writeFile("/ui/emptytag.kvui", "Good < UIPanel\n\"\"\n");
    writeFile("/ui/deep.kvui", "UIPanel\n  id: outer\n  UIPanel\n    id: ok\n  Unknown\n");
    struct Case
    {
        std::function<UIWidgetPtr()> load;
        const char* message;
    };
    const std::vector<Case> cases{
        { [] { return g_ui.loadUI("/ui/two", nullptr); },
          "Failed to load UI from '/ui/two': cannot have multiple main widgets in kvui files" },
        { [] { return g_ui.loadUI("/ui/missing", nullptr); }, "Failed to load UI from '/ui/missing': " },
        { [] { return g_ui.loadUI("/ui/deep", nullptr); }, "'Unknown' is not a defined style" },
        { [] { return g_ui.loadUIFromString("UIPanel\nUIPanel\n", nullptr); },
          "Failed to load UI from string: cannot have multiple main widgets in kvui files" },
        { [] { return g_ui.loadUIFromString("Bad < Nowhere\n", nullptr); },
          "Failed to load UI from string: base style 'Nowhere', is not defined" },
        { [] { return g_ui.loadUIFromString("X < < UIPanel\n", nullptr); }, "not a valid style declaration" },
        { [] { return g_ui.loadUIFromString("UIPanel\n\tbad: [\n", nullptr); }, "(string)" },
        { [] { return g_ui.createWidget("UIEmpty", nullptr); },
          "Failed to create widget from style 'UIEmpty': unable to create widget of type 'UIEmpty'" },
        { [] { return g_ui.createWidget("UINothing", nullptr); }, "unable to create widget of type 'UINothing'" },
        { [] { return g_ui.createWidget("UINumber", nullptr); }, "Failed to create widget from style 'UINumber'" },
        { [] { return g_ui.createWidget("Nowhere", nullptr); }, "'Nowhere' is not a defined style" },
        // A style that holds a widget of itself (found by fuzzing) would nest without end.
        { [] { return g_ui.loadUIFromString("Loop < UIPanel\n  Loop\nLoop\n", nullptr); },
          "nests widgets deeper than 256 levels" },
        { [] { return g_ui.createWidget("Loop", nullptr); },
          "Failed to create widget from style 'Loop': 'Loop' (" },
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(c.load(), nullptr) << c.message;
        EXPECT_TRUE(contains(log.text(), c.message)) << log.text();
    }

    {
        LogCapture log;
        EXPECT_EQ(g_ui.loadUI("/ui/onlystyles", nullptr), nullptr);
        EXPECT_FALSE(contains(log.text(), "Failed to load UI")) << log.text();
    }
    EXPECT_EQ(g_ui.getStyleClass("Lonely"), "UIPanel");
    EXPECT_EQ(g_ui.getGlobalVariables().at("x"), "1");
    EXPECT_EQ(g_ui.loadUI("/ui/emptytag", nullptr), nullptr);
    // Styles imported before a failure stay.
    EXPECT_EQ(g_ui.getStyleClass("Good"), "UIPanel");

    // What a failed load built part way is gone, from the parent too.
    const UIWidgetPtr parent = g_ui.createWidget("UIPanel", nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(g_ui.loadUI("/ui/deep", parent), nullptr);
    EXPECT_EQ(g_ui.createWidget("Loop", parent), nullptr);
    EXPECT_EQ(parent->getChildCount(), 0);
    parent->destroy();
}

TEST_F(KvuiTest, ScriptFunctionsLoadAndCreate)
{
    writeFile("/ui/shown.kvui", "UIPanel\n  id: shown\n");
    EXPECT_EQ(runString("local w = g_ui.displayUI('/ui/shown') return w:getParent():getId() .. ' ' .. w:getId()"),
              "root shown");
    EXPECT_EQ(runString("return g_ui.createWidget('UIPanel', g_ui.getRootWidget()):getParent():getId()"), "root");
    EXPECT_EQ(runString("return tostring(g_ui.loadUIFromString('UIPanel\\nUIPanel\\n', nil))"), "nil");
    // From a script a failed creation is a script error.
    EXPECT_THROW(run("g_ui.createWidgetFromKVML({}, nil)"), std::exception);
    g_lua.clearStack();
}

TEST_F(KvuiTest, TheConstructorSeamMakesWidgetsWithoutScripts)
{
    std::vector<std::string> classes;
    g_ui.setWidgetConstructor([&](const std::string& className) {
        classes.push_back(className);
        return className == "UIPanel" ? std::make_shared<UIWidget>() : nullptr;
    });
    const UIWidgetPtr made = g_ui.loadUIFromString("UIPanel\n  id: seam\n  UIPanel\n", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getChildCount(), 1);
    EXPECT_EQ(classes, (std::vector<std::string>{ "UIPanel", "UIPanel" }));
    EXPECT_EQ(heard(), "");
    made->destroy();
    g_ui.setWidgetConstructor(nullptr);
}

TEST_F(KvuiTest, OffTheScriptThreadNoWidgetIsMade)
{
    g_scriptThread.record(stdext::get_thread_id() + 1);
    LogCapture log;
    EXPECT_EQ(g_ui.createWidget("UIPanel", nullptr), nullptr);
    g_scriptThread.clear();
    EXPECT_TRUE(contains(log.text(), "CallGlobalField(UIPanel, create) is being called outside the context of the lua call."))
        << log.text();
}

TEST_F(KvuiTest, FilesNestedBeyondTheBoundAreRefusedBeforeAnyWidgetIsMade)
{
    // The root is the first level, so a file of 255 levels fits below it.
    const auto nested = [](int levels) {
        std::string text;
        for (int level = 0; level < levels; ++level)
            text += std::string(2 * static_cast<size_t>(level), ' ') + "UIPanel\n";
        return text;
    };
    g_ui.setWidgetConstructor([](const std::string&) { return std::make_shared<UIWidget>(); });
    const int before = g_ui.getRootWidget()->getChildCount();
    struct Case
    {
        int levels;
        bool made;
    };
    for (const Case c : { Case{ 2000, false }, Case{ 256, false }, Case{ 255, true } }) {
        writeFile("/ui/deep.kvui", nested(c.levels));
        LogCapture log;
        const UIWidgetPtr made = g_ui.loadUI("/ui/deep", g_ui.getRootWidget());
        EXPECT_EQ(made != nullptr, c.made) << c.levels;
        if (made) {
            UIWidgetPtr deepest = made;
            while (deepest->hasChildren())
                deepest = deepest->getFirstChild();
            EXPECT_EQ(deepest->levelsFromTop(), 256u);
            made->destroy();
        } else {
            EXPECT_TRUE(contains(log.text(), "Failed to load UI from '/ui/deep': 'UIPanel' (/ui/deep.kvui:1) nests "
                                             "widgets deeper than 256 levels"))
                << log.text();
        }
        EXPECT_EQ(g_ui.getRootWidget()->getChildCount(), before) << c.levels;
    }
    g_ui.setWidgetConstructor(nullptr);
}

TEST_F(KvuiTest, AnchoredRowsOfAFileCostOneLayoutPass)
{
    std::string text = "UIPanel\n  id: list\n  size: 100 1000\n  @onLayoutUpdate: passes = (passes or 0) + 1\n";
    for (int row = 0; row < 50; ++row) {
        text += "  UIPanel\n    id: row" + std::to_string(row) + "\n    height: 10\n    anchors.left: parent.left\n";
        text += row == 0 ? "    anchors.top: parent.top\n" : "    anchors.top: prev.bottom\n";
    }
    const UIWidgetPtr list = g_ui.loadUIFromString(text, g_ui.getRootWidget());
    ASSERT_NE(list, nullptr);
    settle();
    EXPECT_EQ(list->getChildById("row49")->getRect().y1 - list->getRect().y1, 49 * 9);
    EXPECT_LE(std::stoi(runString("return tostring(passes)")), 2);
    list->destroy();
}

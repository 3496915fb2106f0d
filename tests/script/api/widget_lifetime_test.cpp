// A hook that drops the last script references to its widget while a bound
// method of that widget is still running: the method finishes on a live
// object (ASan sees any use after free) and the widget goes only when the
// call is over.

#include "app/core/eventdispatcher.h"
#include "script/api/applicationapi.h"
#include "script/luatest.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <memory>
#include <string>

namespace {

class WidgetLifetimeTest : public LuaTest
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        LuaTest::SetUp();
        script::registerFrameworkApi();
        g_ui.init();
    }
    void TearDown() override
    {
        g_lua.collectGarbage();
        for (int pass = 0; pass < 4; ++pass)
            g_dispatcher.poll();
        g_ui.terminate();
        LuaTest::TearDown();
    }
};

struct HookCase
{
    const char* field;
    // Runs with the widget in `w`, the only reference there is.
    const char* trigger;
};

// The hook releases both the caller's userdata and its own `self`. Geometry
// events are left out: they run later from the dispatcher, which holds the
// widget itself.
constexpr const char* Release = "function(self) hooked = true UIWidget_mt.__gc(self) UIWidget_mt.__gc(w) end";

TEST_F(WidgetLifetimeTest, HookReleasingTheLastReferenceLeavesTheMethodALiveObject)
{
    const HookCase cases[] = {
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
    for (const HookCase& hook : cases) {
        SCOPED_TRACE(std::string(hook.field) + ": " + hook.trigger);
        run("w = UIWidget.create() hooked = false w:setVisible(true) w." + std::string(hook.field) + " = " + Release);
        g_lua.getGlobal("w");
        const std::weak_ptr<LuaObject> watched = g_lua.toObject(-1);
        g_lua.pop();
        ASSERT_FALSE(watched.expired());

        const std::string error = [&] {
            load(std::string(hook.trigger) + " w = nil");
            lua_State* L = g_lua.getCurrentState();
            if (lua_pcall(L, 0, 0, 0) == 0)
                return std::string();
            std::string text = lua_tostring(L, -1);
            lua_pop(L, 1);
            return text;
        }();
        EXPECT_EQ(error, "");
        EXPECT_EQ(runString("return tostring(hooked)"), "true") << "the hook did not run";
        // Work the widget posted for later holds it until it has run.
        for (int pass = 0; pass < 4; ++pass)
            g_dispatcher.poll();
        EXPECT_TRUE(watched.expired()) << "nothing but the call held the widget";
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

} // namespace

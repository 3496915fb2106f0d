#include "module_support.h"

using ModuleLifecycleTest = ModuleTest;

namespace {

std::string packageLoadedType(const std::string& name)
{
    g_lua.getGlobalField("package", "loaded");
    g_lua.getField(name);
    std::string type(g_lua.typeName());
    g_lua.pop(2);
    return type;
}

}

TEST_F(ModuleLifecycleTest, LoadRunsDependenciesScriptsAndLoadCodeInOrder)
{
    writeModuleFile("base/base.lua", "note('base script in ' .. g_modules.getCurrentModule():getName())");
    writeModule("base", "  scripts: [ base ]\n  @onLoad: note('base onLoad')\n");
    writeModuleFile("top/one.lua", "local current = g_modules.getCurrentModule()\n"
                                   "note('top one ' .. tostring(current and current:getName()))");
    writeModuleFile("top/two.lua", "note('top two')");
    writeModule("top", "  dependencies: [ base ]\n"
                       "  scripts: [ one, two ]\n"
                       "  @onLoad: |\n"
                       "    note('top onLoad')\n"
                       "    note(package.loaded.top == g_modules.getModule('top'):getSandbox())\n");
    const auto base = discover("base");
    const auto top = discover("top");
    ASSERT_TRUE(base && top);

    EXPECT_TRUE(top->load());
    // The dependency cleared the current-module slot before top's scripts ran.
    EXPECT_EQ(notes(), "base script in base base onLoad top one nil top two top onLoad true");
    EXPECT_TRUE(top->isLoaded());
    EXPECT_TRUE(base->isLoaded());
    EXPECT_FALSE(g_modules.getCurrentModule());

    clearNotes();
    EXPECT_TRUE(top->load());
    EXPECT_EQ(notes(), "");
}

TEST_F(ModuleLifecycleTest, DisabledOrForeignDeviceModulesReportSuccessAndLoadNothing)
{
    writeModuleFile("off/off.lua", "note('off ran')");
    writeModule("off", "  enabled: false\n  scripts: [ off ]\n");
    writeModuleFile("phone/phone.lua", "note('phone ran')");
    writeModule("phone", "  devices: [ mobile:android ]\n  scripts: [ phone ]\n");
    writeModuleFile("anywin/anywin.lua", "note('anywin ran')");
    writeModule("anywin", "  devices: [ mobile:android, desktop:windows ]\n  scripts: [ anywin ]\n");
    g_platform.setDevice({ DeviceDesktop, OsWindows });

    for (const char* name : { "off", "phone" }) {
        const auto module = discover(name);
        ASSERT_TRUE(module);
        EXPECT_TRUE(module->load()) << name;
        EXPECT_FALSE(module->isLoaded()) << name;
        EXPECT_EQ(packageLoadedType(name), "nil") << name;
    }
    EXPECT_TRUE(discover("anywin")->load());
    EXPECT_TRUE(g_modules.getModule("anywin")->isLoaded());
    EXPECT_EQ(notes(), "anywin ran");
}

TEST_F(ModuleLifecycleTest, DependencyFailuresNameTheDependencyAndLeaveTheModuleUnloaded)
{
    writeModule("self_dep", "  dependencies: [ self_dep ]\n");
    writeModule("missing_dep", "  dependencies: [ nowhere ]\n");
    writeModule("cycle_a", "  dependencies: [ cycle_b ]\n");
    writeModule("cycle_b", "  dependencies: [ cycle_a ]\n");
    writeModuleFile("broken/broken.lua", "error('broken on purpose')");
    writeModule("broken", "  scripts: [ broken ]\n");
    writeModule("needs_broken", "  dependencies: [ broken ]\n");
    for (const char* name : { "self_dep", "missing_dep", "cycle_a", "cycle_b", "broken", "needs_broken" })
        ASSERT_TRUE(discover(name)) << name;

    const struct { const char* name; const char* reason; } cases[] = {
        { "self_dep", "cannot depend on itself" },
        { "missing_dep", "dependency 'nowhere' was not found" },
        { "cycle_a", "dependency 'cycle_b' is recursively depending on itself" },
        { "needs_broken", "dependency 'broken' has failed to load" },
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(g_modules.getModule(c.name)->load()) << c.name;
        EXPECT_TRUE(contains(log.text(), std::string("Unable to load module '") + c.name + "': " + c.reason)) << log.text();
        EXPECT_FALSE(g_modules.getModule(c.name)->isLoaded());
        EXPECT_EQ(packageLoadedType(c.name), "nil") << c.name;
        EXPECT_FALSE(g_modules.getCurrentModule());
    }

    LogCapture log;
    EXPECT_FALSE(g_modules.getModule("broken")->load());
    // The host logs the script error first, then the module its failure.
    const size_t luaError = log.text().find("Lua exception: ");
    const size_t moduleError = log.text().find("Unable to load module 'broken': ");
    ASSERT_NE(moduleError, std::string::npos) << log.text();
    EXPECT_LT(luaError, moduleError);
    EXPECT_TRUE(contains(log.text().substr(moduleError), "/broken/broken.lua:1: broken on purpose")) << log.text();
}

TEST_F(ModuleLifecycleTest, AFailedLoadIsTriedAgainFromTheStart)
{
    writeModuleFile("late/late.lua", "note('late ran')");
    writeModule("late", "  dependencies: [ helper ]\n  scripts: [ late ]\n");
    const auto late = discover("late");
    {
        LogCapture log;
        EXPECT_FALSE(late->load());
    }
    writeModuleFile("helper/helper.lua", "note('helper ran')");
    writeModule("helper", "  scripts: [ helper ]\n");
    ASSERT_TRUE(discover("helper"));
    EXPECT_TRUE(late->load());
    EXPECT_EQ(notes(), "helper ran late ran");
}

TEST_F(ModuleLifecycleTest, LoadLaterModulesFollowAndAMissingOneIsOnlyReported)
{
    writeModuleFile("first/first.lua", "note('first')");
    writeModule("first", "  scripts: [ first ]\n  load-later: [ ghost, second ]\n");
    writeModuleFile("second/second.lua", "note('second ' .. tostring(g_modules.getModule('first'):isLoaded()))");
    writeModule("second", "  scripts: [ second ]\n");
    const auto first = discover("first");
    ASSERT_TRUE(discover("second"));

    LogCapture log;
    EXPECT_TRUE(first->load());
    EXPECT_TRUE(contains(log.text(), "Unable to find module 'ghost' required by 'first'")) << log.text();
    EXPECT_EQ(notes(), "first second true");
    EXPECT_TRUE(g_modules.getModule("second")->isLoaded());
}

TEST_F(ModuleLifecycleTest, AModuleLoadedAgainWhileItLoadsRunsOnce)
{
    // child loads base, which loads child again as one of its later modules.
    writeModuleFile("base/base.lua", "note('base')");
    writeModule("base", "  scripts: [ base ]\n  load-later: [ child ]\n");
    writeModuleFile("child/child.lua", "note('child')");
    writeModule("child", "  dependencies: [ base ]\n  scripts: [ child ]\n  @onLoad: note('child onLoad')\n");
    ASSERT_TRUE(discover("base"));
    const auto child = discover("child");
    ASSERT_TRUE(child);

    EXPECT_TRUE(child->load());
    EXPECT_EQ(notes(), "base child child onLoad");
    EXPECT_TRUE(child->isLoaded());
    EXPECT_TRUE(g_modules.getModule("base")->isLoaded());
}

TEST_F(ModuleLifecycleTest, ASandboxedModuleKeepsItsGlobalsAndStartsEmptyAfterReload)
{
    writeModuleFile("boxed/boxed.lua", "note('earlier ' .. tostring(leftover))\n"
                                       "leftover = 'from the last run'\n"
                                       "shared = note ~= nil\n");
    writeModule("boxed", "  sandboxed: true\n"
                         "  scripts: [ boxed ]\n"
                         "  @onLoad: note('onLoad sees ' .. tostring(leftover))\n"
                         "  @onUnload: note('onUnload sees ' .. tostring(leftover))\n");
    const auto boxed = discover("boxed");
    ASSERT_TRUE(boxed->load());
    EXPECT_EQ(runString("return tostring(leftover) .. ' ' .. tostring(require('boxed').shared) .. ' ' .. "
                        "tostring(modules == nil and package.loaded.boxed.leftover)"),
              "nil true from the last run");

    EXPECT_TRUE(boxed->reload());
    EXPECT_EQ(notes(), "earlier nil onLoad sees from the last run onUnload sees from the last run "
                       "earlier nil onLoad sees from the last run");
    // The globals of the state are back in place after every load.
    EXPECT_EQ(runString("return tostring(leftover)"), "nil");

    boxed->unload();
    EXPECT_EQ(packageLoadedType("boxed"), "nil");
    boxed->getSandbox(&g_lua);
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.next(-2));
    // Emptied, yet still reading through to the globals.
    g_lua.getField("note");
    EXPECT_TRUE(g_lua.isFunction());
    g_lua.clearStack();
}

TEST_F(ModuleLifecycleTest, ASandboxedFailureRestoresTheGlobals)
{
    writeModuleFile("boxed_fail/boxed_fail.lua", "stray = 1\nerror('stop')");
    writeModule("boxed_fail", "  sandboxed: true\n  scripts: [ boxed_fail ]\n");
    LogCapture log;
    EXPECT_FALSE(discover("boxed_fail")->load());
    EXPECT_EQ(runString("return tostring(stray) .. ' ' .. tostring(package.loaded.boxed_fail)"), "nil nil");
}

TEST_F(ModuleLifecycleTest, LoadCodeErrorsNameTheirDescriptorLine)
{
    writeModule("coded", "  description: x\n"
                         "  @onLoad: |\n"
                         "    note('ok')\n"
                         "    error('load code failed')\n"
                         "  @onUnload: error('unload code failed')\n");
    const auto coded = discover("coded");
    {
        LogCapture log;
        EXPECT_FALSE(coded->load());
        EXPECT_TRUE(contains(log.text(), "/coded/coded.kvmod:4:[@onLoad]:2: load code failed")) << log.text();
    }

    writeModule("unloading", "  @onUnload: error('unload code failed')\n");
    const auto unloading = discover("unloading");
    ASSERT_TRUE(unloading->load());
    LogCapture log;
    unloading->unload();
    EXPECT_TRUE(contains(log.text(), "Unable to unload module 'unloading': ")) << log.text();
    EXPECT_TRUE(contains(log.text(), "/unloading/unloading.kvmod:3:[@onUnload]:1: unload code failed")) << log.text();
    EXPECT_FALSE(unloading->isLoaded());
    EXPECT_EQ(packageLoadedType("unloading"), "nil");
}

TEST_F(ModuleLifecycleTest, DependentsPinAModuleAndTheListKeepsLoadOrder)
{
    writeModule("lib");
    writeModule("app", "  dependencies: [ lib ]\n");
    writeModule("fixed", "  reloadable: false\n");
    writeModule("idle");
    const auto lib = discover("lib");
    const auto app = discover("app");
    const auto fixed = discover("fixed");
    discover("idle");

    EXPECT_TRUE(lib->canReload());
    EXPECT_FALSE(lib->canUnload());
    ASSERT_TRUE(app->load());
    ASSERT_TRUE(fixed->load());
    EXPECT_EQ(names(g_modules.getModules()), "fixed app lib idle");
    EXPECT_TRUE(lib->isDependent());
    EXPECT_FALSE(lib->canUnload());
    EXPECT_FALSE(lib->canReload());
    EXPECT_TRUE(app->canUnload());
    EXPECT_FALSE(fixed->canUnload());
    EXPECT_FALSE(fixed->canReload());

    app->unload();
    EXPECT_EQ(names(g_modules.getModules()), "fixed lib idle app");
    EXPECT_FALSE(lib->isDependent());
    EXPECT_TRUE(lib->canUnload());
}

TEST_F(ModuleLifecycleTest, RecursiveDependencySearchEndsOnACycleElsewhere)
{
    writeModule("entry", "  dependencies: [ loop_a ]\n");
    writeModule("loop_a", "  dependencies: [ loop_b ]\n");
    writeModule("loop_b", "  dependencies: [ loop_a, leaf ]\n");
    writeModule("leaf");
    const auto entry = discover("entry");
    for (const char* name : { "loop_a", "loop_b", "leaf" })
        discover(name);
    EXPECT_TRUE(entry->hasDependency("leaf", true));
    EXPECT_FALSE(entry->hasDependency("leaf", false));
    EXPECT_FALSE(entry->hasDependency("entry", true));
    EXPECT_FALSE(entry->hasDependency("elsewhere", true));
}

TEST_F(ModuleLifecycleTest, ScriptsSeeModulesAsObjects)
{
    writeModule("seen", "  description: visible\n  autoload: true\n  autoload-priority: 7\n");
    discover("seen");
    EXPECT_EQ(runString("local m = g_modules.getModule('seen')\n"
                        "local ok = m:load()\n"
                        "return table.concat({ m:getName(), m:getDescription(), tostring(ok), tostring(m:isLoaded()),\n"
                        "  tostring(m:isReloadble()), tostring(m:isSandboxed()), tostring(m:isAutoLoad()),\n"
                        "  tostring(m:getAutoLoadPriority()), tostring(#g_modules.getModules()),\n"
                        "  tostring(g_modules.getModule('none')), tostring(g_qen.enforcesModuleLock()) }, ' ')"),
              "seen visible true true true false true 7 1 nil true");
}

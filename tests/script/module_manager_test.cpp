#include "module_support.h"

#include <filesystem>

namespace {

// The module tree of tests/data/modules/tree, copied into the release and
// listed in its lock file.
class ModuleManagerTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        std::filesystem::copy(QEN_TEST_DATA_DIR "/modules/tree", modulesDir(), std::filesystem::copy_options::recursive);
        writeLock();
        g_modules.discoverModules();
    }
};

}

TEST_F(ModuleManagerTest, AutoloadFollowsPriorityWithDependenciesFirstAndLoadLaterAfter)
{
    EXPECT_EQ(g_modules.getModules().size(), 9u);

    g_modules.autoLoadModules(4);
    EXPECT_EQ(notes(), "");
    // q_mod (5) pulls in p_mod (10); r_mod (30) pulls in late_mod; phone_mod
    // (40) is for mobile devices only; a_mod and b_mod share 50 and load in
    // folder order.
    g_modules.autoLoadModules(49);
    EXPECT_EQ(notes(), "load p_mod load q_mod load r_mod load late_mod");
    g_modules.autoLoadModules(50);
    EXPECT_EQ(notes(), "load p_mod load q_mod load r_mod load late_mod load a_mod load b_mod");
    clearNotes();
    g_modules.autoLoadModules(9998);
    EXPECT_EQ(notes(), "load boxed_mod");
    g_modules.autoLoadModules(9999);
    EXPECT_EQ(notes(), "load boxed_mod load default_mod");

    EXPECT_FALSE(g_modules.getModule("phone_mod")->isLoaded());
    EXPECT_EQ(names(g_modules.getModules()), "default_mod boxed_mod b_mod a_mod late_mod r_mod q_mod p_mod phone_mod");
}

TEST_F(ModuleManagerTest, ADeviceMatchLoadsTheMobileModule)
{
    g_platform.setDevice({ DeviceMobile, OsAndroid });
    g_modules.autoLoadModules(40);
    EXPECT_TRUE(g_modules.getModule("phone_mod")->isLoaded());
    EXPECT_EQ(notes(), "load p_mod load q_mod load r_mod load late_mod load phone_mod");
}

TEST_F(ModuleManagerTest, ReloadUnloadsDependentsFirstAndLoadsInTheReverseOrder)
{
    g_modules.autoLoadModules(9999);
    run("package.loaded.boxed_mod.extra = 'stale'");
    clearNotes();

    g_modules.reloadModules();
    // a_mod is not reloadable and stays loaded.
    EXPECT_EQ(notes(), "unload default_mod unload boxed_mod unload b_mod unload late_mod unload r_mod unload q_mod "
                       "unload p_mod load p_mod load q_mod load r_mod load late_mod load b_mod load boxed_mod "
                       "load default_mod");
    EXPECT_TRUE(g_modules.getModule("a_mod")->isLoaded());
    // The sandbox was emptied in between: one run, no stale field.
    EXPECT_EQ(runString("return package.loaded.boxed_mod.runs .. ' ' .. tostring(package.loaded.boxed_mod.extra)"), "1 nil");
}

TEST_F(ModuleManagerTest, UnloadAllGoesFromTheLastLoadedToTheFirst)
{
    g_modules.autoLoadModules(9999);
    clearNotes();
    g_modules.unloadModules();
    EXPECT_EQ(notes(), "unload default_mod unload boxed_mod unload b_mod unload a_mod unload late_mod unload r_mod "
                       "unload q_mod unload p_mod");
    for (const auto& module : g_modules.getModules())
        EXPECT_FALSE(module->isLoaded()) << module->getName();

    g_modules.clear();
    EXPECT_TRUE(g_modules.getModules().empty());
    g_modules.autoLoadModules(9999);
    EXPECT_EQ(notes(), "unload default_mod unload boxed_mod unload b_mod unload a_mod unload late_mod unload r_mod "
                       "unload q_mod unload p_mod");
}

TEST_F(ModuleManagerTest, EnsureModuleLoadedLoadsOrEndsTheProgram)
{
    g_modules.ensureModuleLoaded("r_mod");
    EXPECT_TRUE(g_modules.getModule("q_mod")->isLoaded());
    // Not meant for this device, yet its load reports success.
    g_modules.ensureModuleLoaded("phone_mod");

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(g_modules.ensureModuleLoaded("nothing"), testing::ExitedWithCode(255), "Unable to load 'nothing' module");
}

#include "livereload_support.h"

#include <latch>

namespace {

TEST_F(LiveReloadTest, AChangedFileReloadsItsModuleAtTheNextCheck)
{
    writeWatchedModule("alpha");
    writeWatchedModule("beta");
    ASSERT_TRUE(discover("alpha") && discover("beta"));
    ASSERT_TRUE(g_modules.getModule("alpha")->load());
    ASSERT_TRUE(g_modules.getModule("beta")->load());
    EXPECT_FALSE(g_modules.isAutoReloadEnabled());
    // The watch list keeps the manager's order of this moment.
    const std::string order = names(g_modules.getModules());
    EXPECT_EQ(run("g_modules.enableAutoReload() g_modules.enableAutoReload() return g_modules.isAutoReloadEnabled()"), 1);
    EXPECT_TRUE(g_lua.popBoolean());
    clearNotes();

    tick();
    EXPECT_EQ(notes(), "");

    touch("alpha/data/alpha.txt");
    {
        LogCapture log;
        tick();
        EXPECT_NE(log.text().find("Reloading alpha"), std::string::npos) << log.text();
    }
    EXPECT_EQ(notes(), "alpha");
    EXPECT_TRUE(g_modules.getModule("alpha")->isLoaded());
    tick();
    EXPECT_EQ(notes(), "alpha");

    // Two saves at once: one module per check, in the order of the watch list.
    clearNotes();
    const std::string first = order.substr(0, order.find(' '));
    const std::string second = order.substr(order.find(' ') + 1);
    touch(second + "/" + second + ".lua");
    touch(first + "/" + first + ".lua");
    tick();
    tick();
    tick();
    EXPECT_EQ(notes(), order);

    // A file restored from an older copy is no change.
    clearNotes();
    setTime("alpha/alpha.lua", m_seconds - 1000);
    tick();
    EXPECT_EQ(notes(), "");
}

TEST_F(LiveReloadTest, OnlyReloadableModulesWithFilesOnDiskAreWatched)
{
    writeWatchedModule("fixed", "  reloadable: false\n");
    writeWatchedModule("idle");
    // The folder is not named after the module, so its listing finds nothing.
    writeModuleFile("elsewhere/elsewhere.kvmod", "Module\n  name: misplaced\n");
    ASSERT_TRUE(discover("fixed") && discover("idle"));
    ASSERT_TRUE(g_modules.discoverModule("/elsewhere/elsewhere.kvmod"));
    ASSERT_TRUE(g_modules.getModule("fixed")->load());
    {
        LogCapture log;
        g_modules.enableAutoReload();
        EXPECT_NE(log.text().find("ERROR: unable to find any file for module(misplaced)"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("module(fixed)"), std::string::npos);
    }
    clearNotes();

    touch("fixed/fixed.lua");
    tick();
    tick();
    EXPECT_EQ(notes(), "");

    // A watched module that was never loaded loads on its change.
    EXPECT_FALSE(g_modules.getModule("idle")->isLoaded());
    touch("idle/idle.kvmod");
    tick();
    EXPECT_EQ(notes(), "idle");
    EXPECT_TRUE(g_modules.getModule("idle")->isLoaded());
}

TEST_F(LiveReloadTest, ATickWhileACheckIsPendingStartsNoOther)
{
    writeWatchedModule("first");
    writeWatchedModule("second");
    ASSERT_TRUE(discover("first") && discover("second"));
    g_modules.enableAutoReload();
    const std::string order = names(g_modules.getModules());
    touch("first/first.lua");
    touch("second/second.lua");

    // Every background worker busy: the first tick's check stays queued.
    const size_t workers = g_threadPool->getThreadCount();
    std::latch started(static_cast<std::ptrdiff_t>(workers));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (size_t i = 0; i < workers; ++i)
        g_threadPool->detach([&started, released] {
            started.count_down();
            released.wait();
        });
    started.wait();
    startTick();
    startTick();
    startTick();
    release.set_value();
    g_threadPool->wait();
    g_dispatcher.poll();
    // One check ran, so one module came back.
    EXPECT_EQ(notes(), order.substr(0, order.find(' ')));
    tick();
    EXPECT_EQ(notes(), order.substr(0, order.find(' ')) + " " + order.substr(order.find(' ') + 1));
}

}

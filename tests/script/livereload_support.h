#pragma once

#include "module_support.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

// Live reload over a temporary module folder: the cached clock is pinned and
// moved by hand, each check is driven through the dispatcher and waited for
// on the worker pool, and file times are set with utimensat.
class LiveReloadTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        g_dispatcher.init();
        g_clock.pinForTesting(m_now);
        g_clock.update();
        m_seconds = std::time(nullptr);
    }

    void TearDown() override
    {
        g_threadPool->wait();
        g_dispatcher.poll();
        g_clock.pinForTesting(-1);
        g_clock.update();
        ModuleTest::TearDown();
    }

    // A module with one script that notes each run, and a second file.
    void writeWatchedModule(const std::string& name, const std::string& extra = {})
    {
        writeModuleFile(name + "/" + name + ".lua", "note('" + name + "')");
        writeModuleFile(name + "/data/" + name + ".txt", "data");
        writeModule(name, "  scripts: [ " + name + " ]\n" + extra);
        for (const char* file : { ".lua", ".kvmod" })
            setTime(name + "/" + name + file, m_seconds);
        setTime(name + "/data/" + name + ".txt", m_seconds);
    }

    // The modification time of modules/<relative>, in whole seconds.
    void setTime(const std::string& relative, int64_t seconds)
    {
        const timespec times[2] = { { static_cast<time_t>(seconds), 0 }, { static_cast<time_t>(seconds), 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, (modulesDir() / relative).c_str(), times, 0), 0) << relative;
    }

    // Saved "later": a time past every time set so far.
    void touch(const std::string& relative) { setTime(relative, m_seconds + ++m_touches * 10); }

    // Runs one 500 ms tick and what it started: the check on the pool, then
    // the events it posted.
    void tick()
    {
        startTick();
        g_threadPool->wait();
        g_dispatcher.poll();
    }

    // Only moves the clock on and polls: the check is left to the pool.
    void startTick()
    {
        m_now += 500'000;
        g_clock.pinForTesting(m_now);
        g_clock.update();
        g_dispatcher.poll();
    }

    int64_t m_now{ 50'000'000 };
    int64_t m_seconds{ 0 };
    int m_touches{ 0 };
};

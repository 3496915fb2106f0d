#include "script/modules/modulemanager.h"

#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/platform/platform.h"
#include "app/platform/platformwindow.h"
#include "resources/resourcemanager.h"

#include <atomic>
#include <vector>

namespace {

// Written only by the one check that runs at a time; atomic because
// consecutive checks may run on different workers.
struct WatchedFile
{
    WatchedFile(std::string path, int64_t time) : path(std::move(path)), time(time) {}

    std::string path;
    std::atomic<int64_t> time;
};

struct WatchEntry
{
    ModulePtr module;
    std::vector<std::shared_ptr<WatchedFile>> files;
};

using WatchList = std::vector<WatchEntry>;

// True while a check is queued or running on the worker pool.
std::atomic<bool> g_checkRunning{ false };

int64_t diskTime(const std::string& path)
{
    return g_platform.getFileModificationTime(g_resources.getRealPath(path));
}

void reload(const ModulePtr& module)
{
    g_logger.info("Reloading " + module->getName());
    module->unload();
    module->load();
}

// On a worker: acts on the first changed file only, the next one waits for
// the following check.
void checkForChange(const WatchList& watched)
{
    struct ClearWhenDone
    {
        ~ClearWhenDone() { g_checkRunning.exchange(false); }
    } clear;
    for (const auto& entry : watched) {
        for (const auto& file : entry.files) {
            const int64_t time = diskTime(file->path);
            if (time <= file->time.load())
                continue;
            file->time.store(time);
            g_dispatcher.addEvent([module = entry.module] { reload(module); });
            return;
        }
    }
}

}

void ModuleManager::enableAutoReload()
{
    if (m_autoReloadEnabled)
        return;
    g_window.setTitle(g_app.getName() + " (LIVE RELOAD ENABLED)");
    m_autoReloadEnabled = true;

    WatchList watched;
    for (const auto& module : getModules()) {
        if (!module->isReloadable())
            continue;
        WatchEntry entry{ module, {} };
        for (const std::string& path : g_resources.listDirectoryFiles("/" + module->getName(), true, false, true)) {
            if (const int64_t time = diskTime(path); time > 0)
                entry.files.push_back(std::make_shared<WatchedFile>(path, time));
        }
        if (entry.files.empty())
            g_logger.warning("ERROR: unable to find any file for module(" + module->getName() + ")");
        else
            watched.push_back(std::move(entry));
    }

    m_autoReloadEvent = g_dispatcher.cycleEventEx("CycleEvent", [watched = std::move(watched)] {
        if (!g_threadPool || g_checkRunning.exchange(true))
            return;
        g_threadPool->detach([copy = watched] { checkForChange(copy); });
    }, 500);
}

void ModuleManager::stopAutoReload()
{
    if (m_autoReloadEvent)
        m_autoReloadEvent->cancel();
    m_autoReloadEvent.reset();
    m_autoReloadEnabled = false;
}

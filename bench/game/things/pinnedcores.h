#pragma once

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <utility>
#include <vector>

// Every thread of the process, and any it starts meanwhile, narrowed to the
// first `cores` of the CPUs it may use, as `taskset` would run it; undone
// when it goes. ok() is false where fewer CPUs are there.
class PinnedCores
{
public:
    explicit PinnedCores(int cores)
    {
        cpu_set_t all;
        CPU_ZERO(&all);
        if (sched_getaffinity(0, sizeof(all), &all) != 0 || CPU_COUNT(&all) < cores)
            return;
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return;
        while (const dirent* entry = readdir(tasks)) {
            const pid_t task = static_cast<pid_t>(std::atoi(entry->d_name));
            cpu_set_t before;
            if (task <= 0 || sched_getaffinity(task, sizeof(before), &before) != 0)
                continue;
            if (sched_setaffinity(task, sizeof(chosen), &chosen) == 0)
                m_saved.emplace_back(task, before);
        }
        closedir(tasks);
        m_ok = true;
    }
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;
    ~PinnedCores()
    {
        for (const auto& [task, mask] : m_saved)
            sched_setaffinity(task, sizeof(mask), &mask);
    }

    bool ok() const { return m_ok; }

private:
    std::vector<std::pair<pid_t, cpu_set_t>> m_saved;
    bool m_ok{ false };
};

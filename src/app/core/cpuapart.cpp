#include "app/core/cpuapart.h"

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__linux__)
struct CpuApart::Mask
{
    cpu_set_t cpus;
};

int CpuApart::current()
{
    return sched_getcpu();
}

CpuApart::CpuApart(int cpu)
{
    // Only a thread that stands on that CPU moves: a move costs a call and
    // the caches the thread had there.
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getcpu() != cpu)
        return;
    auto allowed = std::make_unique<Mask>();
    if (sched_getaffinity(0, sizeof allowed->cpus, &allowed->cpus) != 0 || CPU_COUNT(&allowed->cpus) < 2)
        return;
    cpu_set_t others = allowed->cpus;
    CPU_CLR(cpu, &others);
    if (sched_setaffinity(0, sizeof others, &others) == 0)
        m_allowed = std::move(allowed);
}

CpuApart::~CpuApart()
{
    if (m_allowed)
        sched_setaffinity(0, sizeof m_allowed->cpus, &m_allowed->cpus);
}
#else
struct CpuApart::Mask
{};

int CpuApart::current()
{
    return -1;
}

CpuApart::CpuApart(int) {}
CpuApart::~CpuApart() = default;
#endif

#include "app/core/cpuapart.h"

#if defined(__linux__)
#include <sched.h>

#include <cstring>

static_assert(sizeof(cpu_set_t) <= 128 && alignof(cpu_set_t) <= 8);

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
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    if (sched_setaffinity(0, sizeof others, &others) != 0)
        return;
    std::memcpy(m_allowed, &allowed, sizeof allowed);
    m_moved = true;
}

CpuApart::~CpuApart()
{
    if (!m_moved)
        return;
    cpu_set_t allowed;
    std::memcpy(&allowed, m_allowed, sizeof allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
}
#else
int CpuApart::current()
{
    return -1;
}

CpuApart::CpuApart(int) {}
CpuApart::~CpuApart() = default;
#endif

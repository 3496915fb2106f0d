#include "app/core/cpuapart.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>

#include <thread>

namespace {

cpu_set_t allowedCpus()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    return cpus;
}

// A thread on the named CPU runs elsewhere while it is kept apart and may
// use every CPU it had afterwards; a thread elsewhere keeps its CPUs. Run
// on a thread of its own, so a failure leaves the test runner's CPUs alone.
TEST(CpuApart, LeavesTheNamedCpuOnlyWhileItLives)
{
    std::thread([] {
        const cpu_set_t before = allowedCpus();
        if (CPU_COUNT(&before) < 2)
            GTEST_SKIP() << "one CPU to run on";
        // The scheduler may move the thread between the look and the move:
        // a few tries find it where it looked.
        bool moved = false;
        for (int attempt = 0; attempt < 20 && !moved; ++attempt) {
            const int cpu = CpuApart::current();
            ASSERT_GE(cpu, 0);
            const CpuApart apart(cpu);
            const cpu_set_t inside = allowedCpus();
            if (CPU_ISSET(cpu, &inside))
                continue;
            moved = true;
            EXPECT_NE(CpuApart::current(), cpu);
            EXPECT_EQ(CPU_COUNT(&inside), CPU_COUNT(&before) - 1);
        }
        EXPECT_TRUE(moved);
        const cpu_set_t after = allowedCpus();
        EXPECT_TRUE(CPU_EQUAL(&after, &before));

        // A CPU the thread may not use, and none at all.
        for (int other = 0; other < CPU_SETSIZE; ++other) {
            if (CPU_ISSET(other, &before))
                continue;
            const CpuApart apart(other);
            const cpu_set_t inside = allowedCpus();
            EXPECT_TRUE(CPU_EQUAL(&inside, &before));
            break;
        }
        const CpuApart nowhere(-1);
        const cpu_set_t unchanged = allowedCpus();
        EXPECT_TRUE(CPU_EQUAL(&unchanged, &before));
    }).join();
}

}
#endif

#include "app/core/stats.h"
#include "app/core/statsscope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

int64_t g_now = 0;
int g_reads = 0;

int64_t fakeClock()
{
    ++g_reads;
    return g_now;
}

class StatsScopeClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StatsScope::setClock(&fakeClock);
        g_reads = 0;
        g_now = 1'000'000'000;
        g_stats.resume();
        g_stats.clearAll();
    }
    void TearDown() override
    {
        StatsScope::setClock(nullptr);
        g_stats.clearAll();
        g_stats.pause();
    }

    // The total time that type 3 lists for the name, -1 when it lists none.
    static long long total(const std::string& name)
    {
        const std::string text = g_stats.get(3, 10, false);
        const auto at = text.find("\n" + name + "|");
        if (at == std::string::npos)
            return -1;
        long long calls = 0, time = 0;
        std::sscanf(text.c_str() + at + name.size() + 2, "%lld|%lld", &calls, &time);
        return time;
    }
};

TEST_F(StatsScopeClock, ElapsedMicrosecondsTruncateTowardZero)
{
    struct Case
    {
        const char* name;
        int64_t nanos;
        long long micros;
    };
    for (const Case& c : { Case{ "two and a half ms", 2'500'000, 2500 }, Case{ "1999 ns", 1999, 1 },
                           Case{ "clock set back", -1999, -1 } }) {
        SCOPED_TRACE(c.name);
        {
            StatsScope scope(3, c.name);
            g_now += c.nanos;
        }
        EXPECT_EQ(total(c.name), c.micros);
    }
}

TEST_F(StatsScopeClock, PausedScopeReadsNoClockAndAddsNothing)
{
    g_stats.pause();
    {
        StatsScope scope(3, "paused");
        g_now += 5000;
    }
    EXPECT_EQ(g_reads, 0);
    g_stats.resume();
    EXPECT_EQ(total("paused"), -1);
}

TEST_F(StatsScopeClock, BlockLeftByAnExceptionHandsItsSampleOver)
{
    try {
        StatsScope scope(3, "throwing");
        g_now += 7000;
        throw std::runtime_error("leaves the block");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(total("throwing"), 7);
}

}

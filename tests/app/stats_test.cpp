#include "app/core/stats.h"
#include "app/core/statsscope.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class StatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_stats.resume();
        g_stats.clearAll();
    }
    void TearDown() override
    {
        g_stats.clearAll();
        g_stats.pause();
    }

    static void add(int type, const std::string& name, int64_t elapsed, const std::string& description = {})
    {
        auto sample = std::make_unique<Stats::Sample>();
        sample->name = name;
        sample->elapsed = elapsed;
        sample->description = description;
        g_stats.add(type, std::move(sample));
    }

    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
};

const std::string LongName(60, 'n');

}

TEST(StatsPaused, StatisticsStartPausedAndScopesThenRecordNothing)
{
    EXPECT_TRUE(g_stats.isPaused());
    EXPECT_EQ(g_stats.types(), 7);
    EXPECT_EQ(g_stats.getSleepTime(), 0);
    {
        StatsScope scope(1, "WhilePaused");
        g_stats.resume();
    }
    {
        StatsScope scope(1, "WhileRunning");
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a zero sum reports nothing
    }
    const std::string report = g_stats.get(1, 10, false);
    g_stats.clearAll();
    g_stats.pause();
    EXPECT_EQ(report.find("WhilePaused"), std::string::npos);
    EXPECT_NE(report.find("\nWhileRunning|1|"), std::string::npos) << report;
}

TEST_F(StatsTest, TotalsPlainForm)
{
    add(1, "alpha", 1000);
    add(1, "alpha", 2000);
    add(1, "beta", 500);
    add(1, "gamma", 4000, "first");
    add(1, "gamma", 10, "second");

    const auto plain = lines(g_stats.get(1, 5, false));
    ASSERT_EQ(plain.size(), 4u);
    long long now = 0, sum = 0, period = 0;
    ASSERT_EQ(std::sscanf(plain[0].c_str(), "Stats|1|5|%lld|%lld|%lld", &now, &sum, &period), 3) << plain[0];
    EXPECT_EQ(sum, 7510);
    EXPECT_EQ(period, now); // never cleared: relative to program start
    EXPECT_EQ(plain[1], "gamma|2|4010");
    EXPECT_EQ(plain[2], "alpha|2|3000");
    EXPECT_EQ(plain[3], "beta|1|500");

    // limit + 1 entries; a negative limit lists none.
    EXPECT_EQ(lines(g_stats.get(1, 0, false)).size(), 2u);
    EXPECT_EQ(lines(g_stats.get(1, 1, false)).size(), 3u);
    EXPECT_EQ(lines(g_stats.get(1, -1, false)).size(), 1u);
}

TEST_F(StatsTest, TotalsPrettyForm)
{
    add(2, LongName, 6000);
    add(2, "short", 2000);
    add(2, "short", 2000);

    const auto pretty = lines(g_stats.get(2, 5, true));
    ASSERT_EQ(pretty.size(), 3u);
    EXPECT_EQ(pretty[0], fmt::format("Function{:>42}{:>10}{:>10}{:>10}", "Calls", "Time (ms)", "Time (%)", "Cpu (%)"));
    // Name cut to 45, calls right-aligned to column 50, then ms and share of the sum.
    EXPECT_EQ(pretty[1].substr(0, 70), std::string(45, 'n') + "    1         6        60");
    EXPECT_EQ(pretty[2].substr(0, 70), "short" + std::string(44, ' ') + "2         4        40");
    EXPECT_EQ(pretty[1].size(), 80u);
}

TEST_F(StatsTest, GetIsEmptyWithoutSamplesAndAfterClear)
{
    EXPECT_EQ(g_stats.get(3, 10, true), "");
    add(3, "event", 100);
    EXPECT_NE(g_stats.get(3, 10, true), "");
    g_stats.clear(3);
    EXPECT_EQ(g_stats.get(3, 10, false), "");
    add(3, "event", 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the period since the clear must not be 0
    EXPECT_NE(g_stats.get(3, 10, false), "");
}

TEST_F(StatsTest, TypesOutsideTheRangeAreIgnored)
{
    for (int type : { -1, 7, 100 }) {
        add(type, "x", 5000);
        EXPECT_EQ(g_stats.get(type, 10, false), "") << type;
        EXPECT_EQ(g_stats.getSlow(type, 10, 0, false), "") << type;
        g_stats.clear(type);
        g_stats.clearSlow(type);
    }
    for (int type = 0; type < 7; ++type)
        EXPECT_EQ(g_stats.get(type, 10, false), "") << type;
}

TEST_F(StatsTest, SlowSamplesAreLongerThanOneMillisecondNewestFirst)
{
    add(4, "exactly 1000", 1000);
    add(4, "first slow", 1001, "a");
    add(4, "ten ms", 10000, "b");
    add(4, "almost ten", 9999);
    add(4, "twenty ms", 20000, "c");

    const auto all = lines(g_stats.getSlow(4, 10, 0, false));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].rfind("Slow|4|10|0|", 0), 0u) << all[0];
    EXPECT_EQ(all[1], "twenty ms|20000|c");
    EXPECT_EQ(all[2], "almost ten|9999|");
    EXPECT_EQ(all[3], "ten ms|10000|b");
    EXPECT_EQ(all[4], "first slow|1001|a");

    const auto tenOrMore = lines(g_stats.getSlow(4, 10, 10, false));
    ASSERT_EQ(tenOrMore.size(), 3u);
    EXPECT_EQ(tenOrMore[1], "twenty ms|20000|c");
    EXPECT_EQ(tenOrMore[2], "ten ms|10000|b");

    EXPECT_EQ(lines(g_stats.getSlow(4, 0, 0, false)).size(), 2u);

    const auto pretty = lines(g_stats.getSlow(4, 0, 0, true));
    ASSERT_EQ(pretty.size(), 2u);
    EXPECT_EQ(pretty[0], fmt::format("Function{:>42}{:>20}", "Time (ms)", "Extra description"));
    EXPECT_EQ(pretty[1], "twenty ms" + std::string(39, ' ') + "20" + std::string(19, ' ') + "c");

    g_stats.clearSlow(4);
    EXPECT_EQ(lines(g_stats.getSlow(4, 10, 0, false)).size(), 1u);
    EXPECT_NE(g_stats.get(4, 10, false), ""); // totals stay
}

TEST_F(StatsTest, SlowListKeepsTheNewest10001)
{
    for (int i = 0; i < 10002; ++i)
        add(5, std::to_string(i), 2000);
    const auto slow = lines(g_stats.getSlow(5, 20000, 0, false));
    ASSERT_EQ(slow.size(), 10002u);
    EXPECT_EQ(slow[1], "10001|2000|");
    EXPECT_EQ(slow.back(), "1|2000|");
}

TEST_F(StatsTest, ClearAllEmptiesEveryTypeAndTheSleepTime)
{
    add(0, "a", 5000);
    add(6, "Opcode (0x0A)", 5000);
    g_stats.clearAll();
    EXPECT_EQ(g_stats.getSleepTime(), 0);
    EXPECT_EQ(g_stats.get(0, 10, false), "");
    EXPECT_EQ(g_stats.get(6, 10, false), "");
    EXPECT_EQ(lines(g_stats.getSlow(6, 10, 0, false)).size(), 1u);
}

TEST_F(StatsTest, SamplesArrivingWhilePausedAreDropped)
{
    g_stats.pause();
    add(1, "dropped", 5000);
    g_stats.resume();
    EXPECT_EQ(g_stats.get(1, 10, false), "");
}

TEST(StatsConcurrency, ScopesFromManyThreadsAreAllCounted)
{
    g_stats.resume();
    g_stats.clearAll();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                StatsScope scope(3, "Worker");
                g_stats.addTexture();
                g_stats.removeTexture();
            }
            // Sub-microsecond scopes may sum to 0, which reports nothing.
            auto marker = std::make_unique<Stats::Sample>();
            marker->name = "Marker";
            marker->elapsed = 5;
            g_stats.add(3, std::move(marker));
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::string report = g_stats.get(3, 10, false);
    g_stats.clearAll();
    g_stats.pause();
    EXPECT_NE(report.find("\nWorker|8000|"), std::string::npos) << report;
}

#include "app/core/clock.h"
#include "app/core/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

class ClockTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        g_clock.pinForTesting(-1);
        g_clock.update();
    }
    static void pin(int64_t micros)
    {
        g_clock.pinForTesting(micros);
        g_clock.update();
    }
};

}

TEST_F(ClockTest, UpdateDerivesMillisAndSecondsFromMicros)
{
    const int64_t cases[] = { 0, 999, 1000, 1999999, 123456789, 10800000123456 };
    for (int64_t micros : cases) {
        pin(micros);
        EXPECT_EQ(g_clock.micros(), micros);
        EXPECT_EQ(g_clock.millis(), micros / 1000);
        EXPECT_EQ(g_clock.seconds(), static_cast<float>(micros) / 1000000.0f);
    }
    // Single precision: after three hours the cached seconds lose the milliseconds.
    EXPECT_NE(static_cast<double>(g_clock.seconds()), 10800.000123456);
}

TEST_F(ClockTest, CachedValuesHoldUntilTheNextUpdate)
{
    g_clock.pinForTesting(-1);
    g_clock.update();
    const int64_t cached = g_clock.micros();
    stdext::millisleep(3);
    EXPECT_EQ(g_clock.micros(), cached);
    EXPECT_GE(g_clock.realMicros(), cached + 3000);
    EXPECT_GE(g_clock.realMillis(), g_clock.millis() + 3);
    g_clock.update();
    EXPECT_GE(g_clock.micros(), cached + 3000);
}

TEST(StdextTime, FreshReadingsAndCalendarTime)
{
    const int64_t micros = stdext::micros();
    const int64_t millis = stdext::millis();
    EXPECT_GE(micros, 0);
    EXPECT_LE(millis, stdext::micros() / 1000);
    EXPECT_LE(micros / 1000, millis);
    EXPECT_NEAR(static_cast<double>(stdext::time()), static_cast<double>(std::time(nullptr)), 1.0);
}

TEST(StdextTime, SleepsOfZeroOrLessReturnAtOnceAndOthersSleepAtLeastTheTime)
{
    const int64_t start = stdext::micros();
    stdext::millisleep(0);
    stdext::millisleep(-5);
    stdext::microsleep(0);
    stdext::microsleep(-1000000);
    const int64_t afterNothing = stdext::micros();
    EXPECT_LT(afterNothing - start, 1000000); // certainly no second slept

    stdext::microsleep(1500);
    stdext::millisleep(2);
    EXPECT_GE(stdext::micros() - afterNothing, 3500);
}

TEST_F(ClockTest, TimerCountsCachedMillisecondsAndHonoursTheShift)
{
    pin(50000000);
    Timer timer;
    EXPECT_EQ(timer.ticksElapsed(), 0);
    EXPECT_FALSE(timer.isStopped());

    pin(50250000);
    EXPECT_EQ(timer.ticksElapsed(), 250);

    EXPECT_EQ(timer.restart(2000), 50250 - 2000);
    EXPECT_EQ(timer.ticksElapsed(), 2000);

    timer.stop();
    EXPECT_TRUE(timer.isStopped());
    timer.restart();
    EXPECT_FALSE(timer.isStopped());
    EXPECT_EQ(timer.ticksElapsed(), 0);
}

#include "app/core/framecounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Time that moves only when told to, or when the counter sleeps.
class FakeTime final : public FrameCounter::TimeSource
{
public:
    int64_t micros() override { return now; }
    int64_t millis() override { return now / 1000; }
    void microsleep(int64_t us) override
    {
        sleeps.push_back(us);
        now += us;
    }

    int64_t now{ 5000000 };
    std::vector<int64_t> sleeps;
};

TEST(FrameCounterTest, SleepsToTheLimitThatApplies)
{
    struct Case
    {
        uint16_t target;
        uint16_t max;
        int64_t frameMicros; // work done since the previous update
        int64_t expectedSleep; // 0: none
    };
    const Case cases[] = {
        { 60, 144, 0, 15666 }, // the target wins over the max
        { 0, 144, 0, 5944 },   // without a target the max applies
        { 0, 0, 0, 0 },        // no limit at all
        { 60, 0, 10000, 5666 },
        { 60, 0, 15666, 0 },   // exactly at the aim
        { 60, 0, 20000, 0 },   // a frame longer than the period
        { 1, 0, 0, 999000 },
        { 1000, 0, 0, 0 },     // period 1000 us is all margin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " max " << c.max << " frame " << c.frameMicros);
        FakeTime time;
        FrameCounter counter(time);
        counter.setTargetFps(c.target);
        counter.setMaxFps(c.max);
        time.now += c.frameMicros;
        counter.update();
        if (c.expectedSleep == 0)
            EXPECT_TRUE(time.sleeps.empty());
        else
            EXPECT_EQ(time.sleeps, std::vector<int64_t>{ c.expectedSleep });
    }
}

TEST(FrameCounterTest, NextFrameIsMeasuredFromTheEndOfTheSleep)
{
    FakeTime time;
    FrameCounter counter(time);
    counter.update(); // sleeps 15666
    time.now += 6000;
    counter.update();
    ASSERT_EQ(time.sleeps.size(), 2u);
    EXPECT_EQ(time.sleeps[1], 15666 - 6000);

    time.sleeps.clear();
    time.now += 100000; // a long pause, then a reset
    counter.resetLastFrame();
    counter.update();
    EXPECT_EQ(time.sleeps, std::vector<int64_t>{ 15666 });
}

TEST(FrameCounterTest, ClosesASecondOnlyAfterMoreThanOneThousandMilliseconds)
{
    FakeTime time;
    FrameCounter counter(time);
    counter.setTargetFps(0);

    // Updates every 100 ms: the eleventh lands on 1100 ms and closes the second.
    std::vector<int> closedAt;
    for (int i = 1; i <= 15; ++i) {
        time.now += 100000;
        if (counter.update())
            closedAt.push_back(i);
    }
    EXPECT_EQ(closedAt, std::vector<int>{ 11 });
    EXPECT_EQ(counter.getFps(), 11);

    // Exactly 1000 ms is not enough.
    FakeTime exact;
    FrameCounter second(exact);
    second.setTargetFps(0);
    exact.now += 1000000;
    EXPECT_FALSE(second.update());
    exact.now += 1000;
    EXPECT_TRUE(second.update());
    EXPECT_EQ(second.getFps(), 2);
}

TEST(FrameCounterTest, ACountEqualToTheLastRateDefersTheSecondByOneUpdate)
{
    FakeTime time;
    FrameCounter counter(time);
    counter.setTargetFps(0);

    time.now += 1001000;
    ASSERT_TRUE(counter.update());
    ASSERT_EQ(counter.getFps(), 1);

    // The next second's first update counts 1, the same as the last rate:
    // it returns false although the second is over; the next one closes it.
    time.now += 1001000;
    EXPECT_FALSE(counter.update());
    EXPECT_TRUE(counter.update());
    EXPECT_EQ(counter.getFps(), 2);
}

TEST(FrameCounterTest, LimitsKeepTheirValues)
{
    FrameCounter counter;
    EXPECT_EQ(counter.getTargetFps(), 60);
    EXPECT_EQ(counter.getMaxFps(), 0);
    counter.setMaxFps(300);
    counter.resetTargetFps();
    EXPECT_EQ(counter.getMaxFps(), 300);
    EXPECT_EQ(counter.getTargetFps(), 0);
}

}

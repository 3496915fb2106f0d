#include "app/core/clock.h"
#include "app/core/event.h"
#include "app/core/scheduledevent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A callback that counts its calls and reports whether it was released.
struct Probe
{
    int calls{ 0 };
    std::shared_ptr<int> token{ std::make_shared<int>(0) };

    std::function<void()> callback()
    {
        return [this, keep = token] { ++calls; };
    }
    bool released() const { return token.use_count() == 1; }
};

class ClockPinned : public ::testing::Test
{
protected:
    void SetUp() override { pin(7000000); }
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

using ScheduledEventTest = ClockPinned;

}

TEST(Event, ExecuteRunsOnceAndReleasesTheCallback)
{
    Probe probe;
    Event event("Event", probe.callback());
    event.execute();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(event.isExecuted());
    EXPECT_TRUE(probe.released());

    event.execute();
    EXPECT_EQ(probe.calls, 1);
}

TEST(Event, CancelBeforeTheRunReleasesAndNeverCalls)
{
    Probe probe;
    Event event("Event", probe.callback());
    event.cancel();
    EXPECT_TRUE(probe.released());
    event.execute();
    EXPECT_EQ(probe.calls, 0);
    EXPECT_TRUE(event.isCanceled());
    EXPECT_FALSE(event.isExecuted());
}

TEST(Event, CopiesCarryNameCallbackAndFlags)
{
    Probe probe;
    Event original("DeferEvent", probe.callback());
    Event copy = original;
    original.execute();
    EXPECT_EQ(copy.getName(), "DeferEvent");
    EXPECT_FALSE(copy.isExecuted());
    copy.execute();
    EXPECT_EQ(probe.calls, 2);
}

TEST(Event, NamesOfTheirOwnSurviveCopiesMovesAndTheOriginal)
{
    // Short and long names of their own, and a default name given as a string.
    for (const std::string name : { "tick", "modules/game_interface/interface.lua:1234", "CycleEvent" }) {
        auto original = std::make_unique<Event>(name, [] {});
        Event copy = *original;
        Event assigned("other", nullptr);
        assigned = *original;
        Event moved = std::move(*original);
        original.reset();
        EXPECT_EQ(copy.getName(), name);
        EXPECT_EQ(assigned.getName(), name);
        EXPECT_EQ(moved.getName(), name);
        EXPECT_TRUE(moved.hasCallback());
        assigned = std::move(moved);
        EXPECT_EQ(assigned.getName(), name);

        ScheduledEvent scheduled(name, [] {}, 5, 1);
        ScheduledEvent scheduledCopy = scheduled;
        EXPECT_EQ(scheduledCopy.getName(), name);
    }
}

TEST_F(ScheduledEventTest, DueTimeCountsFromTheCachedClock)
{
    ScheduledEvent event("ScheduledEvent", [] {}, 250, 1);
    EXPECT_EQ(event.ticks(), 7000 + 250);
    EXPECT_EQ(event.remainingTicks(), 250);
    EXPECT_EQ(event.delay(), 250);
    pin(8000000);
    EXPECT_EQ(event.remainingTicks(), -750);
}

TEST_F(ScheduledEventTest, OneShotRunsOnceThenOnlyCounts)
{
    Probe probe;
    ScheduledEvent event("ScheduledEvent", probe.callback(), 0, 1);
    event.execute();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(event.cyclesExecuted(), 1);
    EXPECT_TRUE(event.isExecuted());
    EXPECT_FALSE(probe.released());

    event.execute();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(event.cyclesExecuted(), 2);
    EXPECT_TRUE(probe.released());

    event.execute();
    EXPECT_EQ(event.cyclesExecuted(), 3);
}

TEST_F(ScheduledEventTest, CycleRunsUntilCancelledAndCountsEveryRun)
{
    Probe probe;
    ScheduledEvent event("CycleEvent", probe.callback(), 100, 0);
    for (int i = 0; i < 5; ++i) {
        event.execute();
        EXPECT_TRUE(event.nextCycle());
    }
    EXPECT_EQ(probe.calls, 5);
    EXPECT_EQ(event.ticks(), 7000 + 100 * 6);

    event.cancel();
    event.execute();
    EXPECT_FALSE(event.nextCycle());
    EXPECT_EQ(probe.calls, 5);
    EXPECT_EQ(event.cyclesExecuted(), 6);
    EXPECT_TRUE(probe.released());
}

TEST_F(ScheduledEventTest, NextCycleStopsWhenCyclesRunOut)
{
    Probe probe;
    ScheduledEvent event("limited", probe.callback(), 10, 2);
    event.execute();
    EXPECT_TRUE(event.nextCycle());
    event.execute();
    EXPECT_FALSE(event.nextCycle());
    EXPECT_TRUE(probe.released());
    EXPECT_EQ(event.ticks(), 7000 + 20);

    ScheduledEvent empty("empty", nullptr, 10, 0);
    empty.execute();
    EXPECT_EQ(empty.cyclesExecuted(), 1);
    EXPECT_FALSE(empty.nextCycle());
}

TEST_F(ScheduledEventTest, ScriptValuesWrapLike32BitIntegers)
{
    const int64_t past32Bits = (int64_t{ 1 } << 32) + 5;
    pin(past32Bits * 1000);
    ScheduledEvent event("wrap", [] {}, 10, 1);
    EXPECT_EQ(event.ticks(), 15);
    EXPECT_EQ(event.dueTicks(), past32Bits + 10);
    EXPECT_EQ(event.remainingTicks(), 10);
}

TEST_F(ScheduledEventTest, ExecuteThroughTheBaseRunsTheOverride)
{
    Probe probe;
    auto event = std::make_shared<ScheduledEvent>("cycle", probe.callback(), 0, 0);
    std::shared_ptr<Event> base = event;
    base->execute();
    base->execute();
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(event->cyclesExecuted(), 2);
}

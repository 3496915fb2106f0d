#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class EventDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.pinForTesting(now);
        g_clock.update();
        dispatcher.init();
    }
    void TearDown() override
    {
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    std::function<void()> record(std::string what)
    {
        return [this, what] { ran.push_back(what); };
    }

    // Moves the cached clock forward without waiting.
    void advance(int64_t ms)
    {
        now += ms * 1000;
        g_clock.pinForTesting(now);
        g_clock.update();
    }

    EventDispatcher dispatcher;
    std::vector<std::string> ran;
    int64_t now{ 5000000 };
};

using Strings = std::vector<std::string>;

}

TEST_F(EventDispatcherTest, PlainEventsRunOnceInPostingOrder)
{
    auto first = dispatcher.addEvent(record("a"));
    dispatcher.addEventEx("named", record("b"));
    dispatcher.addEvent(record("c"));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(first->getName(), "Event");

    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "a", "b", "c" }));
    EXPECT_TRUE(first->isExecuted());
    EXPECT_FALSE(first->hasCallback());

    dispatcher.poll();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(EventDispatcherTest, PollRunsPlainThenDueScheduledThenDeferred)
{
    dispatcher.deferEvent(record("deferred"));
    dispatcher.scheduleEvent(record("scheduled"), 0);
    dispatcher.addEvent(record("plain"));
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "plain", "scheduled", "deferred" }));
}

TEST_F(EventDispatcherTest, ScheduledEventsRunByDueTimeThenMergeOrder)
{
    // Negative delays make every event due at once with distinct due times.
    dispatcher.scheduleEvent(record("a-5"), -5);
    dispatcher.scheduleEvent(record("b-10"), -10);
    dispatcher.scheduleEvent(record("c-10"), -10);
    dispatcher.scheduleEvent(record("d-5"), -5);
    dispatcher.scheduleEvent(record("e0"), 0);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "b-10", "c-10", "a-5", "d-5", "e0" }));
}

TEST_F(EventDispatcherTest, ScheduledEventWaitsForTheClock)
{
    auto event = dispatcher.scheduleEvent(record("later"), 50);
    EXPECT_EQ(event->getName(), "ScheduledEvent");
    EXPECT_EQ(event->maxCycles(), 1);
    dispatcher.poll();
    advance(49);
    dispatcher.poll();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(event->remainingTicks(), 1);

    advance(1);
    dispatcher.poll();
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "later" }));
    EXPECT_EQ(event->cyclesExecuted(), 1);
    EXPECT_FALSE(event->hasCallback());
}

TEST_F(EventDispatcherTest, EarlierDueTimeRunsFirstEvenWhenPostedLater)
{
    dispatcher.scheduleEvent(record("slow"), 30);
    dispatcher.poll();
    dispatcher.scheduleEvent(record("fast"), 10);
    advance(30);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "fast", "slow" }));
}

TEST_F(EventDispatcherTest, CycleEventWithoutDelayRunsOncePerPoll)
{
    auto cycle = dispatcher.cycleEvent(record("tick"), 0);
    EXPECT_EQ(cycle->getName(), "CycleEvent");
    EXPECT_EQ(cycle->maxCycles(), 0);
    for (int i = 1; i <= 3; ++i) {
        dispatcher.poll();
        EXPECT_EQ(ran.size(), static_cast<size_t>(i));
        EXPECT_EQ(cycle->cyclesExecuted(), i);
    }
}

TEST_F(EventDispatcherTest, CycleEventRepeatsEveryDelayUntilCancelled)
{
    auto cycle = dispatcher.cycleEvent(record("tick"), 10);
    dispatcher.poll();
    for (int i = 0; i < 3; ++i) {
        advance(10);
        dispatcher.poll();
    }
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(cycle->ticks(), static_cast<int>(g_clock.millis() + 10));

    cycle->cancel();
    advance(10);
    dispatcher.poll();
    advance(10);
    dispatcher.poll();
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(cycle->cyclesExecuted(), 4); // the cancelled run is counted, then it is not re-armed
}

TEST_F(EventDispatcherTest, CallbackMayCancelItsOwnEvent)
{
    ScheduledEventPtr cycle;
    int runs = 0;
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    cycle = dispatcher.cycleEvent([&runs, &cycle, owned] {
        if (++runs == 2)
            cycle->cancel();
    }, 0);
    owned.reset();
    for (int i = 0; i < 4; ++i)
        dispatcher.poll();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(watch.expired());

    EventPtr plain;
    plain = dispatcher.addEvent([&plain] { plain->cancel(); });
    dispatcher.poll();
    EXPECT_TRUE(plain->isCanceled());
    EXPECT_TRUE(plain->isExecuted());
}

TEST_F(EventDispatcherTest, CancelledEventsNeverRunAndCancellingAfterTheRunIsHarmless)
{
    auto plain = dispatcher.addEvent(record("plain"));
    auto scheduled = dispatcher.scheduleEvent(record("scheduled"), 5);
    plain->cancel();
    scheduled->cancel();
    dispatcher.poll();
    advance(5);
    dispatcher.poll();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(scheduled->cyclesExecuted(), 1);
    EXPECT_TRUE(plain->isCanceled());
    EXPECT_FALSE(plain->isExecuted());

    auto done = dispatcher.addEvent(record("done"));
    dispatcher.poll();
    done->cancel();
    done->cancel();
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "done" }));
    EXPECT_TRUE(done->isExecuted());
}

TEST_F(EventDispatcherTest, CancelledTimersNobodyHoldsAreLetGoBeforeTheyAreDue)
{
    // A walker's steps: each move cancels the pending one and schedules anew.
    std::vector<std::weak_ptr<ScheduledEvent>> dropped;
    const std::pair<const char*, int> live[] = { { "a", 3000 }, { "b", 1000 }, { "c", 2000 }, { "d", 1000 } };
    for (const auto& [name, delay] : live) {
        dispatcher.scheduleEvent(record(name), delay);
        for (int i = 0; i < 300; ++i) {
            auto step = dispatcher.scheduleEvent(record("cancelled"), 500 + i);
            step->cancel();
            dropped.push_back(step);
        }
        dispatcher.poll();
    }
    auto held = dispatcher.scheduleEvent(record("held"), 10);
    held->cancel();
    for (int i = 0; i < 300; ++i)
        dispatcher.scheduleEvent(record("cancelled"), 10)->cancel();
    dispatcher.poll();

    size_t kept = 0;
    for (const auto& step : dropped)
        kept += !step.expired();
    EXPECT_LT(kept, dropped.size() / 2);

    advance(5000);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "b", "d", "c", "a" }));
    // One still held comes due as before and counts its cycle.
    EXPECT_EQ(held->cyclesExecuted(), 1);
}

// A walker moves its pending step instead of cancelling it and posting anew:
// the one event runs once, at its new time, merged where a new post would be.
TEST_F(EventDispatcherTest, ARescheduledTimerRunsOnceWhereANewPostWould)
{
    auto moved = dispatcher.scheduleEvent(record("moved"), 10);
    dispatcher.scheduleEvent(record("a"), 20);
    dispatcher.poll();
    // Twice before the next merge, the second to the same time.
    EXPECT_TRUE(dispatcher.rescheduleEvent(moved, 20));
    EXPECT_TRUE(dispatcher.rescheduleEvent(moved, 20));
    dispatcher.scheduleEvent(record("b"), 20);
    EXPECT_EQ(moved->delay(), 20);
    EXPECT_EQ(moved->remainingTicks(), 20);
    advance(10);
    dispatcher.poll();
    EXPECT_TRUE(ran.empty());
    advance(10);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "a", "moved", "b" }));
    EXPECT_EQ(moved->cyclesExecuted(), 1);

    // Behind a post still waiting for its merge, as a new post would be.
    ran.clear();
    auto again = dispatcher.scheduleEvent(record("again"), 10);
    dispatcher.poll();
    dispatcher.scheduleEvent(record("first"), 10);
    EXPECT_TRUE(dispatcher.rescheduleEvent(again, 10));
    advance(10);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "first", "again" }));

    // Moved later and earlier among others, each runs at its new time.
    ran.clear();
    auto early = dispatcher.scheduleEvent(record("early"), 10);
    dispatcher.scheduleEvent(record("middle"), 20);
    auto last = dispatcher.scheduleEvent(record("last"), 30);
    dispatcher.poll();
    EXPECT_TRUE(dispatcher.rescheduleEvent(early, 25));
    EXPECT_TRUE(dispatcher.rescheduleEvent(last, 5));
    advance(5);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "last" }));
    advance(25);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "last", "middle", "early" }));

    // Moved by a timer that runs before it in the same poll: not run in it.
    ran.clear();
    auto late = dispatcher.scheduleEvent(record("late"), 0);
    dispatcher.scheduleEvent([&] { EXPECT_TRUE(dispatcher.rescheduleEvent(late, 5)); }, -1);
    dispatcher.poll();
    EXPECT_TRUE(ran.empty());
    advance(5);
    dispatcher.poll();
    advance(100);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "late" }));

    // Run, cancelled or cycling: nothing to move.
    auto cancelled = dispatcher.scheduleEvent(record("cancelled"), 10);
    cancelled->cancel();
    auto cycle = dispatcher.cycleEvent(record("cycle"), 10);
    EXPECT_FALSE(dispatcher.rescheduleEvent(moved, 10));
    EXPECT_FALSE(dispatcher.rescheduleEvent(cancelled, 10));
    EXPECT_FALSE(dispatcher.rescheduleEvent(cycle, 10));
    EXPECT_FALSE(dispatcher.rescheduleEvent(nullptr, 10));
    cycle->cancel();
    advance(100);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "late" }));
}

TEST_F(EventDispatcherTest, EventsPostedWhilePolling)
{
    dispatcher.addEvent([this] {
        ran.push_back("plain");
        dispatcher.addEvent(record("plain from plain"));
        dispatcher.scheduleEvent(record("scheduled from plain"), -100);
        dispatcher.deferEvent([this] {
            ran.push_back("deferred from plain");
            dispatcher.deferEvent(record("deferred from deferred"));
            dispatcher.addEvent(record("plain from deferred"));
        });
    });
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "plain", "deferred from plain", "deferred from deferred" }));

    ran.clear();
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "plain from plain", "plain from deferred", "scheduled from plain" }));
}

TEST_F(EventDispatcherTest, PollOrShutdownFromItsOwnCallbackDoesNothing)
{
    dispatcher.addEvent([this] {
        dispatcher.poll();
        dispatcher.shutdown();
        ran.push_back("outer");
    });
    dispatcher.addEvent(record("second"));
    dispatcher.scheduleEvent([this] {
        dispatcher.poll();
        ran.push_back("scheduled");
    }, 0);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "outer", "second", "scheduled" }));
    EXPECT_FALSE(dispatcher.isDisabled());
}

TEST_F(EventDispatcherTest, ThrowingCallbackIsCaughtAndTheNextEventRuns)
{
    dispatcher.addEvent([] { throw std::runtime_error("plain failure"); });
    dispatcher.addEvent(record("after plain"));
    auto once = dispatcher.scheduleEvent([this] {
        ran.push_back("scheduled");
        throw 42;
    }, 0);
    dispatcher.scheduleEvent(record("after scheduled"), 0);
    dispatcher.deferEvent([] { throw std::logic_error("deferred failure"); });
    dispatcher.deferEvent(record("after deferred"));

    dispatcher.poll();
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "after plain", "scheduled", "after scheduled", "after deferred" }));
    // A one-shot that threw is finished, not re-armed.
    EXPECT_EQ(once->cyclesExecuted(), 1);
    EXPECT_FALSE(once->hasCallback());
}

TEST_F(EventDispatcherTest, ScheduledEventsKeepTheirOrderPastThe32BitMillisecondWrap)
{
    // 2^31 ms is about 24.8 days of running.
    const int64_t wrap = int64_t{ 1 } << 31;
    advance(wrap - 100 - g_clock.millis());

    dispatcher.scheduleEvent(record("before wrap"), 50);
    dispatcher.scheduleEvent(record("after wrap"), 150);
    dispatcher.cycleEvent(record("cycle"), 100);
    advance(60);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "before wrap" }));

    advance(100);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "before wrap", "cycle", "after wrap" }));

    ran.clear();
    advance((int64_t{ 1 } << 32) + 40);
    dispatcher.poll();
    EXPECT_EQ(ran, (Strings{ "cycle" }));
}

TEST_F(EventDispatcherTest, ShutdownRunsPlainEventsAndDropsTheRest)
{
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    dispatcher.addEvent([this] {
        ran.push_back("plain");
        dispatcher.addEvent(record("posted during shutdown"));
    });
    auto scheduled = dispatcher.scheduleEvent([captured] {}, 0);
    dispatcher.cycleEvent([captured] {}, 0);
    dispatcher.deferEvent([captured] {});
    captured.reset();

    dispatcher.shutdown();
    EXPECT_EQ(ran, (Strings{ "plain", "posted during shutdown" }));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(scheduled->isExecuted());
    EXPECT_TRUE(dispatcher.isDisabled());
}

TEST_F(EventDispatcherTest, PollOrShutdownFromACallbackThatShutdownRunsDoesNothing)
{
    // Enough events that a nested merge would move the list being run.
    for (int i = 0; i < 3000; ++i)
        dispatcher.addEvent([] {});
    dispatcher.addEvent([this] {
        for (int i = 0; i < 3000; ++i)
            dispatcher.addEvent([] {});
        dispatcher.poll();
        dispatcher.shutdown();
        ran.push_back("nested");
        dispatcher.addEvent(record("posted by it"));
    });
    dispatcher.shutdown();
    EXPECT_EQ(ran, (Strings{ "nested", "posted by it" }));
    EXPECT_TRUE(dispatcher.isDisabled());
}

TEST_F(EventDispatcherTest, PostingAfterShutdownRunsNothing)
{
    dispatcher.shutdown();
    auto plain = dispatcher.addEventEx("named", record("plain"));
    auto scheduled = dispatcher.scheduleEventEx("timer", record("scheduled"), 0);
    auto cycle = dispatcher.cycleEvent(record("cycle"), 0);
    dispatcher.deferEvent(record("deferred"));
    dispatcher.poll();
    dispatcher.shutdown();

    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(plain->getName(), "Event");
    EXPECT_FALSE(plain->hasCallback());
    EXPECT_EQ(scheduled->getName(), "timer");
    EXPECT_FALSE(scheduled->hasCallback());
    EXPECT_EQ(cycle->maxCycles(), 0);
    plain->cancel();
    scheduled->cancel();
}

TEST(EventDispatcher, PostingBeforeInitIsDropped)
{
    EventDispatcher dispatcher;
    bool ran = false;
    auto event = dispatcher.addEvent([&ran] { ran = true; });
    auto scheduled = dispatcher.scheduleEvent([&ran] { ran = true; }, 0);
    dispatcher.deferEvent([&ran] { ran = true; });
    dispatcher.poll();
    EXPECT_FALSE(event->hasCallback());
    EXPECT_FALSE(scheduled->hasCallback());

    dispatcher.init();
    dispatcher.poll();
    EXPECT_FALSE(ran);
    dispatcher.shutdown();
}

TEST(EventDispatcher, OwnThreadPostsRunAtOnceWhenAsked)
{
    EventDispatcher mainLike(2, true);
    mainLike.init();
    int runs = 0;
    auto event = mainLike.addEventEx("named", [&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(event->getName(), "Event");
    EXPECT_FALSE(event->hasCallback());
    EXPECT_FALSE(event->isExecuted());
    EXPECT_THROW(mainLike.addEvent(nullptr), std::bad_function_call);

    std::thread([&] { mainLike.addEvent([&runs] { ++runs; }); }).join();
    EXPECT_EQ(runs, 1);
    mainLike.poll();
    EXPECT_EQ(runs, 2);
    mainLike.shutdown();
}

TEST(EventDispatcher, GlobalInstances)
{
    // The main dispatcher runs main-thread posts at once; the others queue them.
    g_mainDispatcher.init();
    g_dispatcher.init();
    bool mainRan = false, scriptRan = false;
    g_mainDispatcher.addEvent([&] { mainRan = true; });
    g_dispatcher.addEvent([&] { scriptRan = true; });
    EXPECT_TRUE(mainRan);
    EXPECT_FALSE(scriptRan);
    g_dispatcher.poll();
    EXPECT_TRUE(scriptRan);
}

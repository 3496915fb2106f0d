#include "app/core/threadpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace std::chrono_literals;

TEST(ThreadPool, ThreadCountIsHardwareMinusOneClampedToTwoThroughTwelve)
{
    const struct
    {
        unsigned hardware;
        size_t expected;
    } cases[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 3 }, { 8, 7 }, { 13, 12 }, { 16, 12 }, { 128, 12 } };
    for (const auto& c : cases)
        EXPECT_EQ(ThreadPool::threadCountFor(c.hardware), c.expected) << c.hardware;

    ASSERT_TRUE(g_threadPool);
    EXPECT_EQ(g_threadPool->getThreadCount(), ThreadPool::threadCountFor(std::thread::hardware_concurrency()));
}

TEST(ThreadPoolConcurrency, SubmitReturnsResultsAndKeepsExceptionsInTheFuture)
{
    ThreadPool pool(2);
    auto value = pool.submit([] { return 6 * 7; });
    auto urgent = pool.submitUrgent([] { return std::string("draw"); });
    auto failing = pool.submit([]() -> int { throw std::runtime_error("task failed"); });
    EXPECT_EQ(value.get(), 42);
    EXPECT_EQ(urgent.get(), "draw");
    EXPECT_THROW(failing.get(), std::runtime_error);
}

// A process signal must reach the thread the program chose for it: a
// worker that took SIGTERM would end a server that waits for it with sigwait.
TEST(ThreadPoolConcurrency, WorkersTakeNoSignalsAndTheMakerKeepsItsMask)
{
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    ThreadPool pool(2);
    const auto blocked = [] {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        return sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1;
    };
    EXPECT_TRUE(pool.submit(blocked).get());
    EXPECT_TRUE(pool.submitUrgent(blocked).get());
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGTERM), sigismember(&before, SIGTERM));
}

TEST(ThreadPoolConcurrency, DetachedTasksRunAndTheirExceptionsAreDiscarded)
{
    ThreadPool pool(3);
    std::atomic<int> done{ 0 };
    for (int i = 0; i < 1000; ++i) {
        pool.detach([&done, i] {
            done.fetch_add(1);
            if (i % 10 == 0)
                throw std::runtime_error("discarded");
        });
    }
    pool.wait();
    EXPECT_EQ(done.load(), 1000);
}

TEST(ThreadPoolConcurrency, DestructionRunsWhatIsQueuedThenJoins)
{
    std::atomic<int> done{ 0 };
    {
        ThreadPool pool(2);
        for (int i = 0; i < 200; ++i)
            pool.detach([&done] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 200);
}

// The processing loop holds one worker for the whole run and waits on draw
// tasks; the other worker may be stuck in a long background job. With the
// smallest pool the draw tasks must still finish.
TEST(ThreadPoolConcurrency, UrgentTasksDoNotWaitBehindLongBackgroundJobs)
{
    ThreadPool pool(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> longJobsStarted{ 0 };

    auto processing = pool.submit([&] {
        // Wait until the other worker is stuck, with more long jobs queued.
        while (longJobsStarted.load() == 0)
            std::this_thread::yield();
        int drawn = 0;
        for (int frame = 0; frame < 50; ++frame) {
            std::vector<std::future<int>> draws;
            for (int task = 0; task < 3; ++task)
                draws.push_back(pool.submitUrgent([task] { return task; }));
            for (auto& draw : draws)
                drawn += draw.get() >= 0 ? 1 : 0;
        }
        return drawn;
    });
    for (int i = 0; i < 3; ++i) {
        pool.detach([released, &longJobsStarted] {
            longJobsStarted.fetch_add(1);
            released.wait();
        });
    }

    // A deadlock shows as a failure rather than a hung test run.
    const bool finished = processing.wait_for(30s) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(finished);
    EXPECT_EQ(processing.get(), 150);
    pool.wait();
    EXPECT_EQ(longJobsStarted.load(), 3);
}

TEST(ThreadPoolConcurrency, TasksQueuedByRunningTasksStillRunAtDestruction)
{
    std::atomic<int> done{ 0 };
    {
        ThreadPool pool(2);
        pool.detach([&pool, &done] {
            std::this_thread::sleep_for(20ms);
            for (int i = 0; i < 10; ++i)
                pool.submitUrgent([&done] { done.fetch_add(1); });
        });
    }
    EXPECT_EQ(done.load(), 10);
}

TEST(ThreadPoolConcurrency, WaitReturnsOnlyWhenEverythingFinished)
{
    ThreadPool pool(4);
    std::atomic<int> done{ 0 };
    for (int i = 0; i < 64; ++i) {
        pool.detach([&pool, &done] {
            std::this_thread::sleep_for(1ms);
            pool.detach([&done] { done.fetch_add(1); });
            done.fetch_add(1);
        });
    }
    pool.wait();
    EXPECT_EQ(done.load(), 128);
}

TEST(ThreadPoolConcurrency, RunUrgentRunsEveryIndexOnceAndRethrowsTheFirstFailure)
{
    ThreadPool pool(3);
    for (const size_t count : { size_t{ 1 }, size_t{ 2 }, size_t{ 7 }, size_t{ 40 } }) {
        std::vector<std::atomic<int>> runs(count);
        std::thread::id first;
        pool.runUrgent(count, [&](size_t i) {
            runs[i].fetch_add(1);
            if (i == 0)
                first = std::this_thread::get_id();
        });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
        EXPECT_EQ(first, std::this_thread::get_id()) << "index 0 runs on the caller";
    }

    std::atomic<int> ran{ 0 };
    EXPECT_THROW(pool.runUrgent(5, [&](size_t i) {
        ran.fetch_add(1);
        if (i == 3)
            throw std::runtime_error("block failed");
    }), std::runtime_error);
    EXPECT_EQ(ran.load(), 5) << "the other blocks still ran before the call returned";
    pool.runUrgent(0, [](size_t) { FAIL(); });
}

// Freeing what a reload replaced must never take a core from a thread with
// work: the retired tasks run at idle priority, wait() counts them, a throw
// is dropped, and the pool's end still runs what is queued.
TEST(ThreadPoolConcurrency, RetiredTasksRunAtIdlePriorityAndAreWaitedFor)
{
    std::atomic<int> done{ 0 };
    std::atomic<int> idlePolicy{ 0 };
    {
        ThreadPool pool(2);
        for (int i = 0; i < 100; ++i) {
            pool.retire([&, i] {
                if (sched_getscheduler(0) == SCHED_IDLE)
                    idlePolicy.fetch_add(1);
                // A retired task may hand more work to the pool.
                if (i == 0)
                    pool.retire([&done] { done.fetch_add(1); });
                done.fetch_add(1);
                if (i % 10 == 0)
                    throw std::runtime_error("discarded");
            });
        }
        pool.wait();
        EXPECT_EQ(done.load(), 101);
        EXPECT_EQ(idlePolicy.load(), 100);
        for (int i = 0; i < 50; ++i)
            pool.retire([&done] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 151);
}

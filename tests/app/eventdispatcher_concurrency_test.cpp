#include "app/core/eventdispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST(EventDispatcherConcurrency, EightPostingThreadsLoseNothingAndKeepTheirOrder)
{
    constexpr int threads = 8;
    constexpr int perThread = 100000;

    EventDispatcher dispatcher;
    dispatcher.init();

    // Written only by the polling thread.
    std::vector<int> lastSeen(threads, -1);
    int outOfOrder = 0;
    long long executed = 0;
    std::atomic<int> finishedPosters{ 0 };

    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                dispatcher.addEvent([&, t, i] {
                    if (i <= lastSeen[t])
                        ++outOfOrder;
                    lastSeen[t] = i;
                    ++executed;
                });
            }
            finishedPosters.fetch_add(1);
        });
    }

    // Poll while posting goes on, then once more after the last post.
    while (finishedPosters.load() < threads)
        dispatcher.poll();
    for (auto& poster : posters)
        poster.join();
    dispatcher.poll();

    EXPECT_EQ(executed, static_cast<long long>(threads) * perThread);
    EXPECT_EQ(outOfOrder, 0);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(lastSeen[t], perThread - 1);
    dispatcher.shutdown();
}

TEST(EventDispatcherConcurrency, AllKindsPostedFromWorkersRunOnThePollingThread)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    const auto pollingThread = std::this_thread::get_id();
    std::atomic<int> wrongThread{ 0 };
    int plain = 0, scheduled = 0, deferred = 0;
    auto check = [&] {
        if (std::this_thread::get_id() != pollingThread)
            ++wrongThread;
    };

    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                dispatcher.addEvent([&] { check(); ++plain; });
                dispatcher.scheduleEvent([&] { check(); ++scheduled; }, -1);
                dispatcher.deferEvent([&] { check(); ++deferred; });
            }
        });
    }
    for (auto& poster : posters)
        poster.join();
    dispatcher.poll();

    EXPECT_EQ(plain, 4000);
    EXPECT_EQ(scheduled, 4000);
    EXPECT_EQ(deferred, 4000);
    EXPECT_EQ(wrongThread.load(), 0);
    dispatcher.shutdown();
}

TEST(EventDispatcherConcurrency, PostsRacingShutdownRunOrAreReleased)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    auto token = std::make_shared<int>(0);
    std::atomic<bool> go{ false };
    std::atomic<int> ran{ 0 };

    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, token] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 20000; ++i) {
                dispatcher.addEvent([&ran, token] { ran.fetch_add(1); });
                dispatcher.scheduleEvent([token] {}, 0);
                dispatcher.deferEvent([token] {});
            }
        });
    }
    go.store(true);
    dispatcher.poll();
    dispatcher.shutdown();
    for (auto& poster : posters)
        poster.join();
    dispatcher.poll();

    // Every callback either ran or was released: only our own reference is left.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_GE(ran.load(), 0);
}

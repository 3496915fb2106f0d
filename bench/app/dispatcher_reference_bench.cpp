#include "../allocations.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// The dispatcher beside Boost.Asio's io_context doing the same work in one
// program: times of both and their ratio (dispatcher / asio).

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double, std::nano>(Clock::now() - start).count(); }

void report(benchmark::State& state, double ours, double asio, double items)
{
    state.counters["dispatcher ns/item"] = ours / items;
    state.counters["asio ns/item"] = asio / items;
    state.counters["ratio"] = ours / asio;
}

// 10,000 callbacks posted and run by one poll, all on one thread.
void BM_Post10000AndPollVsAsio(benchmark::State& state)
{
    constexpr int Count = 10000;
    EventDispatcher dispatcher;
    dispatcher.init();
    boost::asio::io_context context(1);
    int sum = 0;
    double ours = 0;
    double asio = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load(std::memory_order_relaxed);
        auto start = Clock::now();
        for (int i = 0; i < Count; ++i)
            dispatcher.addEvent([&sum] { ++sum; });
        dispatcher.poll();
        ours += since(start);
        allocations += benchheap::allocations.load(std::memory_order_relaxed) - before;

        start = Clock::now();
        for (int i = 0; i < Count; ++i)
            boost::asio::post(context, [&sum] { ++sum; });
        context.poll();
        context.restart();
        asio += since(start);
    }
    benchmark::DoNotOptimize(sum);
    dispatcher.shutdown();
    const double items = static_cast<double>(state.iterations()) * Count;
    report(state, ours, asio, items);
    state.counters["dispatcher allocs/event"] = static_cast<double>(allocations) / items;
}
BENCHMARK(BM_Post10000AndPollVsAsio)->Unit(benchmark::kMillisecond);

// 100,000 timers with random due times within a second, then one poll
// after all are due.
void BM_Timers100000RandomVsAsio(benchmark::State& state)
{
    constexpr int Count = 100000;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(0, 999);
    std::vector<int> delays(Count);
    for (int& d : delays)
        d = delay(random);

    int64_t now = 50'000'000;
    double ours = 0;
    double asio = 0;
    int ran = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dispatcher = std::make_unique<EventDispatcher>();
        dispatcher->init();
        g_clock.pinForTesting(now);
        g_clock.update();
        boost::asio::io_context context(1);
        std::vector<std::unique_ptr<boost::asio::steady_timer>> timers;
        timers.reserve(Count);
        state.ResumeTiming();

        auto start = Clock::now();
        for (int d : delays)
            dispatcher->scheduleEvent([&ran] { ++ran; }, d);
        dispatcher->poll();
        now += 1'000'000;
        g_clock.pinForTesting(now);
        g_clock.update();
        dispatcher->poll();
        ours += since(start);

        // Due in the past, in the same random order: all run at one poll.
        const auto base = Clock::now() - std::chrono::seconds(2);
        start = Clock::now();
        for (int d : delays) {
            timers.push_back(std::make_unique<boost::asio::steady_timer>(context, base + std::chrono::milliseconds(d)));
            timers.back()->async_wait([&ran](const boost::system::error_code&) { ++ran; });
        }
        context.poll();
        asio += since(start);

        state.PauseTiming();
        dispatcher.reset();
        timers.clear();
        state.ResumeTiming();
    }
    g_clock.pinForTesting(-1);
    g_clock.update();
    benchmark::DoNotOptimize(ran);
    report(state, ours, asio, static_cast<double>(state.iterations()) * Count);
}
BENCHMARK(BM_Timers100000RandomVsAsio)->Unit(benchmark::kMillisecond);

// From a post on this thread to the callback running on a polling thread.
void BM_CrossThreadLatencyVsAsio(benchmark::State& state)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    boost::asio::io_context context(1);
    auto guard = boost::asio::make_work_guard(context);
    std::atomic<bool> stop{ false };
    std::thread poller([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            dispatcher.poll();
            context.poll();
        }
    });
    std::atomic<bool> ran{ false };
    double ours = 0;
    double asio = 0;
    for (auto _ : state) {
        ran.store(false, std::memory_order_relaxed);
        auto start = Clock::now();
        dispatcher.addEvent([&ran] { ran.store(true, std::memory_order_release); });
        while (!ran.load(std::memory_order_acquire))
            ;
        ours += since(start);

        ran.store(false, std::memory_order_relaxed);
        start = Clock::now();
        boost::asio::post(context, [&ran] { ran.store(true, std::memory_order_release); });
        while (!ran.load(std::memory_order_acquire))
            ;
        asio += since(start);
    }
    stop.store(true);
    poller.join();
    dispatcher.shutdown();
    report(state, ours, asio, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CrossThreadLatencyVsAsio)->Unit(benchmark::kMicrosecond);

}

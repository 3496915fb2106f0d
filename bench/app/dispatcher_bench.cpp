#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void BM_AddEventUncontended(benchmark::State& state)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    int pending = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dispatcher.addEvent([] {}));
        if (++pending == 1000) {
            state.PauseTiming();
            dispatcher.poll();
            pending = 0;
            state.ResumeTiming();
        }
    }
    dispatcher.shutdown();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddEventUncontended);

void BM_Poll10000Events(benchmark::State& state)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    int sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i)
            dispatcher.addEvent([&sum] { ++sum; });
        state.ResumeTiming();
        dispatcher.poll();
    }
    benchmark::DoNotOptimize(sum);
    dispatcher.shutdown();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Poll10000Events)->Unit(benchmark::kMicrosecond);

// Posting and merging 100,000 timers, most due after every pending one.
void BM_Schedule100000Events(benchmark::State& state)
{
    g_clock.update();
    for (auto _ : state) {
        state.PauseTiming();
        auto dispatcher = std::make_unique<EventDispatcher>();
        dispatcher->init();
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            dispatcher->scheduleEvent([] {}, 60000 + i / 4);
        dispatcher->poll();
        state.PauseTiming();
        dispatcher.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Schedule100000Events)->Unit(benchmark::kMillisecond);

// From addEvent on this thread to the callback running on a polling thread.
void BM_PostToRunLatency(benchmark::State& state)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    std::atomic<bool> stop{ false };
    std::thread poller([&] {
        while (!stop.load(std::memory_order_relaxed))
            dispatcher.poll();
    });

    std::atomic<bool> ran{ false };
    for (auto _ : state) {
        ran.store(false, std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        dispatcher.addEvent([&ran] { ran.store(true, std::memory_order_release); });
        while (!ran.load(std::memory_order_acquire))
            ;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    stop.store(true);
    poller.join();
    dispatcher.shutdown();
}
BENCHMARK(BM_PostToRunLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}

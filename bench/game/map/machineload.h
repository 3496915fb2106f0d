#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

// The machine's one-minute load beside the run's figures, and that load per
// hardware thread: a ratio read on a busy shared machine means less.
inline void reportMachineLoad(benchmark::State& state)
{
    double load[1] = { -1 };
    if (getloadavg(load, 1) != 1)
        return;
    state.counters["load 1m"] = load[0];
    if (const unsigned threads = std::thread::hardware_concurrency())
        state.counters["load/cpu"] = load[0] / threads;
}

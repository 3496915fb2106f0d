#pragma once

#include "../../allocations.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace protocolbench {

// Times receive() once per iteration and reports its heap allocations per
// message.
template<typename Receive>
void timeMessages(benchmark::State& state, Receive&& receive)
{
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        receive();
        allocations += benchheap::allocations.load() - before;
    }
    state.counters["allocs/message"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}

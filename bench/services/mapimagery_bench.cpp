#include "../allocations.h"

#include "services/imagery/mapimagery.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

// The minimap geometry self-test of 1000 cases: its time and heap use.
void BM_GeometryCheck(benchmark::State& state)
{
    MapImagery imagery;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        benchmark::DoNotOptimize(imagery.geometryCheck(1000));
        allocations += benchheap::allocations.load() - before;
    }
    state.counters["allocs/call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GeometryCheck)->Unit(benchmark::kMicrosecond);

}

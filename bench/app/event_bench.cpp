#include "../allocations.h"

#include "app/core/event.h"
#include "app/core/luafieldsreleaser.h"
#include "app/core/scheduledevent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int EventCount = 100000;

// Stands for the script host: takes the released references.
class CountingReleaser final : public LuaFieldsReleaser
{
public:
    void releaseFieldsTable(int, uint32_t) override { ++released; }
    int released{ 0 };
};

// 10^5 events made, held and dropped; with a field table each also hands
// its reference back when it goes.
void BM_Events(benchmark::State& state)
{
    const bool withTable = state.range(0) != 0;
    CountingReleaser releaser;
    LuaFieldsReleaser::install(&releaser);
    std::vector<EventPtr> events;
    events.reserve(EventCount);
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = benchheap::bytes.load();
        for (int i = 0; i < EventCount; ++i) {
            auto event = std::make_shared<Event>("Event", [] {});
            if (withTable)
                event->setFieldsTableRef(i, 1);
            events.push_back(std::move(event));
        }
        bytes = benchheap::bytes.load() - before;
        events.clear();
    }
    LuaFieldsReleaser::install(nullptr);
    state.counters["sizeof(Event)"] = sizeof(Event);
    state.counters["sizeof(ScheduledEvent)"] = sizeof(ScheduledEvent);
    state.counters["heap bytes/event"] = static_cast<double>(bytes) / EventCount;
    state.counters["released"] = releaser.released;
    state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_Events)->ArgName("fieldTable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}

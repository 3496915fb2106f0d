#include "../benchtypes.h"

#include "game/map/widgets/uicreature.h"
#include "game/map/widgets/uigraph.h"
#include "game/map/widgets/uiitem.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int ItemWidgets = 200;
constexpr int CreatureWidgets = 20;

// Draw objects of the pool's frame: what the main thread replays.
size_t recordedObjects(const DrawPool& pool)
{
    size_t objects = 0;
    for (int order = 0; order < DrawOrderCount; ++order)
        objects += pool.getObjects(static_cast<DrawOrder>(order)).size();
    return objects;
}

// One foreground frame of the widgets: recorded, then handed over.
template<typename Widgets>
size_t drawFrame(DrawPool& pool, const Widgets& widgets)
{
    pool.resetState();
    pool.setClipRect(Rect(0, 0, 1280, 1024));
    for (const auto& widget : widgets)
        widget->drawSelf(DrawPoolForeground);
    const size_t objects = recordedObjects(pool);
    pool.publishFrame();
    pool.takeFrame();
    return objects;
}

// 200 item widgets of a grid of 34-pixel slots, counts 1 to 200.
void addItemWidgets(std::vector<std::shared_ptr<UIWidget>>& widgets)
{
    for (int i = 0; i < ItemWidgets; ++i) {
        auto widget = std::make_shared<UIItem>();
        widget->setRect(Rect(i % 20 * 34, i / 20 * 34, 34, 34));
        widget->setItemId(100);
        widget->setItemCount(i + 1);
        widgets.push_back(widget);
    }
}

// 20 creature widgets in outfits of four directions, the creatures their own.
void addCreatureWidgets(std::vector<std::shared_ptr<UIWidget>>& widgets)
{
    for (int i = 0; i < CreatureWidgets; ++i) {
        auto widget = std::make_shared<UICreature>();
        widget->setRect(Rect(700 + i % 4 * 68, i / 4 * 68, 64, 64));
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(1);
        look.setHead(static_cast<uint8_t>(i));
        widget->setOutfit(look);
        widget->setDirection(static_cast<Kvc::Direction>(i % 4));
        widgets.push_back(widget);
    }
}

// UI frames of the item widgets, with the creature widgets or without, once warm.
void measureWidgetFrames(benchmark::State& state, bool withCreatures)
{
    gamebench::TypesFixture types;
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    std::vector<std::shared_ptr<UIWidget>> widgets;
    addItemWidgets(widgets);
    if (withCreatures)
        addCreatureWidgets(widgets);
    size_t objects = 0;
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        drawFrame(pool, widgets);
    const size_t before = benchheap::allocations.load();
    for (auto _ : state)
        objects = drawFrame(pool, widgets);
    const size_t allocations = benchheap::allocations.load() - before;
    state.counters["draw objects/frame"] = static_cast<double>(objects);
    gamebench::reportPerCall(state, allocations, static_cast<int>(widgets.size()));
    widgets.clear();
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

void BM_ItemWidgetsFrame(benchmark::State& state)
{
    measureWidgetFrames(state, false);
}
BENCHMARK(BM_ItemWidgetsFrame)->Unit(benchmark::kMicrosecond);

// A UI frame of the 200 item widgets and the 20 creature widgets.
void BM_ItemAndCreatureWidgetsFrame(benchmark::State& state)
{
    measureWidgetFrames(state, true);
}
BENCHMARK(BM_ItemAndCreatureWidgetsFrame)->Unit(benchmark::kMicrosecond);

// A graph of three lines of 100 values, hovered info off: the update runs
// every frame because a value comes in every frame.
void BM_GraphFrame(benchmark::State& state)
{
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    auto graph = std::make_shared<UIGraph>();
    graph->setRect(Rect(0, 0, 400, 200));
    for (int line = 1; line <= 3; ++line) {
        graph->createGraph();
        for (int value = 0; value < 100; ++value)
            graph->addValue(line, value * line % 97);
    }
    const std::vector<std::shared_ptr<UIGraph>> widgets{ graph };
    int next = 0;
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        drawFrame(pool, widgets);
    const size_t before = benchheap::allocations.load();
    for (auto _ : state) {
        graph->addValue(1 + next % 3, next % 89);
        ++next;
        drawFrame(pool, widgets);
    }
    gamebench::reportPerCall(state, benchheap::allocations.load() - before, 1);
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}
BENCHMARK(BM_GraphFrame)->Unit(benchmark::kMicrosecond);

} // namespace

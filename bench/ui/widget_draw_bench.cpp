#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// One image shared by every widget, as a cached file would be; scripts know
// the class by its name.
class DrawBenchWidget : public UIWidget
{
public:
    using UIWidget::setImageTexture;
};

namespace {

constexpr int Chains = 500;
constexpr int Depth = 10;
constexpr int Widgets = Chains * Depth;

// A root over 500 chains of ten nested widgets, each with an image, every
// child inside its parent so nothing is culled.
struct Tree
{
    Tree()
    {
        root->setRect(Rect(0, 0, 1000, 800));
        auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(32, 32)));
        for (int chain = 0; chain < Chains; ++chain) {
            UIWidgetPtr parent = root;
            const Point origin((chain % 25) * 40, (chain / 25) * 40);
            for (int level = 0; level < Depth; ++level) {
                auto widget = std::make_shared<DrawBenchWidget>();
                widget->setRect(Rect(origin.x + level, origin.y + level, 38 - 2 * level, 38 - 2 * level));
                widget->setImageTexture(texture);
                parent->addChild(widget);
                all.push_back(widget);
                parent = widget;
            }
        }
    }
    ~Tree() { root->destroy(); }

    // As the UI root builds the pool; the main thread's take keeps the
    // frames from piling up.
    void build() const
    {
        UIWidget* top = root.get();
        g_drawPool.preDraw(DrawPoolForeground, [top] { top->draw(top->getRect(), DrawPoolForeground); });
        g_drawPool.get(DrawPoolForeground)->takeFrame();
    }

    uint64_t imageBuilds() const
    {
        uint64_t builds = 0;
        for (const auto& widget : all)
            builds += widget->getImageBuildCount();
        return builds;
    }

    UIWidgetPtr root = std::make_shared<UIWidget>();
    std::vector<UIWidgetPtr> all;
};

struct Session
{
    Session()
    {
        // Once per process: a shut-down dispatcher stays off.
        static const bool dispatcherStarted = (g_dispatcher.init(), true);
        (void)dispatcherStarted;
        g_lua.init();
        script::registerUiApi();
        g_lua.registerClass("DrawBenchWidget", "UIWidget");
        g_drawPool.init(32);
    }
    ~Session()
    {
        g_drawPool.terminate();
        g_lua.terminate();
    }
};

// Times the builds; beforeEach runs untimed ahead of every one.
template<typename F>
void measureBuilds(benchmark::State& state, const Tree& tree, F beforeEach)
{
    const uint64_t buildsBefore = tree.imageBuilds();
    size_t allocations = 0, builds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        beforeEach();
        state.ResumeTiming();
        const size_t before = allocationCount();
        tree.build();
        allocations += allocationCount() - before;
        ++builds;
    }
    state.counters["widgets"] = Widgets;
    state.counters["allocations_per_build"] = static_cast<double>(allocations) / static_cast<double>(builds);
    state.counters["image_builds_per_build"] =
        static_cast<double>(tree.imageBuilds() - buildsBefore) / static_cast<double>(builds);
}

// One Foreground build of 5,000 widgets with warm image caches: the time
// column is µs per build.
void BM_WidgetTreeDrawWarm(benchmark::State& state)
{
    Session session;
    Tree tree;
    tree.build();
    tree.build();
    measureBuilds(state, tree, [] {});
}
BENCHMARK(BM_WidgetTreeDrawWarm)->Unit(benchmark::kMicrosecond);

// The same after every widget moved by one pixel: each image is rebuilt once.
void BM_WidgetTreeDrawMoved(benchmark::State& state)
{
    Session session;
    Tree tree;
    tree.build();
    int step = 1;
    measureBuilds(state, tree, [&] {
        for (const auto& widget : tree.all)
            widget->setRect(widget->getRect().translated(Point(step, 0)));
        g_dispatcher.poll();
        step = -step;
    });
}
BENCHMARK(BM_WidgetTreeDrawMoved)->Unit(benchmark::kMicrosecond);

}

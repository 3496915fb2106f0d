#include "allocations.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int Levels = 64;
constexpr int Siblings = 8;

// 64 nested levels, each with seven leaf siblings away from the pointer;
// the deepest level holds two leaves, one under each of the two pointer
// positions. Optionally a clipping panel with about 5,000 widgets lies away
// from the pointer, as a closed window would.
struct HoverTree
{
    explicit HoverTree(bool extraSubtree)
    {
        root = std::make_shared<UIWidget>();
        root->setRect(Rect(0, 0, 5000, 5000));
        UIWidgetPtr parent = root;
        for (int level = 1; level <= Levels; ++level) {
            for (int sibling = 1; sibling < Siblings; ++sibling) {
                auto leaf = std::make_shared<UIWidget>();
                leaf->setRect(Rect(2000 + sibling * 20, level * 20, 10, 10));
                parent->addChild(leaf);
            }
            auto next = std::make_shared<UIWidget>();
            next->setRect(Rect(level, level, 1000 - 2 * level, 1000 - 2 * level));
            parent->addChild(next);
            parent = next;
        }
        left = std::make_shared<UIWidget>();
        left->setRect(Rect(100, 100, 400, 800));
        right = std::make_shared<UIWidget>();
        right->setRect(Rect(500, 100, 400, 800));
        parent->addChild(left);
        parent->addChild(right);

        if (extraSubtree) {
            auto panel = std::make_shared<UIWidget>();
            panel->setRect(Rect(3000, 3000, 500, 500));
            panel->setClipping(true);
            root->addChild(panel);
            for (int row = 0; row < 50; ++row) {
                auto line = std::make_shared<UIWidget>();
                line->setRect(Rect(3000, 3000 + row * 10, 500, 10));
                panel->addChild(line);
                for (int cell = 0; cell < 100; ++cell) {
                    auto item = std::make_shared<UIWidget>();
                    item->setRect(Rect(3000 + cell * 5, 3000 + row * 10, 5, 10));
                    line->addChild(item);
                }
            }
        }
        g_ui.setHoveredWidget(left);
        left->updateState(Fw::HoverState);
    }
    ~HoverTree()
    {
        g_ui.setHoveredWidget(nullptr);
        root->destroy();
    }

    // One pointer move: what the manager asks of the tree.
    void move(const Point& position)
    {
        list.clear();
        root->propagateOnMouseMove(position, list);
        UIWidgetPtr hovered = root->recursiveGetChildByPos(position, false);
        const UIWidgetPtr old = g_ui.getHoveredWidget();
        g_ui.setHoveredWidget(hovered);
        if (old)
            old->updateState(Fw::HoverState);
        if (hovered)
            hovered->updateState(Fw::HoverState);
    }

    UIWidgetPtr root, left, right;
    std::vector<UIWidgetPtr> list;
};

const Point LeftPoint{ 300, 500 };
const Point RightPoint{ 700, 500 };

void BM_HoverUpdate(benchmark::State& state)
{
    HoverTree tree(state.range(0) != 0);
    tree.move(LeftPoint);
    tree.move(RightPoint);
    const size_t before = allocationCount();
    bool toggle = false;
    for (auto _ : state) {
        tree.move(toggle ? LeftPoint : RightPoint);
        toggle = !toggle;
    }
    state.counters["allocations_per_move"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["list_size"] = static_cast<double>(tree.list.size());
}
BENCHMARK(BM_HoverUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

double nanosPerMove(HoverTree& tree, int moves)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < moves; ++i)
        tree.move(i % 2 ? LeftPoint : RightPoint);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / moves;
}

// The same moves with and without the far subtree, interleaved in rounds so
// that both see the same machine load.
void BM_HoverUpdateFarSubtreeRatio(benchmark::State& state)
{
    HoverTree plain(false);
    HoverTree extra(true);
    double plainTotal = 0, extraTotal = 0;
    for (auto _ : state) {
        plainTotal += nanosPerMove(plain, 2000);
        extraTotal += nanosPerMove(extra, 2000);
    }
    state.counters["ns_plain"] = plainTotal / static_cast<double>(state.iterations());
    state.counters["ns_with_5000_far"] = extraTotal / static_cast<double>(state.iterations());
    state.counters["ratio"] = extraTotal / plainTotal;
}
BENCHMARK(BM_HoverUpdateFarSubtreeRatio)->Unit(benchmark::kMillisecond);

}

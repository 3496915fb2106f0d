#include "../benchtypes.h"
#include "../../allocations.h"
#include "machineload.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/objects/item.h"
#include "game/map/core/map.h"
#include "game/map/minimap/minimap.h"
#include "game/map/core/tile.h"
#include "game/things/types/thingtypemanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <queue>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Side = 1000;
constexpr int Row = 500;

double medianOf(std::vector<double>& values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Walls every 40 columns, each with one gap that alternates between the
// top and the bottom quarter, so long routes wind.
bool isWall(int x, int y)
{
    if (x % 40 != 20)
        return false;
    const int gap = (x / 40) % 2 ? 100 : 900;
    return std::abs(y - gap) > 2;
}

// The walled floor as the minimap knows it, far from the map's aware area.
struct WalledFloor
{
    WalledFloor()
    {
        g_minimap.init();
        map.init();
        map.setCentralPosition(Position(30000, 30000, 7));
        const MinimapTileSource ground{ 24, true, true, 100 };
        const MinimapTileSource wall{ 60, false, true, 100 };
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                g_minimap.updateTile(Position(x, y, 7), isWall(x, y) ? &wall : &ground);
    }
    ~WalledFloor()
    {
        map.shutdown();
        g_minimap.clean();
    }
    Map map;
};

// A plain A* on the same grid: straight steps 1, diagonal 3, the
// straight-line distance as estimate.
size_t plainAStar(int sx, int sy, int dx, int dy)
{
    std::vector<float> cost(static_cast<size_t>(Side) * Side, INFINITY);
    std::vector<int> from(cost.size(), -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int start = sy * Side + sx;
    const int goal = dy * Side + dx;
    cost[static_cast<size_t>(start)] = 0;
    open.emplace(0.0f, start);
    while (!open.empty()) {
        const int current = open.top().second;
        open.pop();
        if (current == goal)
            break;
        const int cx = current % Side;
        const int cy = current / Side;
        for (int ox = -1; ox <= 1; ++ox) {
            for (int oy = -1; oy <= 1; ++oy) {
                const int nx = cx + ox;
                const int ny = cy + oy;
                if ((ox == 0 && oy == 0) || nx < 0 || ny < 0 || nx >= Side || ny >= Side || isWall(nx, ny))
                    continue;
                const int next = ny * Side + nx;
                const float step = ox != 0 && oy != 0 ? 3.0f : 1.0f;
                const float reached = cost[static_cast<size_t>(current)] + step;
                if (reached >= cost[static_cast<size_t>(next)])
                    continue;
                cost[static_cast<size_t>(next)] = reached;
                from[static_cast<size_t>(next)] = current;
                const float estimate = reached + std::hypot(static_cast<float>(dx - nx), static_cast<float>(dy - ny));
                open.emplace(estimate, next);
            }
        }
    }
    size_t steps = 0;
    for (int at = goal; from[static_cast<size_t>(at)] != -1; at = from[static_cast<size_t>(at)])
        ++steps;
    return steps;
}

void BM_FindPathWalledFloor(benchmark::State& state)
{
    gamebench::TypesFixture types;
    WalledFloor floor;
    const int length = static_cast<int>(state.range(0));
    const Position start(5, Row, 7);
    const Position goal(5 + length - 10, Row, 7);

    // The first search sizes the kept node storage and the route's room.
    std::vector<Kvc::Direction> path;
    benchmark::DoNotOptimize(floor.map.findPath(start, goal, 10'000'000, 0, path));
    size_t steps = 0;
    size_t plainSteps = 0;
    size_t allocations = 0;
    // Each round times both searches back to back, so a busy machine slows
    // both alike; the ratio is of the medians.
    std::vector<double> mapNs;
    std::vector<double> plainNs;
    for (auto _ : state) {
        const size_t before = benchheap::threadAllocations();
        const auto started = Clock::now();
        const Kvc::PathFindResult status = floor.map.findPath(start, goal, 10'000'000, 0, path);
        const auto ended = Clock::now();
        allocations += benchheap::threadAllocations() - before;
        steps = path.size();
        benchmark::DoNotOptimize(status);
        state.PauseTiming();
        const auto plainStarted = Clock::now();
        plainSteps = plainAStar(start.x, start.y, goal.x, goal.y);
        const auto plainEnded = Clock::now();
        mapNs.push_back(std::chrono::duration<double, std::nano>(ended - started).count());
        plainNs.push_back(std::chrono::duration<double, std::nano>(plainEnded - plainStarted).count());
        state.ResumeTiming();
    }
    const double mapMedian = medianOf(mapNs);
    const double plainMedian = medianOf(plainNs);

    state.counters["steps"] = static_cast<double>(steps);
    state.counters["plain steps"] = static_cast<double>(plainSteps);
    state.counters["plain A* ms"] = plainMedian / 1e6;
    state.counters["findPath ms"] = mapMedian / 1e6;
    state.counters["findPath/plain"] = mapMedian / plainMedian;
    state.counters["allocs/search"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    reportMachineLoad(state);
}
BENCHMARK(BM_FindPathWalledFloor)->Arg(50)->Arg(200)->Arg(1000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// Ground of speed 100 (item 100) and walls (item 101) for the click-to-walk
// area.
class WalkTypes
{
public:
    WalkTypes()
    {
        g_logger.setLevel(Fw::LogError);
        const auto u16 = [](uint16_t value) { return std::string{ static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) }; };
        qentest::FixtureTypes types;
        types.items = { qentest::FixtureType().flag(ThingAttrGround, u16(100)).flag(ThingAttrFullGround),
                        qentest::FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrBlockProjectile).flag(ThingAttrNotWalkable) };
        types.creatures = { qentest::FixtureType() };
        types.effects = { qentest::FixtureType() };
        types.missiles = { qentest::FixtureType() };
        m_files.write("walk.dat", types.dat());
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        g_things.init();
        m_loaded = g_things.loadDat("/walk.dat");
    }
    ~WalkTypes() { g_things.clear(); }
    bool loaded() const { return m_loaded; }

private:
    BenchFiles m_files{ "walk" };
    bool m_loaded = false;
};

// The 18 x 14 area a player clicks in: two walls with one gap each between
// the player near the west edge and the clicked square near the east one.
constexpr int AreaWidth = 18;
constexpr int AreaHeight = 14;

bool isAreaWall(int x, int y) { return (x == 5 && y != 12) || (x == 11 && y != 1); }

// A plain A* over an array of the same squares: straight steps 1,
// diagonal 3, the straight-line distance as estimate; no heap use.
size_t arrayAStar(int sx, int sy, int dx, int dy)
{
    constexpr int Cells = AreaWidth * AreaHeight;
    std::array<float, Cells> cost;
    cost.fill(INFINITY);
    std::array<int16_t, Cells> from;
    from.fill(-1);
    using Entry = std::pair<float, int>;
    std::array<Entry, Cells * 8> heap;
    size_t open = 0;
    const auto push = [&](float estimate, int cell) {
        heap[open++] = { estimate, cell };
        std::push_heap(heap.begin(), heap.begin() + static_cast<std::ptrdiff_t>(open), std::greater<>());
    };
    const int start = sy * AreaWidth + sx;
    const int goal = dy * AreaWidth + dx;
    cost[static_cast<size_t>(start)] = 0;
    push(0.0f, start);
    while (open != 0) {
        std::pop_heap(heap.begin(), heap.begin() + static_cast<std::ptrdiff_t>(open), std::greater<>());
        const int current = heap[--open].second;
        if (current == goal)
            break;
        const int cx = current % AreaWidth;
        const int cy = current / AreaWidth;
        for (int ox = -1; ox <= 1; ++ox) {
            for (int oy = -1; oy <= 1; ++oy) {
                const int nx = cx + ox;
                const int ny = cy + oy;
                if ((ox == 0 && oy == 0) || nx < 0 || ny < 0 || nx >= AreaWidth || ny >= AreaHeight || isAreaWall(nx, ny))
                    continue;
                const int next = ny * AreaWidth + nx;
                const float reached = cost[static_cast<size_t>(current)] + (ox != 0 && oy != 0 ? 3.0f : 1.0f);
                if (reached >= cost[static_cast<size_t>(next)])
                    continue;
                cost[static_cast<size_t>(next)] = reached;
                from[static_cast<size_t>(next)] = static_cast<int16_t>(current);
                push(reached + std::hypot(static_cast<float>(dx - nx), static_cast<float>(dy - ny)), next);
            }
        }
    }
    size_t steps = 0;
    for (int at = goal; from[static_cast<size_t>(at)] != -1; at = from[static_cast<size_t>(at)])
        ++steps;
    return steps;
}

// A click across the visible area: findPath over the map's tiles beside the
// array A* on the same squares, each round timing both back to back.
void BM_FindPathClickToWalk(benchmark::State& state)
{
    WalkTypes types;
    Map map;
    map.init();
    const Position central(1000, 1000, 7);
    map.setCentralPosition(central);
    const int left = central.x - 8;
    const int top = central.y - 6;
    for (int y = 0; y < AreaHeight; ++y) {
        for (int x = 0; x < AreaWidth; ++x) {
            const Position at(left + x, top + y, 7);
            map.addThing(Item::create(100), at, -1);
            if (isAreaWall(x, y))
                map.addThing(Item::create(101), at, -1);
        }
    }
    const Position start(left + 1, top + 2, 7);
    const Position goal(left + 16, top + 11, 7);

    std::vector<Kvc::Direction> path;
    benchmark::DoNotOptimize(map.findPath(start, goal, 10'000, 0, path));
    size_t steps = 0;
    size_t arraySteps = 0;
    size_t allocations = 0;
    std::vector<double> mapNs;
    std::vector<double> arrayNs;
    mapNs.reserve(1u << 20);
    arrayNs.reserve(1u << 20);
    for (auto _ : state) {
        const size_t before = benchheap::threadAllocations();
        const auto started = Clock::now();
        const Kvc::PathFindResult status = map.findPath(start, goal, 10'000, 0, path);
        const auto ended = Clock::now();
        allocations += benchheap::threadAllocations() - before;
        steps = path.size();
        benchmark::DoNotOptimize(status);
        const auto arrayStarted = Clock::now();
        arraySteps = arrayAStar(start.x - left, start.y - top, goal.x - left, goal.y - top);
        const auto arrayEnded = Clock::now();
        benchmark::DoNotOptimize(arraySteps);
        if (mapNs.size() < mapNs.capacity()) {
            mapNs.push_back(std::chrono::duration<double, std::nano>(ended - started).count());
            arrayNs.push_back(std::chrono::duration<double, std::nano>(arrayEnded - arrayStarted).count());
        }
    }
    const double mapMedian = medianOf(mapNs);
    const double arrayMedian = medianOf(arrayNs);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["array steps"] = static_cast<double>(arraySteps);
    state.counters["array A* us"] = arrayMedian / 1e3;
    state.counters["findPath us"] = mapMedian / 1e3;
    state.counters["findPath/array"] = mapMedian / arrayMedian;
    state.counters["allocs/search"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    reportMachineLoad(state);
    map.shutdown();
    g_dispatcher.poll();
}
BENCHMARK(BM_FindPathClickToWalk)->Unit(benchmark::kMicrosecond);

// The copy of the start floor that an asynchronous search takes on the
// calling thread; the search itself ends at once (start is the destination).
void BM_FindPathAsyncSnapshot(benchmark::State& state)
{
    gamebench::TypesFixture types;
    Map map;
    map.init();
    const int tiles = static_cast<int>(state.range(0));
    for (int i = 0; i < tiles; ++i)
        map.addThing(Item::create(100), Position(1000 + i % 200, 1000 + i / 200, 7), -1);
    const Position start(1000, 1000, 7);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        map.findPathAsync(start, start, [](const PathFindResultPtr&) {});
        allocations += benchheap::allocations.load() - before;
        state.PauseTiming();
        g_threadPool->wait();
        state.ResumeTiming();
    }
    state.counters["allocs/call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    map.shutdown();
}
BENCHMARK(BM_FindPathAsyncSnapshot)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace

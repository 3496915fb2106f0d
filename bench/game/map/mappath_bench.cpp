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
#include <random>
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

// A plain A* over an array of a grid's squares, its storage kept from one
// search to the next: straight steps 1, diagonal 3, the straight-line
// distance as estimate.
class GridAStar
{
public:
    GridAStar(int width, int height)
        : m_width(width), m_height(height), m_cost(static_cast<size_t>(width) * static_cast<size_t>(height)), m_from(m_cost.size())
    {
    }

    template<typename IsWall>
    size_t search(int sx, int sy, int dx, int dy, const IsWall& isWall)
    {
        std::fill(m_cost.begin(), m_cost.end(), INFINITY);
        std::fill(m_from.begin(), m_from.end(), -1);
        m_heap.clear();
        const auto push = [&](float estimate, int cell) {
            m_heap.emplace_back(estimate, cell);
            std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
        };
        const int start = sy * m_width + sx;
        const int goal = dy * m_width + dx;
        m_cost[static_cast<size_t>(start)] = 0;
        push(0.0f, start);
        while (!m_heap.empty()) {
            std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
            const int current = m_heap.back().second;
            m_heap.pop_back();
            if (current == goal)
                break;
            const int cx = current % m_width;
            const int cy = current / m_width;
            for (int ox = -1; ox <= 1; ++ox) {
                for (int oy = -1; oy <= 1; ++oy) {
                    const int nx = cx + ox;
                    const int ny = cy + oy;
                    if ((ox == 0 && oy == 0) || nx < 0 || ny < 0 || nx >= m_width || ny >= m_height || isWall(nx, ny))
                        continue;
                    const int next = ny * m_width + nx;
                    const float reached = m_cost[static_cast<size_t>(current)] + (ox != 0 && oy != 0 ? 3.0f : 1.0f);
                    if (reached >= m_cost[static_cast<size_t>(next)])
                        continue;
                    m_cost[static_cast<size_t>(next)] = reached;
                    m_from[static_cast<size_t>(next)] = current;
                    push(reached + std::hypot(static_cast<float>(dx - nx), static_cast<float>(dy - ny)), next);
                }
            }
        }
        size_t steps = 0;
        for (int at = goal; m_from[static_cast<size_t>(at)] != -1; at = m_from[static_cast<size_t>(at)])
            ++steps;
        return steps;
    }

private:
    int m_width;
    int m_height;
    std::vector<float> m_cost;
    std::vector<int> m_from;
    std::vector<std::pair<float, int>> m_heap;
};

// findPath from start to goal beside the grid A* on the same squares (at
// their offsets from origin), each round timing both back to back, so a
// busy machine slows both alike; the ratio is of the medians. The first
// search sizes the kept node storage and the route's room.
template<typename IsWall>
void compareWithGridAStar(benchmark::State& state, const Map& map, const Position& origin, GridAStar& grid, const IsWall& isWall,
                          const Position& start, const Position& goal, int maxComplexity)
{
    std::vector<Kvc::Direction> path;
    benchmark::DoNotOptimize(map.findPath(start, goal, maxComplexity, 0, path));
    size_t steps = 0;
    size_t gridSteps = 0;
    size_t allocations = 0;
    std::vector<double> mapNs;
    std::vector<double> gridNs;
    mapNs.reserve(1u << 20);
    gridNs.reserve(1u << 20);
    for (auto _ : state) {
        const size_t before = benchheap::threadAllocations();
        const auto started = Clock::now();
        const Kvc::PathFindResult status = map.findPath(start, goal, maxComplexity, 0, path);
        const auto ended = Clock::now();
        allocations += benchheap::threadAllocations() - before;
        steps = path.size();
        benchmark::DoNotOptimize(status);
        const auto gridStarted = Clock::now();
        gridSteps = grid.search(start.x - origin.x, start.y - origin.y, goal.x - origin.x, goal.y - origin.y, isWall);
        const auto gridEnded = Clock::now();
        if (mapNs.size() < mapNs.capacity()) {
            mapNs.push_back(std::chrono::duration<double, std::nano>(ended - started).count());
            gridNs.push_back(std::chrono::duration<double, std::nano>(gridEnded - gridStarted).count());
        }
    }
    const double mapMedian = medianOf(mapNs);
    const double gridMedian = medianOf(gridNs);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["array steps"] = static_cast<double>(gridSteps);
    state.counters["array A* us"] = gridMedian / 1e3;
    state.counters["findPath us"] = mapMedian / 1e3;
    state.counters["findPath/array"] = mapMedian / gridMedian;
    state.counters["allocs/search"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    reportMachineLoad(state);
}

void BM_FindPathWalledFloor(benchmark::State& state)
{
    gamebench::TypesFixture types;
    WalledFloor floor;
    const int length = static_cast<int>(state.range(0));
    GridAStar grid(Side, Side);
    compareWithGridAStar(state, floor.map, Position(0, 0, 7), grid, isWall, Position(5, Row, 7), Position(5 + length - 10, Row, 7),
                         10'000'000);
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

// Loaded tiles of width x height squares from origin: ground of speed 100
// (item 100), walls (item 101) where isWall says.
template<typename IsWall>
void layTiles(Map& map, const Position& origin, int width, int height, const IsWall& isWall)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Position at(origin.x + x, origin.y + y, origin.z);
            map.addThing(Item::create(100), at, -1);
            if (isWall(x, y))
                map.addThing(Item::create(101), at, -1);
        }
    }
}

// The 18 x 14 area a player clicks in: two walls with one gap each between
// the player near the west edge and the clicked square near the east one.
constexpr int AreaWidth = 18;
constexpr int AreaHeight = 14;

bool isAreaWall(int x, int y) { return (x == 5 && y != 12) || (x == 11 && y != 1); }

// A click across the visible area: findPath over the map's tiles beside the
// array A* on the same squares.
void BM_FindPathClickToWalk(benchmark::State& state)
{
    WalkTypes types;
    Map map;
    map.init();
    const Position central(1000, 1000, 7);
    map.setCentralPosition(central);
    const Position origin(central.x - 8, central.y - 6, 7);
    layTiles(map, origin, AreaWidth, AreaHeight, isAreaWall);
    GridAStar grid(AreaWidth, AreaHeight);
    compareWithGridAStar(state, map, origin, grid, isAreaWall, Position(origin.x + 1, origin.y + 2, 7), Position(origin.x + 16, origin.y + 11, 7),
                         10'000);
    map.shutdown();
    g_dispatcher.poll();
}
BENCHMARK(BM_FindPathClickToWalk)->Unit(benchmark::kMicrosecond);

// 400 x 400 loaded tiles, all aware: walls every 40 columns, each with one
// gap that alternates between the top and the bottom quarter.
constexpr int LoadedSide = 400;

bool isLoadedWall(int x, int y)
{
    if (x % 40 != 20)
        return false;
    const int gap = (x / 40) % 2 ? 50 : 350;
    return std::abs(y - gap) > 2;
}

void BM_FindPathLoadedTiles(benchmark::State& state)
{
    WalkTypes types;
    Map map;
    map.init();
    const Position central(1200, 1200, 7);
    map.setCentralPosition(central);
    map.applyAwareRange({ LoadedSide / 2, LoadedSide / 2, LoadedSide / 2, LoadedSide / 2 });
    const Position origin(central.x - LoadedSide / 2, central.y - LoadedSide / 2, 7);
    layTiles(map, origin, LoadedSide, LoadedSide, isLoadedWall);
    GridAStar grid(LoadedSide, LoadedSide);
    compareWithGridAStar(state, map, origin, grid, isLoadedWall, Position(origin.x + 5, origin.y + 200, 7),
                         Position(origin.x + LoadedSide - 5, origin.y + 200, 7), 10'000'000);
    map.shutdown();
    g_dispatcher.poll();
}
BENCHMARK(BM_FindPathLoadedTiles)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// A 1000 x 1000 maze on the minimap, far from the aware area: passages one
// square wide between walls one square thick, carved depth first from a
// fixed seed, so one winding way joins the two far corners.
constexpr int MazeSide = 1000;

std::vector<uint8_t> carveMaze()
{
    constexpr int Cells = (MazeSide - 1) / 2;
    std::vector<uint8_t> walls(static_cast<size_t>(MazeSide) * MazeSide, 1);
    const auto open = [&](int x, int y) { walls[static_cast<size_t>(y) * MazeSide + static_cast<size_t>(x)] = 0; };
    std::vector<uint8_t> visited(static_cast<size_t>(Cells) * Cells, 0);
    std::vector<std::pair<int, int>> stack{ { 0, 0 } };
    visited[0] = 1;
    open(1, 1);
    std::mt19937 random(11);
    constexpr std::array<std::pair<int, int>, 4> Ways{ { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } } };
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        std::array<std::pair<int, int>, 4> choices{};
        size_t count = 0;
        for (const auto& [wx, wy] : Ways) {
            const int nx = cx + wx;
            const int ny = cy + wy;
            if (nx >= 0 && ny >= 0 && nx < Cells && ny < Cells && !visited[static_cast<size_t>(ny) * Cells + static_cast<size_t>(nx)])
                choices[count++] = { nx, ny };
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = choices[random() % count];
        visited[static_cast<size_t>(ny) * Cells + static_cast<size_t>(nx)] = 1;
        open(cx + nx + 1, cy + ny + 1);
        open(2 * nx + 1, 2 * ny + 1);
        stack.emplace_back(nx, ny);
    }
    return walls;
}

void BM_FindPathMaze(benchmark::State& state)
{
    gamebench::TypesFixture types;
    const std::vector<uint8_t> walls = carveMaze();
    const auto isMazeWall = [&walls](int x, int y) { return walls[static_cast<size_t>(y) * MazeSide + static_cast<size_t>(x)] != 0; };
    g_minimap.init();
    Map map;
    map.init();
    map.setCentralPosition(Position(30000, 30000, 7));
    const MinimapTileSource ground{ 24, true, true, 100 };
    const MinimapTileSource wall{ 60, false, true, 100 };
    for (int y = 0; y < MazeSide; ++y)
        for (int x = 0; x < MazeSide; ++x)
            g_minimap.updateTile(Position(x, y, 7), isMazeWall(x, y) ? &wall : &ground);
    GridAStar grid(MazeSide, MazeSide);
    compareWithGridAStar(state, map, Position(0, 0, 7), grid, isMazeWall, Position(1, 1, 7), Position(MazeSide - 3, MazeSide - 3, 7),
                         10'000'000);
    map.shutdown();
    g_minimap.clean();
}
BENCHMARK(BM_FindPathMaze)->MinTime(2.0)->Unit(benchmark::kMillisecond);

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

#include "../allocations.h"

#include "script/dialect/translate.h"
#include "script/dialectloader.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <string>

// A large script compiled through the dialect's front end beside the host's
// own luaL_loadbuffer of the text the front end hands it: both times per
// load, their ratio (target: at most 1.3) and the front end's heap
// allocations per load.

namespace {

const char* const PlainBlock = R"lua(
-- A module-sized piece of ordinary script text.
local Widget = {}
Widget.__index = Widget

function Widget.create(name, x, y)
  local self = setmetatable({ name = name, x = x or 0, y = y or 0, children = {} }, Widget)
  self.style = { color = "#ffffff", font = 'verdana-11px', margin = { 1, 2, 3, 4 } }
  return self
end

function Widget:move(dx, dy)
  self.x, self.y = self.x + dx, self.y + dy
  for i = 1, #self.children do
    local child = self.children[i]
    if child.visible and not child.locked then
      child:move(dx, dy)
    elseif child.locked then
      print("locked: " .. tostring(child.name))
    end
  end
  return self.x * 2 ^ 3 % 7, [[a long
string]]
end

local function sum(...)
  local total = 0
  for _, v in ipairs({ ... }) do total = total + v end
  return total
end

while Widget.count and Widget.count > 0 do Widget.count = Widget.count - 1 end
repeat local n = sum(1, 2, 3) until n >= 6
)lua";

const char* const DialectBlock = R"lua(
local function pack(r, g, b, a)
  return (r & 0xFF) << 24 | (g & 0xFF) << 16 | (b & 0xFF) << 8 | a & 0xFF
end
local function unpack(c)
  return c >> 24 & 0xFF, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, ~c ~>> 1
end
local mask = 1_000 & 0x3FF
local pick = |a, b| -> a ?? b
local f = x -> x > 0 ? x : -x
local n = 0
for i = 1, 10 do
  if i % 2 == 0 then continue end
  n += i
  n <<= 1
end
const limit = 10
)lua";

std::string largeScript(const char* block, int copies)
{
    std::string text;
    for (int i = 0; i < copies; ++i) {
        text += "do\n";
        text += block;
        text += "end\n";
    }
    return text;
}

template<typename F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compareLoads(benchmark::State& state, const std::string& script)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    dialectloader::install(L);
    const dialect::Translation translation = dialect::translate(script, "=bench");
    const std::string& hostText = translation.status == dialect::Translation::Status::Translated ? translation.code : script;
    double front = 0;
    double host = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::threadAllocations();
        front += seconds([&] {
            if (dialectloader::load(L, script, "=bench", nullptr, dialectloader::Origin::Engine) != 0)
                state.SkipWithError(lua_tostring(L, -1));
        });
        allocations += benchheap::threadAllocations() - before;
        lua_settop(L, 0);
        // Each side starts on a collected heap: the other's garbage would
        // slow its allocations.
        lua_gc(L, LUA_GCCOLLECT, 0);
        host += seconds([&] {
            if (luaL_loadbuffer(L, hostText.data(), hostText.size(), "=bench") != 0)
                state.SkipWithError(lua_tostring(L, -1));
        });
        lua_settop(L, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    const double loads = static_cast<double>(state.iterations());
    state.counters["front_ms"] = front / loads * 1e3;
    state.counters["host_ms"] = host / loads * 1e3;
    state.counters["ratio"] = front / host;
    state.counters["allocs_per_load"] = static_cast<double>(allocations) / loads;
    state.counters["MB"] = static_cast<double>(script.size()) / 1e6;
    lua_close(L);
}

void BM_DialectLoadPlainScript(benchmark::State& state)
{
    compareLoads(state, largeScript(PlainBlock, 1000));
}
BENCHMARK(BM_DialectLoadPlainScript)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DialectLoadDialectHeavyScript(benchmark::State& state)
{
    compareLoads(state, largeScript(PlainBlock, 500) + largeScript(DialectBlock, 1000));
}
BENCHMARK(BM_DialectLoadDialectHeavyScript)->Unit(benchmark::kMillisecond)->Iterations(20);

}

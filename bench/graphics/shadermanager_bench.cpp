#include "glstartup.h"

#include "graphics/shadermanager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& shaderNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (int i = 0; i < 32; ++i)
            result.push_back("shader" + std::to_string(i));
        return result;
    }();
    return names;
}

// Name lookups as things and widgets make them, four threads at once
// under the registry's lock.
void BM_GetShaderFourThreads(benchmark::State& state)
{
    if (state.thread_index() == 0 && startGraphics() && !g_shaders.getShader(shaderNames().front())) {
        for (const auto& name : shaderNames())
            g_shaders.createShader(name, false);
        g_mainDispatcher.poll();
    }
    const auto& names = shaderNames();
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_shaders.getShader(names[i % names.size()]));
        i += 7;
    }
    if (!g_shaders.getShader(names.front()))
        state.SkipWithError("no programs registered: no display");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetShaderFourThreads)->Threads(4)->UseRealTime();

}

#include "glstartup.h"

#include "graphics/glcounters.h"
#include "graphics/shadermanager.h"
#include "graphics/shadersources.h"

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

// Binding a program whose link failed, as a draw of each batch does, beside
// binding a linked one; the failed link is not tried again.
void BM_BindFailingProgram(benchmark::State& state)
{
    if (!startGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    const bool failing = state.range(0) == 1;
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, std::string(shadersources::BuiltinVertexPartOne) +
                                                         shadersources::BuiltinVertexPartTwo);
    program->addShaderFromSourceCode(Shader::Fragment, failing ? "vec4 nowhere(); void main() { gl_FragColor = nowhere(); }"
                                                               : "void main() { gl_FragColor = vec4(1.0); }");
    program->link();
    GlCounters::reset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(program->bind());
        ShaderProgram::release();
    }
    state.counters["links"] = static_cast<double>(GlCounters::get().linkCalls);
}
BENCHMARK(BM_BindFailingProgram)->Arg(1)->Arg(0)->ArgName("failing")->Unit(benchmark::kMicrosecond);

}

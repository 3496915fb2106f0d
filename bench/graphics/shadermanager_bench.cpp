#include "glstartup.h"

#include "app/core/logger.h"
#include "graphics/painter/glcounters.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/shaders/shadersources.h"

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
    // 0: a linked program; 1: a failing one; 2: a failing one whose shader
    // is swapped before each bind, so it links at every bind as it once did.
    const bool failing = state.range(0) != 0;
    const bool relinkEachBind = state.range(0) == 2;
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, std::string(shadersources::BuiltinVertexPartOne) +
                                                         shadersources::BuiltinVertexPartTwo);
    program->addShaderFromSourceCode(Shader::Fragment, failing ? "vec4 nowhere(); void main() { gl_FragColor = nowhere(); }"
                                                               : "void main() { gl_FragColor = vec4(1.0); }");
    const Fw::LogLevel level = g_logger.getLevel();
    g_logger.setLevel(Fw::LogFatal); // the failed links' warnings would swamp the output
    program->link();
    GlCounters::reset();
    const ShaderPtr fragment = program->getShaders().back();
    for (auto _ : state) {
        if (relinkEachBind) {
            program->removeShader(fragment);
            program->addShader(fragment);
        }
        benchmark::DoNotOptimize(program->bind());
        ShaderProgram::release();
    }
    g_logger.setLevel(level);
    state.counters["links_per_bind"] = static_cast<double>(GlCounters::get().linkCalls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BindFailingProgram)->Arg(0)->Arg(1)->Arg(2)->ArgName("kind")->Unit(benchmark::kMicrosecond);

}

// A scene switching among three programs: glUseProgram calls and uniform
// uploads per frame, and how many of them were redundant. Needs a display.
#include "app/core/clock.h"
#include "glstartup.h"
#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
#include "graphics/painter/glcounters.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/painter.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {


void BM_ThreeProgramScene(benchmark::State& state)
{
    if (!startGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    GLuint texture = 0;
    const uint32_t white = 0xFFFFFFFF;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    g_painter->refreshState();

    CoordsBuffer solid;
    CoordsBuffer textured;
    for (int i = 0; i < 50; ++i) {
        solid.addRect(Rect(i * 4, 0, 3, 3));
        textured.addRect(Rect(i * 4, 8, 3, 3), Rect(0, 0, 1, 1));
    }
    const Color colors[3] = { Color(0xFF0000FFu), Color(0xFF00FF00u), Color(0xFFFF0000u) };
    int64_t micros = 1'000'000;
    auto frame = [&] {
        micros += 16'000;
        g_clock.pinForTesting(micros);
        g_clock.update();
        g_painter->setTexture(texture, 0);
        g_painter->setColor(colors[0]);
        g_painter->drawCoords(textured);
        g_painter->setColor(colors[1]);
        g_painter->drawCoords(solid);
        g_painter->setShaderProgram(g_painter->getReplaceColorProgram().get());
        g_painter->setColor(colors[2]);
        g_painter->drawCoords(textured);
        g_painter->resetShaderProgram();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    GlCounters::reset();
    for (auto _ : state)
        frame();
    glFinish();
    const auto& counters = GlCounters::get();
    const double frames = static_cast<double>(state.iterations());
    // Needed each frame: three program switches and one time upload per
    // program (the clock moves on); colours stay with their programs.
    const double useProgram = static_cast<double>(counters.useProgramCalls) / frames;
    const double uploads = static_cast<double>(counters.uniformUploads) / frames;
    state.counters["use_program_per_frame"] = useProgram;
    state.counters["uniform_uploads_per_frame"] = uploads;
    state.counters["redundant_use_program"] = useProgram - 3;
    state.counters["redundant_uploads"] = uploads - 3;
    state.counters["state_calls_per_frame"] = static_cast<double>(counters.stateCalls) / frames;
    g_painter->setTexture(0, 0);
    glDeleteTextures(1, &texture);
    g_clock.pinForTesting(-1);
}
BENCHMARK(BM_ThreeProgramScene);

}

#include "glfixture.h"

#include "graphics/shaders/shadermanager.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ShaderManagerConcurrencyTest = GlFixture;

// Two threads look programs up by name and id while the main thread's
// tasks register and clear them.
TEST_F(ShaderManagerConcurrencyTest, LookupsWhileTasksRegisterAndClear)
{
    constexpr int Rounds = 40;
    constexpr int PerRound = 5;
    std::atomic<bool> done{ false };
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&, t] {
            while (!done.load()) {
                for (int i = 0; i < PerRound; ++i) {
                    if (const auto program = g_shaders.getShader("p" + std::to_string(i))) {
                        // A program found is whole: its id was set before it was published.
                        EXPECT_NE(program->getShaderId(), 0);
                    }
                    if (const auto program = g_shaders.getShaderById(static_cast<uint8_t>(t * PerRound + i + 1))) {
                        EXPECT_EQ(program->getShaderId(), t * PerRound + i + 1);
                    }
                }
            }
        });
    }
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < PerRound; ++i)
            g_shaders.createShader("p" + std::to_string(i), false);
        g_mainDispatcher.poll();
        std::this_thread::yield();
        g_shaders.clearLater();
        g_mainDispatcher.poll();
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    g_shaders.terminate();
    EXPECT_FALSE(g_shaders.getShader("p0"));
}

#include "game/things/thingdrawfixture.h"

#include "app/core/threadpool.h"

#include <atomic>
#include <thread>

using namespace qentest;

namespace {

// Four draw threads on one type whose builds run on the worker pool while
// the processing thread keeps releasing its textures: every draw adds its
// cell or draws nothing, and the type ends drawable.
class ThingTextureConcurrencyTest : public ThingDrawTest {};

TEST_F(ThingTextureConcurrencyTest, DrawsBuildsAndReleasesShareOneType)
{
    loadSprites({ full(Red), full(Blue) });
    const ThingTypePtr type = read(shaped(1, 1, 1, 1, 2, { 1, 2 }));
    g_app.setLoadingAsyncTexture(true);

    constexpr int Draws = 300;
    std::atomic<bool> start{ false };
    std::atomic<int> running{ 4 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!start.load())
                std::this_thread::yield();
            for (int i = 0; i < Draws; ++i) {
                type->draw(Point(32, 32), 0, 0, 0, 0, i + t, Color::white);
                (void)type->getExactSize(0, 0, 0, 0, (i + t) % 2);
            }
            --running;
        });
    }
    start = true;
    while (running.load() > 0) {
        type->releaseIdleTextures(-1);
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    g_threadPool->wait();

    const auto draws = m_target.draws();
    EXPECT_EQ(draws.size(), size_t{ 4 * Draws });
    for (const RecordedDraw& draw : draws) {
        if (draw.kind == RecordedDraw::Kind::OnceReset)
            continue;
        ASSERT_EQ(draw.kind, RecordedDraw::Kind::TexturedRect);
        EXPECT_EQ(draw.dest, Rect(32, 32, 32, 32));
        EXPECT_EQ(draw.src, Rect(0, 0, 32, 32));
    }
    EXPECT_FALSE(type->isLoading());
    m_target.clear();
    for (int i = 0; i < 2 && m_target.adds().empty(); ++i) {
        type->draw(Point(32, 32), 0, 0, 0, 0, 1, Color::white);
        g_threadPool->wait();
    }
    EXPECT_EQ(m_target.adds().size(), 1u);
}

}

#include "graphics/drawpool/drawpoolmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// One thread builds and publishes frames while another takes them in under
// the pool's lock, as the building loop and the main thread do.
TEST(DrawPoolConcurrency, EveryPublishedFrameIsTakenInOrder)
{
    g_drawPool.init(32);
    constexpr int Frames = 10'000;
    DrawPool& pool = *g_drawPool.get(DrawPoolLight);
    std::atomic<bool> done{ false };
    std::atomic<int> wrong{ 0 };
    int taken = 0;

    std::thread builder([&] {
        for (int frame = 0; frame < Frames; ++frame) {
            while (pool.isFrameReady())
                std::this_thread::yield();
            g_drawPool.preDraw(DrawPoolLight, [frame] {
                g_drawPool.addFilledRect(Rect(frame, 0, 2, 2));
                g_drawPool.addFilledRect(Rect(frame, 0, 2, 2), Color(0xFF0000FFu));
            });
        }
        done = true;
    });
    while (taken < Frames) {
        if (!pool.takeFrame()) {
            if (done && !pool.isFrameReady())
                break;
            std::this_thread::yield();
            continue;
        }
        const auto& objects = pool.getDrawingObjects();
        if (objects.size() != 2 || static_cast<int>(objects[0].coords->getVertexArray().vertices()[0]) != taken)
            ++wrong;
        ++taken;
    }
    builder.join();
    EXPECT_EQ(taken, Frames);
    EXPECT_EQ(wrong.load(), 0);
    g_drawPool.terminate();
}

// Repaints asked from the main thread while the processing thread builds an
// unchanged map: each one brings out exactly one frame.
TEST(DrawPoolConcurrency, EachRepaintFromAnotherThreadBringsOutOneFrame)
{
    g_drawPool.init(32);
    constexpr int Repaints = 2'000;
    DrawPool& map = *g_drawPool.get(DrawPoolMap);
    const auto build = [] { g_drawPool.preDraw(DrawPoolMap, [] { g_drawPool.addFilledRect(Rect(0, 0, 8, 8)); }); };
    build(); // the first frame goes out before any request
    ASSERT_TRUE(map.takeFrame());
    std::atomic<bool> done{ false };
    std::thread repainter([&] {
        for (int i = 0; i < Repaints; ++i) {
            map.repaint();
            while (map.isRepaintRequested())
                std::this_thread::yield();
        }
        done = true;
    });
    int taken = 0;
    while (!done) {
        build();
        if (map.takeFrame())
            ++taken;
    }
    repainter.join();
    EXPECT_EQ(taken, Repaints);
    g_drawPool.terminate();
}

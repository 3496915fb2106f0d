#include "graphics/imagefixtures.h"
#include "graphics/textures/texturemanager.h"
#include "resources/vfs_session.h"

#include "app/core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace fixtures;

class TextureManagerConcurrency : public VfsSession
{
};

// Eight threads look textures up while one polls the animations and one
// collects idle textures; every lookup of an existing file succeeds.
TEST_F(TextureManagerConcurrency, LookupsPollAndCollectionRunTogether)
{
    g_clock.pinForTesting(50'000'000);
    g_clock.update();
    g_textures.init();
    constexpr int Files = 16;
    for (int i = 0; i < Files; ++i) {
        const Bytes bytes = i % 4 == 0 ? writeGif(1, 1, std::vector<GifFrame>(3), 0) : rgbaPng(2, 2, solid(2, 2, 0xFF000000u + i));
        writeDisk(dataDir() / ("t" + std::to_string(i) + ".png"), std::string(bytes.begin(), bytes.end()));
    }

    std::atomic<bool> stop{ false };
    std::atomic<int> failures{ 0 };
    std::atomic<int> lookups{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < 300; ++n) {
                const auto texture = g_textures.getTexture("/t" + std::to_string((n + t) % Files));
                if (!texture || texture->getSize() != Size(texture->isAnimatedTexture() ? 1 : 2, texture->isAnimatedTexture() ? 1 : 2))
                    ++failures;
                ++lookups;
            }
        });
    }
    std::thread poller([&] {
        int64_t now = 50'000'000;
        while (!stop) {
            now += 16'000;
            g_clock.pinForTesting(now);
            g_clock.update();
            g_textures.poll();
        }
    });
    std::thread collector([&] {
        while (!stop) {
            g_textures.collectGarbage();
            std::this_thread::yield();
        }
    });
    for (auto& thread : threads)
        thread.join();
    stop = true;
    poller.join();
    collector.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(lookups.load(), 8 * 300);
    EXPECT_LE(g_textures.cacheSize(), static_cast<size_t>(Files));
    g_textures.terminate();
    g_clock.pinForTesting(-1);
    g_clock.update();
}

#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"
#include "graphics/textures/image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qentest;

namespace {

// Eight threads on the one shared sprite handle and on one sheet nobody
// has decoded, with the handles reopened meanwhile: every request answers
// an image or the loading flag, and every thread is served in the end.
class SpriteConcurrencyTest : public ThingsTest {};

TEST_F(SpriteConcurrencyTest, EveryRequestGetsAnImageOrTheLoadingFlag)
{
    writeFile("s.spr", sprFile(1, { SprPixels().solid(0, 1024, { 5, 6, 7, 255 }).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/s"));
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 144, 0, "sheet.lzma"));
    g_spriteAppearances.setPath("/");
    writeFile("sheet.lzma", sheetFile(sheetBitmap(numberedSheet(32, 32))));

    std::atomic<int> unanswered{ 0 };
    std::atomic<int> served{ 0 };
    std::atomic<bool> start{ false };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            while (!start.load())
                std::this_thread::yield();
            bool sprite = false;
            bool sheet = false;
            while (!sprite || !sheet) {
                bool loading = false;
                if (!sprite) {
                    if (g_sprites.getSpriteImage(1, loading))
                        sprite = true;
                    else if (!loading)
                        ++unanswered;
                }
                loading = false;
                if (!sheet) {
                    if (g_spriteAppearances.getSpriteImage(7, loading))
                        sheet = true;
                    else if (!loading)
                        ++unanswered;
                }
                std::this_thread::yield();
            }
            ++served;
        });
    }
    start = true;
    g_sprites.reload();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(served.load(), 8);
}

}

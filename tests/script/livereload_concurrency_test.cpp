#include "livereload_support.h"

namespace {

using LiveReloadConcurrencyTest = LiveReloadTest;

// Checks on the workers against reloads and clock ticks on the script thread.
TEST_F(LiveReloadConcurrencyTest, EverySaveReloadsOnceWhileChecksRunOnWorkers)
{
    const std::vector<std::string> modules{ "m_one", "m_two", "m_three" };
    for (const auto& name : modules) {
        writeWatchedModule(name);
        ASSERT_TRUE(discover(name));
    }
    g_modules.enableAutoReload();

    int expected = 0;
    for (int round = 0; round < 30; ++round) {
        touch(modules[round % modules.size()] + "/" + modules[round % modules.size()] + ".lua");
        ++expected;
        // Ticks without waiting find the check busy or start the next one.
        for (int i = 0; i < 5; ++i)
            startTick();
        tick();
    }
    tick();
    const std::string all = notes();
    EXPECT_EQ(static_cast<int>(std::count(all.begin(), all.end(), ' ')) + 1, expected) << all;
}

}

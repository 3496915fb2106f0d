#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "app/stdext/thread.h"
#include "applicationfakes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

namespace {

// A game in progress: every pool can be drawn, and a pool holds a frame
// from the moment it is built until the main thread draws it.
class PoolsInPlay final : public ApplicationDrawEvents
{
public:
    void preDraw() override { ++preDraws; }

    void draw(DrawPoolType type) override { build(type); }

    bool canDraw(DrawPoolType type) const override { return type != DrawPoolMapLayer && type != DrawPoolNone; }
    bool isLoadingAsyncTexture() override { return false; }
    bool forcesLoadingAsyncTexture() override { return false; }
    void onLoadingAsyncTextureChange(bool) override {}
    void doMapScreenshot(std::string) override {}

    void build(DrawPoolType type)
    {
        if (ready[type].exchange(true))
            ++rebuiltUndrawn; // built over a frame the screen has not shown
        builders[type].store(stdext::get_thread_id());
        ++builds[type];
    }

    // Main thread: takes every ready frame.
    bool drawAll()
    {
        bool any = false;
        for (auto& pool : ready)
            any = pool.exchange(false) || any;
        return any;
    }

    std::array<std::atomic<bool>, DrawPoolCount> ready{};
    std::array<std::atomic<int>, DrawPoolCount> builds{};
    std::array<std::atomic<int>, DrawPoolCount> builders{};
    std::atomic<int> preDraws{ 0 };
    std::atomic<int> rebuiltUndrawn{ 0 };
};

TEST(ApplicationLoopsConcurrency, LoopsHandFramesOverAndStopTogether)
{
    if (!g_threadPool)
        g_threadPool = std::make_unique<ThreadPool>(ThreadPool::threadCountFor(std::thread::hardware_concurrency()));

    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    auto pools = std::make_shared<PoolsInPlay>();

    std::atomic<int> scriptThread{ -1 };
    std::atomic<int> fpsThread{ -1 };
    std::atomic<int> framesShown{ 0 };
    const int mainThread = stdext::get_thread_id();

    auto& services = app.getServices();
    services.pollNetwork = nullptr;
    services.setScriptThread = [&](int id) {
        if (id >= 0)
            scriptThread = id;
    };
    services.callAppHookWithValue = [&](std::string_view field, uint16_t) {
        if (field == "onFps")
            fpsThread = stdext::get_thread_id();
    };
    auto& graphics = app.getGraphicalServices();
    graphics.pollWindow = nullptr;
    graphics.pollTextures = nullptr;
    graphics.pollSound = nullptr;
    graphics.pollParticles = nullptr;
    graphics.swapBuffers = nullptr;
    graphics.isGameOnline = [] { return true; };
    graphics.isPoolFrameReady = [&](DrawPoolType type) { return pools->ready[type].load(); };
    graphics.renderUi = [&] { pools->build(DrawPoolForeground); };
    graphics.drawPools = [&] {
        if (pools->drawAll())
            ++framesShown;
        // Stop once the frame rate was published and a few frames went by.
        if (fpsThread >= 0 && framesShown >= 10 && !app.isStopping())
            app.exit();
    };

    auto args = std::vector<std::string>{ "prog" };
    app.init(args, new GraphicalApplicationContext(32, pools));
    app.run();

    EXPECT_FALSE(app.hasFailed());
    EXPECT_FALSE(app.isRunning());
    EXPECT_EQ(pools->rebuiltUndrawn.load(), 0);
    EXPECT_GE(framesShown.load(), 10);
    EXPECT_GT(pools->preDraws.load(), 0);

    // The map is built on the processing thread, the other pools by tasks
    // on other pool threads; the rate reaches the script on the processing
    // thread.
    ASSERT_GE(scriptThread.load(), 0);
    EXPECT_NE(scriptThread.load(), mainThread);
    EXPECT_EQ(pools->builders[DrawPoolMap].load(), scriptThread.load());
    for (const auto type : { DrawPoolLight, DrawPoolForegroundMap, DrawPoolForeground }) {
        EXPECT_GT(pools->builds[type].load(), 0) << int(type);
        EXPECT_NE(pools->builders[type].load(), scriptThread.load()) << int(type);
    }
    EXPECT_EQ(fpsThread.load(), scriptThread.load());
    // A graphics target of 60 caps the processing loop.
    EXPECT_EQ(app.getProcessingTargetFps(), 500);

    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// The interface alone, as before login: each frame carries the interface
// version it was built from, and the screen shows the last frame taken.
class InterfaceOnly final : public ApplicationDrawEvents
{
public:
    void preDraw() override {}
    void draw(DrawPoolType) override {}
    // Like a pool: nothing is built over a frame still waiting to be drawn.
    bool canDraw(DrawPoolType type) const override { return type == DrawPoolForeground && !ready.load(); }
    bool isLoadingAsyncTexture() override { return false; }
    bool forcesLoadingAsyncTexture() override { return false; }
    void onLoadingAsyncTextureChange(bool) override {}
    void doMapScreenshot(std::string) override {}

    std::atomic<int> version{ 0 };
    std::atomic<int> built{ -1 };
    std::atomic<bool> ready{ false };
    std::atomic<int> shown{ -1 };
    std::atomic<bool> holdScreen{ false };
};

TEST(ApplicationLoopsConcurrency, ScreenshotShowsTheInterfaceAsAskedEvenWithAnOlderFrameWaiting)
{
    if (!g_threadPool)
        g_threadPool = std::make_unique<ThreadPool>(ThreadPool::threadCountFor(std::thread::hardware_concurrency()));

    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    auto ui = std::make_shared<InterfaceOnly>();
    std::atomic<int> saved{ -2 };

    auto& services = app.getServices();
    services.pollNetwork = nullptr;
    services.callAppHookWithValue = nullptr;
    auto& graphics = app.getGraphicalServices();
    graphics.pollWindow = nullptr;
    graphics.pollTextures = nullptr;
    graphics.pollSound = nullptr;
    graphics.pollParticles = nullptr;
    graphics.swapBuffers = nullptr;
    graphics.isGameOnline = [] { return false; };
    graphics.isPoolFrameReady = [&](DrawPoolType type) { return type == DrawPoolForeground && ui->ready.load(); };
    graphics.renderUi = [&] {
        ui->built = ui->version.load();
        ui->ready = true;
    };
    graphics.drawPools = [&] {
        if (!ui->holdScreen && ui->ready.exchange(false))
            ui->shown = ui->built.load();
        if (saved != -2 && !app.isStopping())
            app.exit();
    };
    graphics.viewportSize = [] { return Size(1, 1); };
    graphics.readPixels = [&](const Size&) { return std::vector<uint8_t>{ static_cast<uint8_t>(ui->shown.load()) }; };
    graphics.savePixelsAsPng = [&](const Size&, const std::vector<uint8_t>& pixels, const std::string&) {
        saved = pixels.empty() ? -1 : pixels[0];
    };

    // The screen stops taking frames; once one waits, the interface changes
    // and a screenshot is asked in the same event, as a key handler does.
    std::thread driver([&] {
        while (ui->shown < 0)
            std::this_thread::yield();
        ui->holdScreen = true;
        while (!ui->ready)
            std::this_thread::yield();
        std::atomic<bool> asked{ false };
        g_dispatcher.addEvent([&] {
            ui->version = 1;
            app.doScreenshot("shot.png");
            asked = true;
        });
        while (!asked)
            std::this_thread::yield();
        // Long enough for both loops to go round many times with the old frame waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ui->holdScreen = false;
    });

    auto args = std::vector<std::string>{ "prog" };
    app.init(args, new GraphicalApplicationContext(32, ui));
    app.run();
    driver.join();
    g_threadPool->wait();

    EXPECT_FALSE(app.hasFailed());
    EXPECT_EQ(saved.load(), 1);

    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/stdext/thread.h"
#include "applicationfakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

std::vector<std::string> argsOf(std::initializer_list<const char*> args)
{
    return { args.begin(), args.end() };
}

// The Parts' start-up and shut-down lists, with the polls they contain.
const std::vector<std::string> PollCalls = { "pollNetwork", "pollNetwork", "pollSound", "pollParticles" };
const std::vector<std::string> MainPollCalls = { "pollWindow", "pollTextures" };

std::vector<std::string> expectedLifecycle()
{
    std::vector<std::string> calls = {
        // Application::init
        "initConfigs", "initScripts", "registerScriptApi", "initProxies",
        // GraphicalApplication::init
        "initWindow", "hideWindow", "setTitleBarColor", "setWindowCallbacks",
        "initUi", "initGraphics", "initDrawPools 32",
        "resizeGraphics 800x600", "resizeUi 800x600", "resizeForegroundPool 800x600", "initSound",
    };
    auto append = [&](const std::vector<std::string>& more) { calls.insert(calls.end(), more.begin(), more.end()); };
    // run: polls around showing the window, then the hook; the hook asks to
    // exit, so both loops end at once.
    append(MainPollCalls);
    append(PollCalls);
    append({ "showWindow" });
    append(MainPollCalls);
    append(PollCalls);
    append({ "hook onRun", "hook onExit", "setScriptThread worker", "setScriptThread -1" });
    // deinit: the hook, the two polls, modules and scripts.
    append({ "hideWindow", "hook onTerminate" });
    append(PollCalls);
    append({ "pollNetwork", "pollNetwork", "unloadModules", "collectScriptGarbage" });
    // terminate: the background job finishes before files and scripts go.
    append({ "terminateParticles", "releaseHtmlDocuments", "terminateUi", "terminateNetwork", "background job done",
             "terminateConfigs", "terminateResources", "terminateScripts", "terminateProxies",
             "terminateSound", "clearMouseCursors", "terminateDrawPools", "terminateGraphics", "terminateWindow" });
    return calls;
}

class FakeDrawEvents final : public ApplicationDrawEvents
{
public:
    void preDraw() override {}
    void draw(DrawPoolType) override {}
    bool canDraw(DrawPoolType type) const override { return type == DrawPoolForeground; }
    bool isLoadingAsyncTexture() override { return false; }
    bool forcesLoadingAsyncTexture() override { return false; }
    void onLoadingAsyncTextureChange(bool) override {}
    void doMapScreenshot(std::string) override {}
};

// A whole life, from init to terminate; it shuts the process-wide
// dispatchers and worker pool down, so it runs in a process of its own.
int runWholeLifecycle()
{
    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    fake.hooks["onRun"] = [&] { app.exit(); return false; };

    auto args = argsOf({ "quennith" });
    app.init(args, new GraphicalApplicationContext(32, std::make_shared<FakeDrawEvents>()));
    app.run();
    app.deinit();
    g_threadPool->detach([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fake.add("background job done");
    });
    app.terminate();

    const auto calls = fake.calls();
    const auto expected = expectedLifecycle();
    bool ok = calls == expected && app.isTerminated() && !g_threadPool && !app.isRunning();
    struct sigaction action{};
    sigaction(SIGINT, nullptr, &action);
    ok = ok && action.sa_handler == SIG_DFL;
    if (!ok) {
        std::cerr << "calls:";
        for (size_t i = 0; i < std::max(calls.size(), expected.size()); ++i)
            std::cerr << "\n  " << (i < calls.size() ? calls[i] : "-") << (i < expected.size() && i < calls.size() && calls[i] == expected[i] ? "" : "   <> " + (i < expected.size() ? expected[i] : "-"));
        std::cerr << std::endl;
    }
    return ok ? 0 : 1;
}

TEST(ApplicationLifecycleDeathTest, StartsAndStopsEveryServiceInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runWholeLifecycle()), testing::ExitedWithCode(0), "");
}

TEST(ApplicationTest, ExitCloseAndRestartCallTheirHooks)
{
    struct Case
    {
        const char* name;
        std::function<void(GraphicalApplication&)> action;
        bool refuseClose;
        std::vector<std::string> calls;
        bool stopping;
    };
    const Case cases[] = {
        { "exit", [](auto& app) { app.exit(); }, false, { "hook onExit" }, true },
        { "close", [](auto& app) { app.close(); }, false, { "hook onClose", "hook onExit" }, true },
        { "refused close", [](auto& app) { app.close(); }, true, { "hook onClose" }, false },
        { "restart", [](auto& app) { app.restart(); }, false, { "hook onRestart", "hook onExit" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fake;
        GraphicalApplication app;
        fake.wire(app);
        bool onInputEventDuringClose = false;
        fake.hooks["onClose"] = [&] {
            onInputEventDuringClose = app.isOnInputEvent();
            return c.refuseClose;
        };
        c.action(app);
        EXPECT_EQ(fake.calls(), c.calls);
        EXPECT_EQ(app.isStopping(), c.stopping);
        EXPECT_FALSE(app.isOnInputEvent());
        if (c.calls.front() == "hook onClose") {
            EXPECT_TRUE(onInputEventDuringClose);
        }
    }
}

TEST(ApplicationTest, RestartStartsTheProgramAgainWithTheOriginalArguments)
{
    const auto record = std::filesystem::temp_directory_path() / ("qen-restart-" + std::to_string(getpid()));
    std::filesystem::remove(record);

    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    app.getServices().executablePath = [] { return std::string(QEN_SPAWN_HELPER); };
    // Argument 0 as the user typed it; the helper records the others.
    auto args = argsOf({ "./as-typed", "record", record.c_str(), "two words", "--user-dir=/tmp/x y" });
    app.init(args, nullptr);
    fake.clear();
    app.restart();

    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record, std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(recorded, std::string("two words\0--user-dir=/tmp/x y\0", 30));
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{ "hook onRestart", "hook onExit" }));
    EXPECT_TRUE(app.isStopping());
    std::filesystem::remove(record);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

TEST(ApplicationTest, StartupOptionsHideSecretValues)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string shown;
    };
    const Case cases[] = {
        { { "prog" }, "" },
        { { "prog", "a", "b" }, " a b" },
        { { "prog", "--encrypt", "hunter2", "--user-dir=/x" }, " --encrypt *** --user-dir=/x" },
        { { "prog", "--encrypt=hunter2" }, " --encrypt=***" },
        { { "prog", "--encrypt" }, " --encrypt" },
        { { "prog", "--password=pw", "--auth-token=t", "--client-secret=s" }, " --password=*** --auth-token=*** --client-secret=***" },
        // The value may follow a secret option as the next argument.
        { { "prog", "--password", "pw", "--auth-token", "t", "x" }, " --password *** --auth-token *** x" },
        { { "prog", "-client-secret", "--s", "--user-dir", "/x" }, " -client-secret *** --user-dir /x" },
        // A secret word in a value, or a secret option without a value, hides nothing else.
        { { "prog", "--user-dir=/home/token", "--password" }, " --user-dir=/home/token --password" },
        { { "prog", "--user-dir", "token", "x" }, " --user-dir token x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::describeStartupOptions(c.args), c.shown) << c.shown;
}

TEST(ApplicationTest, StartupOptionsKeepEveryArgumentAfterTheProgram)
{
    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    auto args = argsOf({ "prog", "--encrypt", "hunter2", "x" });
    app.init(args, nullptr);
    EXPECT_EQ(app.getStartupOptions(), " --encrypt hunter2 x");
    EXPECT_EQ(app.getStartupArgs(), args);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// Uses the process-wide "first signal accepted" flag: one test only.
TEST(ApplicationTest, OnlyTheFirstSignalBecomesACloseOnTheDispatcher)
{
    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    fake.hooks["onClose"] = [] { return true; }; // refuse
    auto args = argsOf({ "prog" });
    app.init(args, nullptr);
    app.mainPoll(); // from here the main poll takes the signals
    fake.clear();

    std::raise(SIGINT);
    std::raise(SIGINT);
    std::raise(SIGTERM);
    // The handler itself calls nothing: the close waits for the main poll
    // and then for the dispatcher.
    EXPECT_TRUE(fake.calls().empty());
    app.mainPoll();
    EXPECT_EQ(fake.calls(), MainPollCalls);
    g_dispatcher.poll();
    std::raise(SIGINT); // after a refused close, still ignored
    app.mainPoll();
    g_dispatcher.poll();

    auto calls = fake.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "hook onClose"), 1);
    EXPECT_FALSE(app.isStopping());
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

TEST(ApplicationTest, AnExceptionInTheProcessingLoopStopsTheRunInOrder)
{
    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    int rendered = 0;
    app.getGraphicalServices().renderUi = [&] {
        if (++rendered == 3)
            throw std::runtime_error("ui exploded");
    };
    auto args = argsOf({ "prog" });
    app.init(args, new GraphicalApplicationContext(32, std::make_shared<FakeDrawEvents>()));

    testing::internal::CaptureStdout();
    app.run();
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(app.hasFailed());
    EXPECT_FALSE(app.isRunning());
    EXPECT_FALSE(app.isStopping());
    EXPECT_EQ(g_logger.getLoggingThread(), -1);
    EXPECT_NE(log.find("The processing loop stopped on an exception: ui exploded"), std::string::npos) << log;
    const auto calls = fake.calls();
    EXPECT_EQ(calls.back(), "setScriptThread -1");
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}

namespace {

TEST(ApplicationTest, ThingTextureSweepStepsThroughEveryCategory)
{
    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    const size_t sizes[GraphicalApplication::ThingCategoryCount] = { 1200, 0, 3, 500 };
    std::vector<std::vector<size_t>> examined(GraphicalApplication::ThingCategoryCount);
    int64_t idle = 0;
    auto& g = app.getGraphicalServices();
    g.thingTypeCount = [&](uint8_t category) { return sizes[category]; };
    g.releaseIdleThingType = [&](uint8_t category, size_t index, int64_t idleMillis) {
        examined[category].push_back(index);
        idle = idleMillis;
    };

    std::vector<size_t> perStep;
    for (int step = 0; step < 7; ++step) {
        size_t before = 0;
        for (const auto& list : examined)
            before += list.size();
        app.releaseIdleThingTextures();
        size_t after = 0;
        for (const auto& list : examined)
            after += list.size();
        perStep.push_back(after - before);
    }
    // 500 at most per step; an empty category takes a step of its own; after
    // the last category the sweep starts over.
    EXPECT_EQ(perStep, (std::vector<size_t>{ 500, 500, 200, 0, 3, 500, 500 }));
    EXPECT_EQ(examined[0].size(), 1700u);
    EXPECT_EQ(examined[0][1199], 1199u);
    EXPECT_EQ(examined[0][1200], 0u);
    EXPECT_EQ(examined[2], (std::vector<size_t>{ 0, 1, 2 }));
    EXPECT_EQ(examined[3].size(), 500u);
    EXPECT_EQ(idle, 60000);
}

TEST(ApplicationTest, WindowCallbacksActAtOnceBeforeTheLoopsAndThroughTheDispatcherOtherwise)
{
    FakeServices fake;
    GraphicalApplication app;
    fake.wire(app);
    std::function<void(const Size&)> onResize;
    std::function<void()> onClose;
    app.getGraphicalServices().setWindowCallbacks = [&](auto resize, auto, auto close) {
        onResize = resize;
        onClose = close;
    };
    app.getGraphicalServices().displayDensity = [] { return 2.0f; };
    auto args = argsOf({ "prog" });
    app.init(args, nullptr);
    ASSERT_TRUE(onResize && onClose);
    fake.clear();

    onResize(Size(1001, 600));
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{ "resizeGraphics 1001x600", "resizeUi 500x300",
                                                        "resizeForegroundPool 500x300" }));
    fake.clear();

    // The close button always goes through the script dispatcher.
    onClose();
    EXPECT_TRUE(fake.calls().empty());
    g_dispatcher.poll();
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{ "hook onClose", "hook onExit" }));
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}

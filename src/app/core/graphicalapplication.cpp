#include "app/core/graphicalapplication.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/statsscope.h"
#include "app/core/threadpool.h"
#include "app/stdext/geometryclamp.h"
#include "app/stdext/thread.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <vector>

GraphicalApplication g_app;

namespace {

constexpr int StatsMainLoop = 1;
constexpr int StatsRender = 2;

constexpr int64_t ThingTextureCollectMillis = 2000;
constexpr int64_t TextureCollectMillis = 30 * 60 * 1000;
constexpr int64_t ScriptCollectMillis = 15 * 60 * 1000;
constexpr int64_t ThingTextureIdleMillis = 60000;
constexpr int HiddenWindowSleepMillis = 10;
constexpr uint16_t ProcessingCap = 500;
// Interface scales beyond these make a root of a few pixels or one far
// larger than any frame buffer.
constexpr float MinHUDScale = 0.25f;
constexpr float MaxHUDScale = 8.0f;

void callIfSet(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Waits for the draw tasks of one iteration, also when the iteration throws:
// the tasks use the application and its pools.
class DrawTasks
{
public:
    ~DrawTasks() { waitAll(); }

    template<typename F>
    void submit(F&& task) { m_futures.push_back(g_threadPool->submitUrgent(std::forward<F>(task))); }

    // A task's exception stays in its future, unread.
    void waitAll()
    {
        for (auto& future : m_futures)
            future.wait();
        m_futures.clear();
    }

private:
    std::vector<std::future<void>> m_futures;
};

}

GraphicalApplication::~GraphicalApplication() = default;

void GraphicalApplication::init(std::vector<std::string>& args, ApplicationContext* context)
{
    Application::init(args, context);

    uint8_t spriteSize = 32;
    if (const auto* graphical = dynamic_cast<const GraphicalApplicationContext*>(getContext())) {
        m_drawEvents = graphical->getDrawEvents();
        spriteSize = graphical->getSpriteSize();
    }

    callIfSet(m_graphics.initWindow);
    callIfSet(m_graphics.hideWindow);
    if (m_graphics.setTitleBarColor)
        m_graphics.setTitleBarColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
    if (m_graphics.setWindowCallbacks) {
        m_graphics.setWindowCallbacks(
            [this](const Size& size) {
                if (m_running)
                    g_dispatcher.addEvent([this, size] { resize(size); });
                else
                    resize(size);
            },
            [this](const InputEvent& event) {
                if (m_running)
                    g_dispatcher.addEvent([this, event] { inputEvent(event); });
                else
                    inputEvent(event);
            },
            [this] { g_dispatcher.addEvent([this] { close(); }); });
    }

    callIfSet(m_graphics.initUi);
    callIfSet(m_graphics.initGraphics);
    if (m_graphics.initDrawPools)
        m_graphics.initDrawPools(spriteSize);
    resize(m_graphics.windowSize ? m_graphics.windowSize() : Size());
    callIfSet(m_graphics.initSound);

    g_clock.update();
    m_thingTextureTimer.restart();
    m_textureTimer.restart();
    m_scriptTimer.restart();
    m_processingFrames.resetLastFrame();
    m_graphicsFrames.resetLastFrame();
}

void GraphicalApplication::deinit()
{
    callIfSet(m_graphics.hideWindow);
    Application::deinit();
}

void GraphicalApplication::terminate()
{
    callIfSet(m_graphics.terminateParticles);
    callIfSet(m_graphics.releaseHtmlDocuments);
    callIfSet(m_graphics.terminateUi);

    Application::terminate();
    // The graphical subsystems still release objects as in a live application.
    m_terminated = false;

    callIfSet(m_graphics.terminateSound);
    callIfSet(m_graphics.clearMouseCursors);
    callIfSet(m_graphics.terminateDrawPools);
    callIfSet(m_graphics.terminateGraphics);
    callIfSet(m_graphics.terminateWindow);
    m_terminated = true;
}

void GraphicalApplication::run()
{
    mainPoll();
    poll();
    callIfSet(m_graphics.showWindow);
    mainPoll();
    poll();

    callHook("onRun");

    auto processing = g_threadPool->submit([this] { runProcessingTask(); });
    m_running = true;

    try {
        graphicsLoop();
    } catch (const std::exception& e) {
        markFailed("graphics loop", e.what());
    } catch (...) {
        markFailed("graphics loop", "unknown exception");
    }

    processing.wait();
    m_running = false;
    // Asked for too late for a frame of their own: the last frame drawn.
    std::vector<std::string> leftover;
    {
        const std::lock_guard lock(m_screenshotMutex);
        leftover.swap(m_builtScreenshots);
        leftover.insert(leftover.end(), std::make_move_iterator(m_requestedScreenshots.begin()),
                        std::make_move_iterator(m_requestedScreenshots.end()));
        m_requestedScreenshots.clear();
    }
    if (!leftover.empty())
        saveScreenshots(leftover);
    if (m_services.setScriptThread)
        m_services.setScriptThread(-1);
    m_stopping = false;
    g_logger.setLoggingThread(-1);
}

void GraphicalApplication::graphicsLoop()
{
    while (!m_stopping) {
        mainPoll();
        if (!isWindowVisible()) {
            stdext::millisleep(HiddenWindowSleepMillis);
            continue;
        }
        drawFrame();
        if (m_graphicsFrames.update()) {
            updateProcessingCap();
            g_dispatcher.addEvent([this, fps = m_graphicsFrames.getFps()] { callHook("onFps", fps); });
        }
    }
}

void GraphicalApplication::drawFrame()
{
    // Taken before the draw: their interface frame is already published, so
    // this draw shows it or a later one.
    std::vector<std::string> screenshots;
    {
        const std::lock_guard lock(m_screenshotMutex);
        screenshots.swap(m_builtScreenshots);
    }
    {
        StatsScope scope(StatsRender, "DrawPool");
        callIfSet(m_graphics.drawPools);
    }
    if (!screenshots.empty())
        saveScreenshots(screenshots);
    {
        StatsScope scope(StatsRender, "SwapBuffers");
        callIfSet(m_graphics.swapBuffers);
    }
    if (m_lowLatency && m_graphics.isVerticalSyncRequested && m_graphics.isVerticalSyncRequested()) {
        StatsScope scope(StatsRender, "GlFinish");
        callIfSet(m_graphics.finishGpu);
    }
}

void GraphicalApplication::updateProcessingCap()
{
    const bool vsync = m_graphics.isVerticalSyncRequested && m_graphics.isVerticalSyncRequested();
    const bool limited = vsync || m_graphicsFrames.getMaxFps() != 0 || m_graphicsFrames.getTargetFps() != 0;
    const uint16_t cap = limited ? ProcessingCap : 0;
    if (m_processingFrames.getTargetFps() != cap)
        m_processingFrames.setTargetFps(cap);
}

void GraphicalApplication::runProcessingTask()
{
    try {
        processingLoop();
    } catch (const std::exception& e) {
        markFailed("processing loop", e.what());
    } catch (...) {
        markFailed("processing loop", "unknown exception");
    }
}

void GraphicalApplication::processingLoop()
{
    const int threadId = stdext::get_thread_id();
    if (m_services.setScriptThread)
        m_services.setScriptThread(threadId);
    g_logger.setLoggingThread(threadId);

    DrawTasks tasks;
    while (!m_stopping) {
        poll();

        if (!isWindowVisible()) {
            stdext::millisleep(HiddenWindowSleepMillis);
            continue;
        }

        const bool online = isGameOnline();
        if (online && m_drawEvents) {
            StatsScope scope(StatsRender, "DrawPreload");
            m_drawEvents->preDraw();
        }

        // No interface frame will follow (no pool, or nothing changed): the
        // screenshots take the next draw. A frame still waiting to be drawn
        // may predate the request, so they wait for the one after it.
        if (!canDraw(DrawPoolForeground) && !isPoolFrameReady(DrawPoolForeground))
            markScreenshotsBuilt();
        bool uiInParallel = false;
        if (!isPoolFrameReady(DrawPoolForeground) && canDraw(DrawPoolForeground)) {
            if (!online) {
                {
                    StatsScope scope(StatsRender, "DrawForegroundUI");
                    callIfSet(m_graphics.renderUi);
                }
                markScreenshotsBuilt();
                m_processingFrames.update();
                continue;
            }
            uiInParallel = true;
        }

        if (!canRebuildPools()) {
            m_processingFrames.update();
            continue;
        }

        if (uiInParallel) {
            tasks.submit([this] {
                StatsScope scope(StatsRender, "DrawForegroundUI");
                callIfSet(m_graphics.renderUi);
            });
        }
        for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap }) {
            if (!canDraw(type))
                continue;
            tasks.submit([this, type] {
                StatsScope scope(StatsRender, type == DrawPoolLight ? "DrawLight" : "DrawForegroundMap");
                m_drawEvents->draw(type);
            });
        }
        {
            StatsScope scope(StatsRender, "DrawMap");
            m_drawEvents->draw(DrawPoolMap);
        }
        tasks.waitAll();
        if (uiInParallel)
            markScreenshotsBuilt();

        m_processingFrames.update();
    }
}

bool GraphicalApplication::canRebuildPools() const
{
    if (!canDraw(DrawPoolMap))
        return false;
    for (const DrawPoolType type : { DrawPoolMap, DrawPoolLight, DrawPoolForegroundMap, DrawPoolMapLayer, DrawPoolForeground }) {
        if (isPoolFrameReady(type))
            return false;
    }
    return true;
}

void GraphicalApplication::mainPoll()
{
    StatsScope mainScope(StatsMainLoop, "MainPoll");
    dispatchPendingSignal();
    {
        StatsScope scope(StatsMainLoop, "ClockUpdate");
        g_clock.update();
    }
    {
        StatsScope scope(StatsMainLoop, "DispatcherPoll");
        g_mainDispatcher.poll();
    }
    {
        StatsScope scope(StatsMainLoop, "WindowPoll");
        callIfSet(m_graphics.pollWindow);
    }
    {
        StatsScope scope(StatsMainLoop, "TexturePoll");
        callIfSet(m_graphics.pollTextures);
    }
}

void GraphicalApplication::poll()
{
    collectCaches();
    Application::poll();
    callIfSet(m_graphics.pollSound);
    callIfSet(m_graphics.pollParticles);
    // Every frame, whatever the interface shows: the map posts its text tasks
    // whether or not a map widget draws. No draw task runs during the poll.
    g_textDispatcher.poll();
}

void GraphicalApplication::collectCaches()
{
    if (m_thingTextureTimer.ticksElapsed() >= ThingTextureCollectMillis) {
        m_thingTextureTimer.restart();
        releaseIdleThingTextures();
    }
    if (m_textureTimer.ticksElapsed() >= TextureCollectMillis) {
        m_textureTimer.restart();
        callIfSet(m_graphics.releaseIdleTextures);
    }
    if (m_scriptTimer.ticksElapsed() >= ScriptCollectMillis) {
        m_scriptTimer.restart();
        callIfSet(m_services.collectScriptGarbage);
    }
}

void GraphicalApplication::releaseIdleThingTextures()
{
    if (m_thingCategory >= ThingCategoryCount)
        m_thingCategory = 0;

    const size_t count = m_graphics.thingTypeCount ? m_graphics.thingTypeCount(m_thingCategory) : 0;
    const size_t end = std::min(m_thingPosition + ThingTypesPerStep, count);
    for (; m_thingPosition < end; ++m_thingPosition) {
        if (m_graphics.releaseIdleThingType)
            m_graphics.releaseIdleThingType(m_thingCategory, m_thingPosition, ThingTextureIdleMillis);
    }
    if (end >= count) {
        ++m_thingCategory;
        m_thingPosition = 0;
    }
}

void GraphicalApplication::close()
{
    m_onInputEvent = true;
    Application::close();
    m_onInputEvent = false;
}

void GraphicalApplication::resize(const Size& size)
{
    const float density = getHUDScale();
    if (m_graphics.resizeGraphics)
        m_graphics.resizeGraphics(size);

    const Size uiSize(stdext::clampGeometry(static_cast<double>(static_cast<float>(size.width) / density)),
                      stdext::clampGeometry(static_cast<double>(static_cast<float>(size.height) / density)));
    m_onInputEvent = true;
    if (m_graphics.resizeUi)
        m_graphics.resizeUi(uiSize);
    m_onInputEvent = false;

    g_mainDispatcher.addEvent([this, uiSize] {
        if (m_graphics.resizeForegroundPool)
            m_graphics.resizeForegroundPool(uiSize);
    });
}

void GraphicalApplication::inputEvent(const InputEvent& event)
{
    m_onInputEvent = true;
    if (m_graphics.uiInputEvent)
        m_graphics.uiInputEvent(event);
    m_onInputEvent = false;
}

void GraphicalApplication::presentFrame()
{
    if (m_running || !isWindowVisible())
        return;
    callIfSet(m_graphics.pollWindow);
    callIfSet(m_graphics.renderUi);
    callIfSet(m_graphics.drawPools);
    callIfSet(m_graphics.swapBuffers);
}

float GraphicalApplication::getHUDScale() const
{
    return m_graphics.displayDensity ? m_graphics.displayDensity() : 1.0f;
}

bool GraphicalApplication::isScaled() const
{
    return !(getHUDScale() == 1.0f);
}

void GraphicalApplication::setHUDScale(float scale)
{
    if (!stdext::isUsableScale(scale)) {
        g_logger.warning("HUD scale {} refused: it must be a positive number", scale);
        return;
    }
    scale = std::clamp(scale, MinHUDScale, MaxHUDScale);
    if (!(scale == getHUDScale()) && m_graphics.setDisplayDensity)
        m_graphics.setDisplayDensity(scale);
    callIfSet(m_graphics.updateFontScale);
    resize(m_graphics.viewportSize ? m_graphics.viewportSize() : Size());
}

bool GraphicalApplication::mustOptimize() const
{
    int rate = m_graphics.displayRefreshRate ? m_graphics.displayRefreshRate() : 60;
    rate = std::max(rate, 30);
    if (getMaxFps() != 0)
        rate = std::min<int>(rate, getMaxFps());
    rate = std::min(rate, 60);
    return m_optimize && getFps() * 10 < rate * 9;
}

void GraphicalApplication::setLoadingAsyncTexture(bool loadingAsync)
{
    if (!m_drawEvents) {
        m_loadingAsyncTexture = loadingAsync;
        return;
    }
    if (m_drawEvents->forcesLoadingAsyncTexture())
        loadingAsync = true;
    m_loadingAsyncTexture = loadingAsync;
    m_drawEvents->onLoadingAsyncTextureChange(loadingAsync);
}

bool GraphicalApplication::isLoadingAsyncTexture() const
{
    if (m_loadingAsyncTexture)
        return true;
    return m_drawEvents && m_drawEvents->isLoadingAsyncTexture();
}

void GraphicalApplication::doScreenshot(std::string fileName)
{
    if (fileName.empty())
        fileName = "screenshot.png";
    // While the loops run, the window's buffer holds a finished picture only
    // between a draw and its swap, and the last one shown may predate what
    // the caller just did: the picture is the first frame drawn from an
    // interface built after this call.
    if (m_running) {
        const std::lock_guard lock(m_screenshotMutex);
        m_requestedScreenshots.push_back(std::move(fileName));
        return;
    }
    g_mainDispatcher.addEvent([this, fileName = std::move(fileName)] { saveScreenshots({ fileName }); });
}

void GraphicalApplication::saveScreenshots(const std::vector<std::string>& fileNames)
{
    const Size size = m_graphics.viewportSize ? m_graphics.viewportSize() : Size(0, 0);
    auto pixels = std::make_shared<std::vector<uint8_t>>(m_graphics.readPixels ? m_graphics.readPixels(size) : std::vector<uint8_t>());
    for (const std::string& fileName : fileNames) {
        // Encoding and writing never hold up either loop.
        auto save = [this, size, pixels, fileName] {
            try {
                if (!m_graphics.savePixelsAsPng)
                    return;
                m_graphics.savePixelsAsPng(size, *pixels, fileName);
            } catch (const std::exception& e) {
                g_logger.error(std::string("Can't do screenshot: ") + e.what());
            }
        };
        if (g_threadPool)
            g_threadPool->detach(std::move(save));
        else
            save();
    }
}

void GraphicalApplication::markScreenshotsBuilt()
{
    const std::lock_guard lock(m_screenshotMutex);
    if (m_requestedScreenshots.empty())
        return;
    m_builtScreenshots.insert(m_builtScreenshots.end(), std::make_move_iterator(m_requestedScreenshots.begin()),
                              std::make_move_iterator(m_requestedScreenshots.end()));
    m_requestedScreenshots.clear();
}

void GraphicalApplication::doMapScreenshot(std::string fileName)
{
    if (m_drawEvents)
        m_drawEvents->doMapScreenshot(std::move(fileName));
}

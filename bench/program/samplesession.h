#pragma once

// The sample started in this process as the client starts it: the
// application with its window, graphics, draw pools and interface, the
// framework's script API, and the sample's own "init.lua" loading its
// modules. The loops are not run; the benchmarks step the frames
// themselves on a pinned clock. Once per process, taken down at exit.
#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/platform/platform.h"
#include "app/platform/platformwindow.h"
#include "app/platform/x11/x11display.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/graphicshooks.h"
#include "graphics/imagepixelloader.h"
#include "graphics/shadermanager.h"
#include "resources/config/configmanager.h"
#include "resources/resourcemanager.h"
#include "script/api/applicationapi.h"
#include "script/luainterface.h"
#include "ui/html/htmlmanager.h"
#include "ui/uidrawhooks.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace samplebench {

// No game layer: nothing of its own to draw, and the pools may repaint
// when their period allows, as the client's stand-in answers.
class NoGame final : public ApplicationDrawEvents
{
public:
    void preDraw() override {}
    void draw(DrawPoolType) override {}
    bool canDraw(DrawPoolType type) const override
    {
        const DrawPool* pool = g_drawPool.get(type);
        return pool && pool->canRepaint();
    }
    bool isLoadingAsyncTexture() override { return false; }
    bool forcesLoadingAsyncTexture() override { return false; }
    void onLoadingAsyncTextureChange(bool) override {}
    void doMapScreenshot(std::string) override {}
};

class Session
{
public:
    static constexpr int64_t StartMicros = 10'000'000;

    // The started sample, or null without a display or when it failed.
    static Session* get()
    {
        static std::unique_ptr<Session> session = start();
        return session.get();
    }

    ~Session()
    {
        g_app.GraphicalApplication::deinit();
        g_shaders.terminate();
        g_app.GraphicalApplication::terminate();
        std::filesystem::remove_all(m_userDir);
        g_clock.pinForTesting(-1);
    }

    UIWidgetPtr mainWindow() const { return g_ui.getRootWidget() ? g_ui.getRootWidget()->recursiveGetChildById("mainWindow") : nullptr; }

    // Moves the pinned clock on.
    void advance(int64_t micros)
    {
        m_micros += micros;
        g_clock.pinForTesting(m_micros);
    }

private:
    static std::unique_ptr<Session> start()
    {
        if (!std::getenv("DISPLAY"))
            return nullptr;
        auto session = std::unique_ptr<Session>(new Session());
        if (!session->startSample())
            return nullptr;
        return session;
    }

    Session() = default;

    bool startSample()
    {
        setenv("QEN_HEADLESS", "1", 1);
        X11Display::initThreads();
        g_clock.pinForTesting(m_micros);
        g_clock.update();

        std::string pattern = (std::filesystem::temp_directory_path() / "qen-samplebench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return false;
        m_userDir = pattern;

        // The work directory is found from the current one, as run.sh starts it.
        std::filesystem::current_path(QEN_SAMPLE_DIR);
        std::vector<std::string> args{ "bench_program" };
        g_platform.init(args);
        g_resources.init(args[0].c_str());
        g_resources.setUserDirOverride(m_userDir.string());
        if (!g_resources.discoverWorkDir("init.lua"))
            return false;

        connectServices();
        auto* context = new GraphicalApplicationContext(32, m_game);
        g_app.GraphicalApplication::init(args, context);
        g_shaders.init();
        if (!g_lua.safeRunScript("init.lua"))
            return false;
        // As run() does before its loops: queued work done, the window shown.
        g_app.mainPoll();
        g_app.poll();
        g_window.show();
        g_app.mainPoll();
        g_app.poll();
        return mainWindow() != nullptr;
    }

    // The hooks the executable installs, for the parts a frame of the
    // interface uses (no network, proxies or downloads).
    void connectServices()
    {
        auto& services = g_app.getServices();
        script::connectApplication(g_app);
        services.initConfigs = [] { g_configs.init(); };
        services.terminateConfigs = [] { g_configs.terminate(); };
        services.terminateResources = [] { g_resources.terminate(); };
        g_resources.setSourcePathHook([] { return g_lua.getCurrentSourcePath(0); });
        ImagePixelLoader::install();

        auto& graphics = g_app.getGraphicalServices();
        graphics.initWindow = [] { g_window.init(); };
        graphics.terminateWindow = [] { g_window.terminate(); };
        graphics.showWindow = [] { g_window.show(); };
        graphics.hideWindow = [] { g_window.hide(); };
        graphics.pollWindow = [] { g_window.poll(); };
        graphics.swapBuffers = [] { g_window.swapBuffers(); };
        graphics.isWindowVisible = [] { return g_window.isVisible(); };
        graphics.windowSize = [] { return g_window.getSize(); };
        graphics.displayDensity = [] { return g_window.getDisplayDensity(); };
        graphics.setWindowCallbacks = [](auto onResize, auto onInputEvent, auto onClose) {
            g_window.setOnResize(onResize);
            g_window.setOnInputEvent(onInputEvent);
            g_window.setOnClose(onClose);
        };
        connectGraphicsHooks(graphics);

        graphics.initUi = [] { g_ui.init(); };
        graphics.terminateUi = [] { g_ui.terminate(); };
        graphics.releaseHtmlDocuments = [] { g_html.clear(); };
        graphics.renderUi = [] { g_ui.render(DrawPoolForeground); };
        graphics.resizeUi = [](const Size& size) { g_ui.resize(size); };
        graphics.uiInputEvent = [](const InputEvent& event) { g_ui.inputEvent(event); };
        g_uiDrawHooks.preDraw = [](DrawPoolType pool, const std::function<void()>& draw, const std::function<void()>& afterDraw,
                                   const Rect& dest, const Rect& src, const Color& color) {
            g_drawPool.preDraw(pool, draw, afterDraw, dest, src, color);
        };
        g_uiDrawHooks.viewportSize = [] { return g_graphics.getViewportSize(); };
        g_uiDrawHooks.drawWidget = [](UIWidget& widget, const Rect& visibleRect, DrawPoolType pool) {
            widget.draw(visibleRect, pool);
        };
    }

    int64_t m_micros{ StartMicros };
    std::filesystem::path m_userDir;
    std::shared_ptr<NoGame> m_game = std::make_shared<NoGame>();
};

}
